#pragma once
// UTF-8 stepping, tolerant of malformed text.
#include <cstddef>

namespace Engine::Utf8 {

// Length of the sequence that starts with byte b (1 for stray continuation and invalid bytes).
constexpr std::size_t SequenceLength(unsigned char b) {
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0) return 2;
    return 1;
}

}  // namespace Engine::Utf8
