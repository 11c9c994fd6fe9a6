// A bundle file: the 256-byte header, then the engine bundle opened and every asset loaded.
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "framework/assets/asset_bundle_shell_header.h"

// Decodes the header from memory, then writes the input to a temporary file, because the bundle
// loader takes a path, and loads and unloads whatever opens.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using GameFramework::AssetSystem::AssetBundleShellHeader;
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    static const std::string path = "/tmp/velmora-fuzz-bundle-" + std::to_string(getpid()) + ".abws";
    Engine::Debug::SetConsoleOutput(false);
    // A refused header does not end the run; the loader still gets the bytes.
    try {
        AssetBundleShellHeader::Decode(data, size);
    } catch (const Engine::Exception&) {
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (auto bundle = Engine::AssetBundle::LoadFromFile(path, AssetBundleShellHeader::kSize)) {
        bundle->GetAllAssetNames();
        bundle->LoadAllAssets();
        bundle->Unload(true);
    }
    std::remove(path.c_str());
    return 0;
}
