// The sum file "AssetSum" and the server's digest list over hostile bytes.
#include <cstdint>
#include <cstddef>

#include "engine/core/errors.h"
#include "framework/assets/asset_sync_manager.h"

// Feeds the same bytes to both decoders, each in its own try block, so input the first refuses
// still reaches the second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace GameFramework::AssetSystem;
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        const AssetSumFile file = AssetSumFile::Decode(bytes);
        // What decodes must survive encoding and decoding again with its entry count unchanged.
        if (AssetSumFile::Decode(file.Encode()).entries.size() != file.entries.size()) __builtin_trap();
    } catch (const Engine::Exception&) {
    }
    try {
        AssetSumFile::DecodeEntries(bytes);
    } catch (const Engine::Exception&) {
    }
    return 0;
}
