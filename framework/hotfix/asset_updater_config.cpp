/*
 * Keeps the process-wide patch settings and works out which resource version is installed.
 * GetResVersion reads two records through ReadVersionData, one in the writable data folder and one
 * packaged with the application, and returns the newer version. A missing or unreadable record
 * reads as OldestResVersion, so a first start looks merely out of date. WriteResVersion writes the
 * local record that later reads pick up.
 */
#include "framework/hotfix/asset_updater_config.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/files/atomic_file.h"
#include "engine/files/file_io.h"
#include "engine/platform/platform.h"
#include "engine/web/web_request.h"
#include "framework/hotfix/asset_utilities.h"

namespace Game::Hotfix {
namespace fs = std::filesystem;

namespace {
HotfixSettings& CurrentSettings() {
    // Created on first use, so Configure works whatever the order of static initialisation.
    // Settings() returns a reference to this one object, and a later Configure changes what its
    // holders see.
    static HotfixSettings settings;
    return settings;
}
}  // namespace

void AssetUpdaterConfig::Configure(HotfixSettings settings) { CurrentSettings() = std::move(settings); }
const HotfixSettings& AssetUpdaterConfig::Settings() { return CurrentSettings(); }

std::string AssetUpdaterConfig::GetResURL() {
    // PatchPath begins with a slash, so slashes at the end of the root are cut to avoid a doubled
    // one.
    std::string root = CurrentSettings().patchRoot;
    while (root.ends_with('/')) root.pop_back();
    return root + std::string(PatchPath);
}

std::string AssetUpdaterConfig::GetLocalResVersionPath() {
    return Engine::Platform::PersistentDataPath() + "/" + std::string(ResVersionFileName);
}

std::string AssetUpdaterConfig::GetPackagedResVersionPath() {
    return Engine::Platform::StreamingAssetsPath() + "/" + std::string(ResVersionFileName);
}

std::string AssetUpdaterConfig::GetResVersion() {
    const auto local = ReadVersionData(GetLocalResVersionPath());
    const auto packaged = ReadVersionData(GetPackagedResVersionPath());
    try {
        // A tie keeps the local version. With no local record, 220101.0000 loses to a packaged
        // 220413.1141.
        return AssetUtilities::CompareResVersion(local, packaged) ? packaged : local;
    } catch (const Engine::FormatError& e) {
        Engine::Debug::LogError(Engine::Debug::Escape(std::string("Json parse error: ") + e.what()));
        // Reached when a record is proper JSON but its string is not a version, which
        // ParseResVersionRecord does not test. The result must parse, since callers compare it
        // without a guard.
        return AssetUtilities::IsResVersion(packaged) ? packaged : std::string(OldestResVersion);
    }
}

std::string AssetUpdaterConfig::ParseResVersionRecord(std::string_view text) {
    try {
        // Errors of the JSON library are turned into FormatError below, leaving callers one type
        // to catch.
        auto json = nlohmann::json::parse(text);
        if (!json.is_object()) throw Engine::FormatError("the record is not a JSON object");
        auto it = json.find("version");
        if (it == json.end() || !it->is_string()) throw Engine::FormatError("the record has no string member \"version\"");
        return it->get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        throw Engine::FormatError(e.what());
    }
}

std::string AssetUpdaterConfig::FormatResVersionRecord(std::string_view version) {
    // dump() adds the quotes and escapes the value.
    return "{\n\t\"version\": " + nlohmann::json(std::string(version)).dump() + "\n}";
}

std::string AssetUpdaterConfig::ReadVersionData(const std::string& path) {
    std::string text;
    if (path.find("://") != std::string::npos) {
        auto request = Engine::WebRequest::Get(path, {.maxBodyBytes = Settings().maxRecordBytes});
        // Blocks the caller until the transfer ends. The result is not examined: text that is no
        // record fails to parse below and reads as OldestResVersion.
        request.Wait();
        text = request.Text();
    } else {
        // No record yet (a first start, before any update) is the expected case, not a fault.
        std::error_code ec;
        if (!fs::exists(path, ec)) return std::string(OldestResVersion);
        try {
            text = Engine::Files::ReadAllText(path);
        } catch (const Engine::IOError&) {
            // Empty text is not valid JSON, so an unreadable file takes the same fallback as a
            // damaged one.
            text.clear();
        }
    }
    try {
        return ParseResVersionRecord(text);
    } catch (const Engine::FormatError& e) {
        Engine::Debug::Log(Engine::Debug::Escape(std::string("Json parse error: ") + e.what() + " json: " + text));
        return std::string(OldestResVersion);
    }
}

void AssetUpdaterConfig::WriteResVersion(const std::string& path, std::string_view version) {
    // For "data/velmora" this gives "data/ResVersion.json", the place GetLocalResVersionPath
    // reads. A trailing slash on path would put the record inside the folder instead.
    const auto record = fs::path(path).parent_path() / std::string(ResVersionFileName);
    // Replaced in one step: a crash mid-write must not leave a torn record behind.
    Engine::Files::WriteAllTextAtomic(record, FormatResVersionRecord(version));
}

}  // namespace Game::Hotfix
