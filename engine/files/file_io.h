#pragma once
// Whole-file reads with the engine's error types.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine::Files {

// Throws FileNotFoundError for a missing file, IOError for a read failure.
std::string ReadAllText(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadAllBytes(const std::filesystem::path& path);

}  // namespace Engine::Files
