#pragma once
// Digests through OpenSSL's EVP interface, as lowercase hexadecimal without separators.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace Engine::Crypto {

std::string Md5Hex(std::span<const std::uint8_t> bytes);
// Streams the file; throws FileNotFoundError / IOError.
std::string Md5HexOfFile(const std::filesystem::path& path);

using Sha256Digest = std::array<std::uint8_t, 32>;
Sha256Digest Sha256(std::span<const std::uint8_t> bytes);
// The SHA-256 of length bytes of the file from offset on; throws FileNotFoundError / IOError,
// and EndOfStreamError when the file ends before them.
Sha256Digest Sha256OfFileRange(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length);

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
