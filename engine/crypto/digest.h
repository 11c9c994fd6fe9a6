#pragma once
// Digests through OpenSSL's EVP interface, as lowercase hexadecimal without separators.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace Engine::Crypto {

std::string Md5Hex(std::span<const std::uint8_t> bytes);
// Streams the file; throws FileNotFoundError / IOError.
std::string Md5HexOfFile(const std::filesystem::path& path);

// Incremental form for data that arrives in pieces.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void Update(std::span<const std::uint8_t> bytes);
    std::string FinishHex();

private:
    void* m_context;
};

}  // namespace Engine::Crypto
