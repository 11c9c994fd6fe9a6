// Any bytes as a skeleton: reading either gives a skeleton whose every animation poses and skins
// without touching anything out of range, or fails with FormatError.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/errors.h"
#include "engine/ui/skeleton_data.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const SkeletonData s = SkeletonData::Parse(text, "fuzz");
        std::vector<Vector2> out;
        s.Skin(s.Pose(nullptr, 0), out);
        for (const auto& [name, animation] : s.Animations())
            for (float t : {0.0f, animation.duration * 0.5f, animation.duration}) s.Skin(s.Pose(&animation, t), out);
    } catch (const FormatError&) {
    }
    return 0;
}
