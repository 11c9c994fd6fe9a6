#include "framework/hotfix/asset_utilities.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/crypto/digest.h"
#include "engine/files/relative_path.h"
#include "engine/platform/platform.h"
#include "framework/hotfix/asset_updater_config.h"

namespace Game::Hotfix {
namespace fs = std::filesystem;

namespace {

long long ParsePart(std::string_view part, std::string_view whole) {
    long long value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size())
        throw Engine::FormatError("Invalid resource version: \"" + std::string(whole) + "\"");
    return value;
}

std::pair<long long, long long> SplitVersion(std::string_view version) {
    const auto dot = version.find('.');
    if (dot == std::string_view::npos) throw Engine::FormatError("Invalid resource version: \"" + std::string(version) + "\"");
    return {ParsePart(version.substr(0, dot), version), ParsePart(version.substr(dot + 1), version)};
}

}  // namespace

bool AssetUtilities::CompareResVersion(std::string_view version1, std::string_view version2) {
    const auto [major1, minor1] = SplitVersion(version1);
    const auto [major2, minor2] = SplitVersion(version2);
    if (major1 != major2) return major1 < major2;
    return minor1 < minor2;
}

bool AssetUtilities::IsResVersion(std::string_view version) {
    const auto dot = version.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == version.size()) return false;
    for (std::size_t i = 0; i < version.size(); ++i)
        if (i != dot && (version[i] < '0' || version[i] > '9')) return false;
    // Both numbers must also fit the comparison's integers, or comparing would fail later.
    long long part = 0;
    const char* end = version.data() + version.size();
    return version.size() <= 24 && std::from_chars(version.data(), version.data() + dot, part).ec == std::errc() &&
           std::from_chars(version.data() + dot + 1, end, part).ec == std::errc();
}

std::string AssetUtilities::GetVersionFilePath(int platform, std::string_view appVersion, std::string_view resVersion) {
    return fmt::format("{0}/{1}/{2}", GetPlatformFolder(platform), appVersion, resVersion);
}

std::string AssetUtilities::GetPlatformFolder(int platform) {
    if (platform == 11) return "Android";
    if (platform == 8) return "iOS";
    return "";
}

std::string AssetUtilities::GetNewResVersion() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fmt::format("{0:02}{1:02}{2:02}.{3:02}{4:02}", (local.tm_year + 1900) % 100, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min);
}

std::string AssetUtilities::GetSaveDir() {
    return Engine::Platform::PersistentDataPath() + "/" + std::string(AssetUpdaterConfig::DonwloadFileSaveDir);
}

std::string AssetUtilities::GetSaveTempDir() {
    return Engine::Platform::PersistentDataPath() + "/Temp/" + std::string(AssetUpdaterConfig::DonwloadFileSaveDir);
}

bool AssetUtilities::IsSafeRelativeName(std::string_view name) { return Engine::Files::IsSafeRelativePath(name); }

void AssetUtilities::DeleteDirectory(const fs::path& dir) {
    if (!fs::is_directory(dir)) return;
    EmptyDirectory(dir);
    fs::remove(dir);
}

void AssetUtilities::EmptyDirectory(const fs::path& dir) {
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_directory() && !entry.is_symlink())
            folders.push_back(entry.path());
        else
            fs::remove(entry.path());
    }
    for (const auto& folder : folders) fs::remove_all(folder);
}

void AssetUtilities::CopyFiles(const fs::path& sourcePath, const fs::path& destPath) {
    if (!fs::is_directory(sourcePath)) {
        Engine::Debug::LogError("The bundle directory does not exist.");
        return;
    }
    DeleteDirectory(destPath);
    CopyDirectory(sourcePath, destPath, true);
}

void AssetUtilities::CopyDirectory(const fs::path& sourceDir, const fs::path& destinationDir, bool recursive) {
    if (!fs::is_directory(sourceDir))
        throw Engine::DirectoryNotFoundError("Source directory not found: " + fs::absolute(sourceDir).string());
    fs::create_directories(destinationDir);
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(sourceDir)) {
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
    std::string text = object.dump(4);
    // Only a leading byte-order mark is dropped: cutting the first character of plain JSON would
    // cut its opening brace.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

std::string AssetUtilities::ReplacePath(std::string path) {
    for (auto& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace Game::Hotfix
