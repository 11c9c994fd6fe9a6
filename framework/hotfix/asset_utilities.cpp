/*
 * Gathers the helpers the updater builds on: parsing and ordering resource versions, building the
 * folder names used in URLs and on disk, and copying, listing and deleting directory trees. A
 * version is two decimal numbers around a dot; both IsResVersion and CompareResVersion go through
 * SplitVersion, so what the first accepts the second compares without throwing. Deletion works on
 * links themselves and leaves their targets alone.
 */
#include "framework/hotfix/asset_utilities.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/crypto/digest.h"
#include "engine/files/no_follow.h"
#include "engine/files/relative_path.h"
#include "engine/platform/platform.h"
#include "framework/hotfix/asset_updater_config.h"

namespace Game::Hotfix {
namespace fs = std::filesystem;

namespace {

// Each side of the dot is a decimal integer of at most 32 bits (as the records' producers read
// it); anything longer is refused here, so no comparison ever overflows.
constexpr std::size_t kMaxDigits = 10;
constexpr long long kMaxPart = 2147483647;

// Accepts digits only, so a sign, a space or an empty part is refused, while leading zeros are
// fine: "0905" reads as 905. Ten digits reach at most 9999999999, which fits a long long, so the
// loop cannot overflow before the range is tested.
std::optional<long long> ParsePart(std::string_view part) {
    if (part.empty() || part.size() > kMaxDigits) return std::nullopt;
    long long value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxPart) return std::nullopt;
    return value;
}

std::optional<std::pair<long long, long long>> SplitVersion(std::string_view version) {
    // Splits at the first dot; in "1.2.3" the second part is "2.3", which ParsePart refuses.
    const auto dot = version.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto major = ParsePart(version.substr(0, dot)), minor = ParsePart(version.substr(dot + 1));
    if (!major || !minor) return std::nullopt;
    return std::pair{*major, *minor};
}

std::pair<long long, long long> SplitOrThrow(std::string_view version) {
    auto parts = SplitVersion(version);
    if (!parts) throw Engine::FormatError("Invalid resource version: \"" + std::string(version) + "\"");
    return *parts;
}

}  // namespace

// True when version1 is strictly older than version2; equal versions give false. Parts are
// compared as numbers: 220413.905 is older than 220413.1141, although as text "905" sorts after
// "1141". Throws FormatError if either side is malformed, so test text from outside with
// IsResVersion first.
bool AssetUtilities::CompareResVersion(std::string_view version1, std::string_view version2) {
    const auto [major1, minor1] = SplitOrThrow(version1);
    const auto [major2, minor2] = SplitOrThrow(version2);
    if (major1 != major2) return major1 < major2;
    return minor1 < minor2;
}

bool AssetUtilities::IsResVersion(std::string_view version) { return SplitVersion(version).has_value(); }

std::string AssetUtilities::GetVersionFilePath(int platform, std::string_view appVersion, std::string_view resVersion) {
    return fmt::format("{0}/{1}/{2}", GetPlatformFolder(platform), appVersion, resVersion);
}

std::string AssetUtilities::GetPlatformFolder(int platform) {
    if (platform == 11) return "Android";
    if (platform == 8) return "iOS";
    // For another platform the name is empty, and GetVersionFilePath then starts with a slash.
    return "";
}

std::string AssetUtilities::GetNewResVersion() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so the fields 122, 3, 13, 11 and 41 give
    // "220413.1141". Two calls within the same minute return the same version.
    return fmt::format("{0:02}{1:02}{2:02}.{3:02}{4:02}", (local.tm_year + 1900) % 100, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min);
}

std::string AssetUtilities::GetSaveDir() {
    return Engine::Platform::PersistentDataPath() + "/" + std::string(AssetUpdaterConfig::DonwloadFileSaveDir);
}

std::string AssetUtilities::GetSaveTempDir() {
    // Lies outside GetSaveDir, so unfinished downloads do not mix with installed files.
    return Engine::Platform::PersistentDataPath() + "/Temp/" + std::string(AssetUpdaterConfig::DonwloadFileSaveDir);
}

bool AssetUtilities::IsSafeRelativeName(std::string_view name) { return Engine::Files::IsSafeRelativePath(name); }

// A link in place of the folder is removed as a link: what it points to is not ours to empty.
void AssetUtilities::DeleteDirectory(const fs::path& dir) {
    std::error_code ec;
    // Looks at the entry itself without following a link. A missing folder has another type and
    // ends in the plain return below.
    const auto type = fs::symlink_status(dir, ec).type();
    if (type == fs::file_type::symlink) {
        fs::remove(dir);
        return;
    }
    if (type != fs::file_type::directory) return;
    // fs::remove deletes a directory only when it is empty, so the contents go first.
    EmptyDirectory(dir);
    fs::remove(dir);
}

void AssetUtilities::EmptyDirectory(const fs::path& dir) {
    if (!Engine::Files::IsPlainFolder(dir)) return;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // is_directory() follows links, so the extra test is needed: a link to a folder is removed
        // as an entry rather than walked into.
        if (entry.is_directory() && !entry.is_symlink())
            folders.push_back(entry.path());
        else
            fs::remove(entry.path());
    }
    for (const auto& folder : folders) Engine::Files::RemoveTreeNoFollow(folder);
}

void AssetUtilities::CopyFiles(const fs::path& sourcePath, const fs::path& destPath) {
    // Tested before anything is deleted, so a wrong source path leaves the destination as it was.
    if (!fs::is_directory(sourcePath)) {
        Engine::Debug::LogError("The bundle directory does not exist.");
        return;
    }
    // Clearing the destination keeps files that have gone from the source from surviving there.
    DeleteDirectory(destPath);
    CopyDirectory(sourcePath, destPath, true);
}

// Copies the files of one level, then calls itself for the subfolders. Existing files are
// overwritten, but extra ones in the destination stay; CopyFiles clears it first for that reason.
void AssetUtilities::CopyDirectory(const fs::path& sourceDir, const fs::path& destinationDir, bool recursive) {
    if (!fs::is_directory(sourceDir))
        throw Engine::DirectoryNotFoundError("Source directory not found: " + fs::absolute(sourceDir).string());
    fs::create_directories(destinationDir);
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(sourceDir)) {
        // Follows links, so a linked folder is copied as a real one, and a link back to a parent
        // folder would make the recursion run in circles.
        if (entry.is_directory()) {
            folders.push_back(entry.path());
            continue;
        }
        const auto name = entry.path().string();
        if (name.ends_with(".manifest") || name.ends_with(".meta")) continue;
        fs::copy_file(entry.path(), destinationDir / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
    if (!recursive) return;
    for (const auto& folder : folders) CopyDirectory(folder, destinationDir / folder.filename(), true);
}

// Lists a folder's own files first, then those of each subfolder in turn. Each level is sorted
// before the inner results are appended, so the whole list is not in one alphabetical order: "z"
// comes before "a/b".
std::vector<fs::path> AssetUtilities::GetFiles(const fs::path& dir) {
    std::vector<fs::path> files, folders;
    for (const auto& entry : fs::directory_iterator(dir))
        (entry.is_directory() ? folders : files).push_back(entry.path());
    // Sorted so the build tools see the same order on every machine.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        auto inner = GetFiles(folder);
        files.insert(files.end(), inner.begin(), inner.end());
    }
    return files;
}

std::string AssetUtilities::CalculateMD5(const fs::path& filename) { return Engine::Crypto::Md5HexOfFile(filename); }

std::string AssetUtilities::GetPrettyJson(const nlohmann::ordered_json& object) {
    // ordered_json keeps members in the order they were inserted, so the text follows the order
    // the caller built.
    std::string text = object.dump(4);
    // Only a leading byte-order mark is dropped: cutting the first character of plain JSON would
    // cut its opening brace.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// Works on its own copy of the path, so the caller's string stays unchanged.
std::string AssetUtilities::ReplacePath(std::string path) {
    for (auto& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace Game::Hotfix
