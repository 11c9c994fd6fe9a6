/*
 * Builds the folder paths for bundles from what the platform reports, each ending in "/" so a
 * relative name can be appended directly, and vets bundle names.
 */
#include "framework/assets/path_util.h"

#include "engine/files/relative_path.h"
#include "engine/platform/package_path.h"
#include "engine/platform/platform.h"

namespace GameFramework::AssetSystem {

std::string PathUtil::SaveDataPath() { return Engine::Platform::PersistentDataPath() + "/velmora/"; }

std::string PathUtil::AppContentPath() {
    if (Engine::Platform::Profile() == Engine::PlatformProfile::Package)
        return Engine::MakePackagePath(Engine::Platform::ApplicationPackagePath(), "assets/");
    if (Engine::Platform::PlatformCode() == "iOS") return Engine::Platform::DataPath() + "/Raw/";
    return Engine::Platform::StreamingAssetsPath() + "/";
}

bool PathUtil::IsSafeBundleName(const std::string& name) {
    // 187 bytes is the longest name the container index's 188-byte field holds with its ending
    // zero.
    return name.size() <= 187 && Engine::Files::IsSafeRelativePath(name);
}

}  // namespace GameFramework::AssetSystem
