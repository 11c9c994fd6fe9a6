#pragma once
// The Latin + CJK font that scripts/setup.sh installs (fonts-wqy-microhei), as a font asset.
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/bundle/asset.h"

namespace VelmoraTest {

inline const char* kSystemFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

inline std::shared_ptr<Engine::Font> SystemFont() {
    static std::shared_ptr<Engine::Font> font = [] {
        std::ifstream in(kSystemFontPath, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return std::make_shared<Engine::Font>("wqy-microhei", std::move(bytes));
    }();
    return font;
}

}  // namespace VelmoraTest
