#pragma once
// Where bundles are looked up: the update folder and the packaged assets folder.
#include <string>

namespace GameFramework::AssetSystem {

class PathUtil {
public:
    // The update folder, ending in "/": <writable data folder>/velmora/.
    static std::string SaveDataPath();
    // The packaged assets folder as the bundle loader opens it, ending in "/": in the package
    // profile "jar:file://<package>!/assets/".
    static std::string AppContentPath();
    // A bundle name that stays inside the folder it belongs to: relative, "/"-separated
    // segments that are neither empty, "." nor "..", no backslash, colon or control character.
    static bool IsSafeBundleName(const std::string& name);
};

}  // namespace GameFramework::AssetSystem
