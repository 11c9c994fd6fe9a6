// The expansion container's header and index over hostile bytes.
#include <cstdint>
#include <cstddef>

#include "engine/core/errors.h"
#include "engine/io/memory_stream.h"
#include "framework/assets/obb_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace GameFramework::AssetSystem;
    Engine::MemoryStream stream(std::vector<uint8_t>(data, data + size));
    ObbManager obb;
    obb.isEnabled = true;
    try {
        obb.ReadIndex(stream);
    } catch (const Engine::Exception&) {
    }
    // The loop also runs after a refused index, so whatever entries the map then holds keep the
    // same rule: a bundle reported as present has an offset of at least 256, or the run traps.
    for (const auto& [name, item] : obb.getObbAssetInfoMap())
        if (obb.CheckAssetBundleInObb(name) && obb.getAssetBundleOffset(name) < 256) __builtin_trap();
    return 0;
}
