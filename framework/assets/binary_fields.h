#pragma once
// Zero-ended fixed-width text fields (and the integers) of the bundle file layouts.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/errors.h"
#include "engine/io/little_endian.h"

namespace GameFramework::AssetSystem::Binary {

using Engine::LittleEndian::Get16;
using Engine::LittleEndian::Get32;
using Engine::LittleEndian::Put16;
using Engine::LittleEndian::Put32;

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
