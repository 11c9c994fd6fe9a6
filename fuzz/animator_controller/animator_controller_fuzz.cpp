// Any bytes as an animator controller: parsing gives a consistent controller or fails with
// FormatError, and its curves evaluate anywhere in and around their clips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/animation/animator_controller.h"
#include "engine/core/errors.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<AnimatorController> c;
    try {
        c = AnimatorController::Parse(text, "fuzz");
    } catch (const FormatError&) {
        return 0;
    }
    const auto states = static_cast<int>(c->States().size());
    if (states == 0 || c->DefaultState() < 0 || c->DefaultState() >= states) std::abort();
    for (const AnimatorState& s : c->States())
        if (s.clip >= static_cast<int>(c->Clips().size())) std::abort();
    for (const AnimatorTransition& t : c->Transitions())
        if (t.to < 0 || t.to >= states || t.from >= states) std::abort();
    volatile float sink = 0;
    for (const AnimationClip& clip : c->Clips())
        for (const auto& curve : clip.curves)
            for (float t : {-1.0f, 0.0f, clip.length * 0.5f, clip.length, clip.length * 2}) sink = sink + curve.curve.Evaluate(t);
    return 0;
}
