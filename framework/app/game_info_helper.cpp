/*
 * Passes on the platform's version name and bundle id, and turns the version into a number that
 * can be compared. The number is computed on first use and kept in a static.
 */
#include "framework/app/game_info_helper.h"

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/platform/platform.h"
#include "engine/text/regex.h"

namespace GameFramework {

const std::string& GameInfoHelper::VersionName() { return Engine::Platform::Version(); }
const std::string& GameInfoHelper::BundleId() { return Engine::Platform::BundleId(); }

int GameInfoHelper::VersionCode() {
    // Zero means not computed yet.
    if (s_versionCode != 0) return s_versionCode;
    static const Engine::Regex pattern("^[0-9]\\.[0-9]{1,2}\\.[0-9]{1,2}");
    const std::string& version = VersionName();
    auto match = pattern.Match(version);
    if (!match) throw Engine::FormatError(fmt::format("Invalid Version : {}", version));
    // Only the matched start counts: "1.2.3-beta" is read as "1.2.3".
    std::string text(match->Value());
    std::string code;
    std::size_t start = 0;
    for (int part = 0; start <= text.size(); ++part) {
        std::size_t dot = text.find('.', start);
        std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Padding keeps versions in order: "1.9.9" gives 10909 and "1.10.0" gives 11000.
        code += part == 0 ? piece : fmt::format("{:02d}", std::stoi(piece));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    s_versionCode = std::stoi(code);
    return s_versionCode;
}

void GameInfoHelper::ResetForTests() { s_versionCode = 0; }

}  // namespace GameFramework
