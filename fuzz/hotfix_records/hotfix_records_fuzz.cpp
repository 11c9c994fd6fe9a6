// The patch server's records and the local version record: any bytes either parse or raise
// FormatError, and what parses survives the version rules the updater applies to it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/errors.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/asset_utilities.h"
#include "framework/hotfix/version_records.h"

using namespace Game::Hotfix;

namespace {
void Exercise(std::string_view version) {
    AssetUtilities::IsResVersion(version);
    try {
        AssetUtilities::CompareResVersion(version, "220413.1141");
    } catch (const Engine::FormatError&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& platform : ParseAssetVersions(text).versionList)
            for (const auto& app : platform.appVersions)
                for (const auto& v : app.resVersions) Exercise(v);
    } catch (const Engine::FormatError&) {
    }
    try {
        const auto files = ParseVersionFiles(text);
        CheckVersionFilesFor(files, 11, "1.0.0", "220413.1141", true);
        for (const auto& file : files.fileList) {
            AssetUtilities::IsSafeRelativeName(file.name);
            Exercise(file.version);
        }
    } catch (const Engine::FormatError&) {
    }
    try {
        Exercise(AssetUpdaterConfig::ParseResVersionRecord(text));
    } catch (const Engine::FormatError&) {
    }
    return 0;
}
