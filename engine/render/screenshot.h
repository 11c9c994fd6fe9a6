#pragma once
// PNG files of drawn images.
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// RGBA rows top to bottom. Throws IOError when the file cannot be written.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace Engine
