#pragma once
// Publishes a new resource version into a patch server tree (see docs/hotfix/patch-server.md).
#include <filesystem>
#include <functional>
#include <string>

namespace Velmora::Patch {

struct PatchOptions {
    std::filesystem::path tree;       // the published tree; updated in place, created if missing
    std::filesystem::path resources;  // the packer's output folder, or the bundle folder (GameRes/) itself
    std::string resVersion;           // "yyMMdd.HHmm", newer than the app version's last one; empty: the build's
    std::string appVersion = "1.0.0";
    int platform = 11;
    std::string appUrl;
    std::string privateKeyPem;        // non-empty: write a ".sig" beside each record
};

struct PatchSummary {
    int files = 0;
    int changed = 0;
    long long changedBytes = 0;
    std::string resVersion;  // the version published
};

// Where a build's bundles and resource version are. The packer's output folder (it holds
// GameRes/) gives GameRes/ and its ResVersion.json; a folder of bundles gives itself and the
// ResVersion.json beside it or in its parent. A folder that holds a package or bin/ without
// GameRes/ is refused (ArgumentError): publishing it would ship the wrong files.
struct BuildLayout {
    std::filesystem::path bundles;
    std::string resVersion;  // empty when the build records none
};
BuildLayout FindBuild(const std::filesystem::path& resources);

// progress(index, count, name, bytes, changed) after each file. Throws Engine exceptions on bad
// input; the version list is written last, so a failed run never publishes a half-written version.
PatchSummary BuildPatch(const PatchOptions& options,
                        const std::function<void(int, int, const std::string&, long long, bool)>& progress = {});

// The path below the patch root at which the client asks for the tree ("zorvakin/patch/test-2").
std::filesystem::path ClientTreePath();

}  // namespace Velmora::Patch
