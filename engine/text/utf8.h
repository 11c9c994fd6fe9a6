#pragma once
// UTF-8 stepping, tolerant of malformed text.
#include <cstddef>
#include <string_view>

namespace Engine::Utf8 {

// Length of the sequence that starts with byte b (1 for stray continuation and invalid bytes).
constexpr std::size_t SequenceLength(unsigned char b) {
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0) return 2;
    return 1;
}

// A byte that does not begin a well-formed sequence (stray continuation, overlong form,
// surrogate, beyond U+10FFFF, cut short) decodes alone as kMalformed + the byte: outside
// Unicode, so malformed names still compare and match byte by byte, never equal to a character.
inline constexpr char32_t kMalformed = 0x110000;

struct Decoded {
    char32_t code;
    std::size_t length;
};

// The code point at text[at] (at < text.size()) and the bytes it takes.
constexpr Decoded Decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(at);
    if (b < 0x80) return {b, 1};
    const Decoded malformed{kMalformed + b, 1};
    std::size_t length = 0;
    char32_t code = 0, least = 0;
    if (b >= 0xC2 && b <= 0xDF) length = 2, code = b & 0x1F, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) length = 3, code = b & 0x0F, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) length = 4, code = b & 0x07, least = 0x10000;
    else return malformed;
    if (text.size() - at < length) return malformed;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = byte(at + i);
        if ((c & 0xC0) != 0x80) return malformed;
        code = (code << 6) | (c & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return malformed;
    return {code, length};
}

}  // namespace Engine::Utf8
