/*
 * Writes RGBA pixels to a PNG file with stb_image_write, first making the parent folders the path
 * needs.
 */
#include "engine/render/screenshot.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <filesystem>

#include "engine/core/errors.h"

namespace Engine {

void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) throw ArgumentError("the image has fewer pixels than its size");
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    // The error code is not checked, because a folder that could not be made shows up as a failed
    // write below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) throw IOError("cannot write the image " + path);
}

}  // namespace Engine
