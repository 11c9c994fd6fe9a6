#pragma once
// Publishes a new resource version into a patch server tree (see docs/hotfix/patch-server.md).
#include <filesystem>
#include <functional>
#include <string>

namespace Velmora::Patch {

struct PatchOptions {
    std::filesystem::path tree;       // the published tree; updated in place, created if missing
    std::filesystem::path resources;  // the new build's files, laid out as in the update folder
    std::string resVersion;           // "yyMMdd.HHmm", newer than the app version's last one
    std::string appVersion = "1.0.0";
    int platform = 11;
    std::string appUrl;
    std::string privateKeyPem;        // non-empty: write a ".sig" beside each record
};

struct PatchSummary {
    int files = 0;
    int changed = 0;
    long long changedBytes = 0;
};

// progress(index, count, name, changed) after each file. Throws Engine exceptions on bad input;
// the version list is written last, so a failed run never publishes a half-written version.
PatchSummary BuildPatch(const PatchOptions& options,
                        const std::function<void(int, int, const std::string&, bool)>& progress = {});

}  // namespace Velmora::Patch
