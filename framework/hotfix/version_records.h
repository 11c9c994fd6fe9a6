#pragma once
// The records exchanged with the patch server: "VersionList.json" (AssetVersions) and each
// resource version's "VersionFile.json" (VersionFiles). Members are read by name in any order;
// a missing member reads as its default, a member of the wrong type rejects the record, and so
// does a resource version that is not two 32-bit decimal integers joined by a dot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Game::Hotfix {

struct PlatformAppVersion {
    std::string appUrl;
    std::string version;
    std::vector<std::string> resVersions;  // oldest first
};

struct PlatformVersions {
    int32_t platform = 0;
    std::vector<PlatformAppVersion> appVersions;  // oldest first
};

struct AssetVersions {
    std::vector<PlatformVersions> versionList;
};

struct FileMD5Info {
    std::string name;
    int32_t size = 0;
    std::string md5;
    std::string version;
};

// A version file names what it is for, inside the signed bytes, so that a signed file cannot be
// replayed at another version's, application's or platform's address. Files of the older form
// lack the three members; clients read them where no key is configured.
struct VersionFiles {
    int32_t fileSize = 0;
    std::vector<FileMD5Info> fileList;
    std::optional<int32_t> platform = std::nullopt;
    std::optional<std::string> appVersion = std::nullopt;
    std::optional<std::string> resVersion = std::nullopt;
};

// Empty when files is the version file of (platform, appVersion, resVersion); otherwise why not.
// The three members must be present when required (a signed tree), and match when present.
std::string CheckVersionFilesFor(const VersionFiles& files, int platform, std::string_view appVersion,
                                 std::string_view resVersion, bool required);

// Throw Engine::FormatError with the parser's message.
AssetVersions ParseAssetVersions(std::string_view json);
VersionFiles ParseVersionFiles(std::string_view json);

void to_json(nlohmann::ordered_json& j, const FileMD5Info& v);
void from_json(const nlohmann::ordered_json& j, FileMD5Info& v);

// Pretty JSON in member order (AssetUtilities::GetPrettyJson).
std::string ToJson(const AssetVersions& versions);
std::string ToJson(const VersionFiles& files);

}  // namespace Game::Hotfix
