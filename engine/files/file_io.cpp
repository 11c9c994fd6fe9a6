/*
 * Reads a whole file into a string or byte vector through one template, in binary mode so that the
 * bytes arrive unchanged.
 */
#include "engine/files/file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/errors.h"

namespace Engine::Files {
namespace {

template <typename Container>
Container ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // Asked only after the open failed, to tell a missing file from one that cannot be opened.
        if (!std::filesystem::exists(path, ec)) throw FileNotFoundError("Could not find file '" + path.string() + "'.");
        throw IOError("Cannot open '" + path.string() + "': " + std::strerror(errno));
    }
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty container.
    Container data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IOError("Cannot read '" + path.string() + "'.");
    return data;
}

}  // namespace

std::string ReadAllText(const std::filesystem::path& path) { return ReadAll<std::string>(path); }
std::vector<std::uint8_t> ReadAllBytes(const std::filesystem::path& path) {
    return ReadAll<std::vector<std::uint8_t>>(path);
}

}  // namespace Engine::Files
