// Resource version strings as the updater meets them (the server's version list and version
// files, the local and packaged records): it compares two versions only after IsResVersion
// accepted both, so an accepted version must compare without failing, and the comparison must
// be a strict order. Input: up to three versions, one per line.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/hotfix/asset_utilities.h"

using Game::Hotfix::AssetUtilities;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> versions;
    while (versions.size() < 3) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        if (AssetUtilities::IsResVersion(line)) versions.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // Throws nothing: an exception here ends the run as a crash.
    const auto older = [](std::string_view a, std::string_view b) { return AssetUtilities::CompareResVersion(a, b); };
    for (auto a : versions) {
        if (older(a, a)) __builtin_trap();
        for (auto b : versions) {
            if (older(a, b) && older(b, a)) __builtin_trap();
            for (auto c : versions)
                if (older(a, b) && older(b, c) && !older(a, c)) __builtin_trap();
        }
    }
    return 0;
}
