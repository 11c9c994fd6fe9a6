/*
 * Holds one process-wide set of platform settings and answers questions about folders and
 * application identity from it. Configure replaces the set, and the getters read whatever it holds
 * at that moment. UserDataHome and IsValidBundleId stand apart: they use the environment and their
 * argument.
 */
#include "engine/platform/platform.h"

#include <cstdlib>

#include "engine/platform/package_path.h"

namespace Engine {
namespace {
// Created on first use, so the defaults are there even before Configure is called.
PlatformSettings& Current() {
    static PlatformSettings settings;
    return settings;
}
}  // namespace

// Assigns in place, so references handed out earlier by the getters show the new values.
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

std::string Platform::UserDataHome() {
    // The base directory rule: a relative XDG_DATA_HOME is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    // An empty or relative HOME is passed over as well.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

bool Platform::IsValidBundleId(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    // This also rules out "." and "..", which would not name a folder of their own.
    if (!alnum(id.front())) return false;
    for (char c : id)
        if (!alnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

}  // namespace Engine
