#pragma once
// The platform profile: where the application's folders are and what the platform reports about
// the application. Two profiles: a folder profile (packaged assets in a plain folder) and a package
// profile that reads an Android-style application package (a ZIP whose "assets/" entries are
// stored uncompressed) in place, through "jar:file://<package>!/assets/..." paths.
#include <string>
#include <string_view>

namespace Engine {

enum class PlatformProfile { Folder, Package };

struct PlatformSettings {
    PlatformProfile profile = PlatformProfile::Folder;
    std::string packagePath;          // the application package (package profile)
    std::string assetsFolder;         // packaged assets folder (folder profile)
    std::string dataFolder;           // read-only data folder
    std::string writableDataFolder;   // the app's writable data folder
    std::string platformCode = "Android";
    std::string version = "1.0.0";
    std::string bundleId = "com.velmora.game";
};

class Platform {
public:
    static void Configure(const PlatformSettings& settings);
    static const PlatformSettings& Settings();

    static PlatformProfile Profile();
    // The packaged assets folder as a path the bundle and file readers accept: a plain folder, or
    // "jar:file://<package>!/assets" in the package profile.
    static std::string StreamingAssetsPath();
    static const std::string& DataPath();
    static const std::string& PersistentDataPath();
    static const std::string& ApplicationPackagePath();
    static const std::string& PlatformCode();
    static const std::string& Version();
    static const std::string& BundleId();

    // The desktop user's data folder ($XDG_DATA_HOME when it is an absolute path, else
    // $HOME/.local/share); empty when neither is known.
    static std::string UserDataHome();
    // An application identifier usable as a folder name: letters, digits, ".", "_" and "-",
    // starting with a letter or digit, at most 255 characters.
    static bool IsValidBundleId(std::string_view id);
};

}  // namespace Engine
