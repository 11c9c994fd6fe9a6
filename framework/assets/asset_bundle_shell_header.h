#pragma once
// The 256-byte header in front of every bundle file (".abws") and of every bundle inside an
// expansion container; the engine bundle follows it.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace GameFramework::AssetSystem {

struct AssetBundleShellHeader {
    static constexpr size_t kSize = 256;
    static constexpr uint16_t kMagic = 0x5642;  // what our packer writes; the client does not check it
    static constexpr uint16_t kLayoutVersion = 1;

    uint16_t mMagicNumber = kMagic;
    uint16_t mVersion = kLayoutVersion;
    std::string mAssetBundleName;          // at most 187 bytes
    std::array<uint8_t, 32> mSHAHash{};    // SHA-256 of the engine bundle that follows
    uint32_t mAssetBundleContextSize = 0;  // size of that engine bundle

    // The header of a bundle file holding engineBundle (digest and size filled in).
    static AssetBundleShellHeader For(const std::string& name, std::span<const uint8_t> engineBundle);

    std::array<uint8_t, kSize> Encode() const;
    // Throws EndOfStreamError when fewer than 256 bytes are given.
    static AssetBundleShellHeader Decode(const uint8_t* data, size_t size);
    // Reads the header at the start of a file.
    static AssetBundleShellHeader ReadFromFile(const std::string& path);
    // True when the file is exactly a header and the engine bundle it describes, whose SHA-256
    // matches the header's; false for a damaged, cut or unreadable file.
    static bool IsIntactFile(const std::string& path);
};

}  // namespace GameFramework::AssetSystem
