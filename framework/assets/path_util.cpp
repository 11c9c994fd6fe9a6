#include "framework/assets/path_util.h"

#include "engine/platform/platform.h"

namespace GameFramework::AssetSystem {

std::string PathUtil::SaveDataPath() { return Engine::Platform::PersistentDataPath() + "/velmora/"; }

std::string PathUtil::AppContentPath() {
    if (Engine::Platform::Profile() == Engine::PlatformProfile::Package)
        return "jar:file://" + Engine::Platform::ApplicationPackagePath() + "!/assets/";
    if (Engine::Platform::PlatformCode() == "iOS") return Engine::Platform::DataPath() + "/Raw/";
    return Engine::Platform::StreamingAssetsPath() + "/";
}

bool PathUtil::IsSafeBundleName(const std::string& name) {
    if (name.empty() || name.size() > 187) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string segment = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment)
            if (static_cast<unsigned char>(c) < 32 || c == '\\' || c == ':') return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace GameFramework::AssetSystem
