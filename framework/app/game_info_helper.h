#pragma once
// What the platform reports about the application, and its numeric version code.
#include <string>

namespace GameFramework {

class GameInfoHelper {
public:
    static const std::string& VersionName();
    static const std::string& BundleId();
    // "1.2.3" gives 10203: the major part, then each later part as two digits. Raises
    // "Invalid Version : {0}" for a version that does not start like that. Cached after the
    // first success.
    static int VersionCode();
    static void ResetForTests();

private:
    static inline int s_versionCode = 0;
};

}  // namespace GameFramework
