/*
 * Accepts a name only if each "/"-separated segment passes, working on the text alone without
 * touching the disk. Leading, trailing and doubled slashes fail because they produce an empty
 * segment: "a/" splits into "a" and "".
 */
#include "engine/files/relative_path.h"

namespace Engine::Files {

bool IsSafeRelativePath(std::string_view name) {
    if (name.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        const auto end = name.find('/', start);
        const auto segment = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        // The cast matters where char is signed: UTF-8 bytes above 127 would be negative and pass
        // for control characters.
        for (char c : segment)
            if (static_cast<unsigned char>(c) < 32 || c == '\\' || c == ':') return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace Engine::Files
