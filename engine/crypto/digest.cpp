/*
 * Computes MD5 and SHA-256 digests of memory, whole files and file ranges. File input goes through
 * a 64 KiB buffer, so memory use does not grow with file size. The MD5 helpers are built on the
 * incremental class, while the SHA-256 functions talk to EVP directly and return raw bytes.
 * Failures to open a file are sorted into missing and unreadable in one shared place.
 */
#include "engine/crypto/digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/core/errors.h"

namespace Engine::Crypto {
namespace {
EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }

// The existence check runs only after opening has failed, to choose the error type; its error_code
// overload keeps a filesystem exception from replacing ours.
std::ifstream OpenForReading(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) throw FileNotFoundError("Could not find file '" + path.string() + "'.");
        throw IOError("Cannot open '" + path.string() + "'.");
    }
    return in;
}
}  // namespace

Md5::Md5() : m_context(EVP_MD_CTX_new()) {
    if (!m_context || EVP_DigestInit_ex(Ctx(m_context), EVP_md5(), nullptr) != 1)
        throw InvalidOperationError("MD5 is not available");
}

Md5::~Md5() { EVP_MD_CTX_free(Ctx(m_context)); }

void Md5::Update(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(Ctx(m_context), bytes.data(), bytes.size());
}

// Each byte becomes two digits, high half first: 0xAF gives "af", so MD5's 16 bytes give 32
// characters.
std::string Md5::FinishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(Ctx(m_context), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    // Finalizing ends the context's use, so it is initialized again and the next Update starts a
    // new digest.
    EVP_DigestInit_ex(Ctx(m_context), EVP_md5(), nullptr);
    return out;
}

std::string Md5Hex(std::span<const std::uint8_t> bytes) {
    Md5 md5;
    md5.Update(bytes);
    return md5.FinishHex();
}

std::string Md5HexOfFile(const std::filesystem::path& path) {
    auto in = OpenForReading(path);
    Md5 md5;
    std::vector<std::uint8_t> buffer(1 << 16);
    // The last read usually comes up short and sets the fail and eof bits, yet its bytes still
    // count, hence gcount(). A file of 70000 bytes is hashed as 65536 and then 4464.
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        md5.Update({buffer.data(), static_cast<std::size_t>(in.gcount())});
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error throws here.
    if (in.bad()) throw IOError("Cannot read '" + path.string() + "'.");
    return md5.FinishHex();
}

Sha256Digest Sha256(std::span<const std::uint8_t> bytes) {
    Sha256Digest out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1)
        throw InvalidOperationError("SHA-256 is not available");
    return out;
}

Sha256Digest Sha256OfFileRange(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length) {
    auto in = OpenForReading(path);
    in.seekg(static_cast<std::streamoff>(offset));
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw InvalidOperationError("SHA-256 is not available");
    std::vector<std::uint8_t> buffer(1 << 16);
    // length counts down by the bytes actually read, and the min() keeps data after the range out
    // of the digest: 100000 bytes are taken as 65536 and then 34464. A length of 0 reads nothing
    // and yields the digest of empty input.
    while (length > 0 && in) {
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(std::min<std::uint64_t>(length, buffer.size())));
        const auto n = static_cast<std::uint64_t>(in.gcount());
        EVP_DigestUpdate(context.get(), buffer.data(), n);
        length -= n;
    }
    // Tested before the leftover length, so that a read error is not reported as a file that is
    // too short.
    if (in.bad()) throw IOError("Cannot read '" + path.string() + "'.");
    if (length > 0) throw EndOfStreamError("'" + path.string() + "' ends before the bytes to digest");
    Sha256Digest out{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), out.data(), &size);
    return out;
}

}  // namespace Engine::Crypto
