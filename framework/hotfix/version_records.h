#pragma once
// The records exchanged with the patch server: "VersionList.json" (AssetVersions) and each
// resource version's "VersionFile.json" (VersionFiles). Members are read by name in any order;
// a missing member reads as its default, a member of the wrong type rejects the record.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

struct VersionFiles {
    int32_t fileSize = 0;
    std::vector<FileMD5Info> fileList;
};

// Throw Engine::FormatError with the parser's message.
AssetVersions ParseAssetVersions(std::string_view json);
VersionFiles ParseVersionFiles(std::string_view json);

// Pretty JSON in member order (AssetUtilities::GetPrettyJson).
std::string ToJson(const AssetVersions& versions);
std::string ToJson(const VersionFiles& files);

}  // namespace Game::Hotfix
