#pragma once
// Little-endian integers and zero-ended fixed-width text fields of the bundle file layouts.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/errors.h"

namespace GameFramework::AssetSystem::Binary {

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The text up to the first zero byte inside the field (the whole field when there is none).
inline std::string GetText(const uint8_t* p, size_t width) {
    const void* zero = std::memchr(p, 0, width);
    const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : width;
    return std::string(reinterpret_cast<const char*>(p), n);
}
// Writes text and zero fill; text that would not leave room for the ending zero is refused.
inline void PutText(uint8_t* p, size_t width, const std::string& text, const char* field) {
    if (text.size() >= width || text.find('\0') != std::string::npos)
        throw Engine::ArgumentError(std::string(field) + " does not fit in " + std::to_string(width - 1) + " bytes: " + text);
    std::memset(p, 0, width);
    std::memcpy(p, text.data(), text.size());
}

}  // namespace GameFramework::AssetSystem::Binary
