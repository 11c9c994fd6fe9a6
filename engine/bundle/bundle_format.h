#pragma once
// The engine bundle format: a 32-byte header, a table of contents, then the asset bodies.
// All integers little-endian; offsets count from the bundle's first byte, so a bundle can sit at
// any offset inside a larger file. See docs/bundle-format.md.
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

inline constexpr uint8_t kBundleMagic[4] = {'V', 'L', 'M', 'B'};
inline constexpr uint16_t kBundleVersion = 1;
inline constexpr uint32_t kBundleHeaderSize = 32;
inline constexpr uint32_t kBundleAssetFlagLz4 = 1;
// Largest asset body accepted (decoded): keeps hostile sizes from turning into huge allocations.
inline constexpr uint64_t kBundleMaxAssetSize = 1ull << 30;

struct BundleTocEntry {
    std::string name;
    uint32_t typeTag = 0;
    uint32_t flags = 0;
    uint64_t offset = 0;      // from the bundle's first byte
    uint64_t storedSize = 0;  // bytes in the file
    uint64_t size = 0;        // bytes once decoded
};

struct BundleHeader {
    uint16_t version = 0;
    uint16_t flags = 0;
    uint32_t assetCount = 0;
    uint32_t tocSize = 0;
    uint64_t bundleSize = 0;
};

struct BundleToc {
    BundleHeader header;
    std::vector<BundleTocEntry> entries;
};

// Decodes the 32-byte header; throws FormatError on a bad magic or an unknown version.
BundleHeader ParseBundleHeader(const uint8_t* data, size_t size);
// Decodes the table of contents that follows the header and checks every entry against
// `available` (the bytes the container holds from the bundle's first byte on). Throws
// FormatError naming what is wrong; never reads outside [toc, toc + tocSize).
BundleToc ParseBundleToc(const BundleHeader& header, const uint8_t* toc, size_t tocSize, uint64_t available);

// Four-character type tags, written as they read: TypeTag("TEXT").
constexpr uint32_t TypeTag(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}
std::string TypeTagText(uint32_t tag);

}  // namespace Engine
