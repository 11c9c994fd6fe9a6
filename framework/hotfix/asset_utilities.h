#pragma once
// Version rules, folders and file helpers of the hot update, shared with the build tools.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Game::Hotfix {

class AssetUtilities {
public:
    // True when version1 is older than version2 ("yyMMdd.HHmm", each side a decimal integer).
    // A malformed version throws Engine::FormatError.
    static bool CompareResVersion(std::string_view version1, std::string_view version2);
    // Two decimal integers of 0 to 2147483647 joined by a dot; the records are refused at parse
    // time for anything else.
    static bool IsResVersion(std::string_view version);
    static std::string GetVersionFilePath(int platform, std::string_view appVersion, std::string_view resVersion);
    // "Android" for 11, "iOS" for 8, empty for other codes.
    static std::string GetPlatformFolder(int platform);
    static std::string GetNewResVersion();

    static std::string GetSaveDir();
    static std::string GetSaveTempDir();

    // A file name from a version file that stays inside the folder it is joined to
    // (Engine::Files::IsSafeRelativePath).
    static bool IsSafeRelativeName(std::string_view name);

    // Neither follows symbolic links: a linked folder is removed as a link, never emptied.
    static void DeleteDirectory(const std::filesystem::path& dir);
    static void EmptyDirectory(const std::filesystem::path& dir);
    static void CopyFiles(const std::filesystem::path& sourcePath, const std::filesystem::path& destPath);
    static void CopyDirectory(const std::filesystem::path& sourceDir, const std::filesystem::path& destinationDir,
                              bool recursive);
    static std::vector<std::filesystem::path> GetFiles(const std::filesystem::path& dir);
    static std::string CalculateMD5(const std::filesystem::path& filename);
    static std::string GetPrettyJson(const nlohmann::ordered_json& object);
    static std::string ReplacePath(std::string path);
};

}  // namespace Game::Hotfix
