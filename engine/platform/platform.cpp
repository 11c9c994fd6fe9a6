#include "engine/platform/platform.h"

#include "engine/platform/package_path.h"

namespace Engine {
namespace {
PlatformSettings& Current() {
    static PlatformSettings settings;
    return settings;
}
}  // namespace

void Platform::Configure(const PlatformSettings& settings) { Current() = settings; }
const PlatformSettings& Platform::Settings() { return Current(); }
PlatformProfile Platform::Profile() { return Current().profile; }

std::string Platform::StreamingAssetsPath() {
    const auto& s = Current();
    if (s.profile == PlatformProfile::Package) return MakePackagePath(s.packagePath, "assets");
    return s.assetsFolder;
}

const std::string& Platform::DataPath() { return Current().dataFolder; }
const std::string& Platform::PersistentDataPath() { return Current().writableDataFolder; }
const std::string& Platform::ApplicationPackagePath() { return Current().packagePath; }
const std::string& Platform::PlatformCode() { return Current().platformCode; }
const std::string& Platform::Version() { return Current().version; }
const std::string& Platform::BundleId() { return Current().bundleId; }

}  // namespace Engine
