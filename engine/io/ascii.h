#pragma once
// ASCII letter case: names of bundles, assets and package entries fold only A-Z.
#include <string>

namespace Engine {

inline std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace Engine
