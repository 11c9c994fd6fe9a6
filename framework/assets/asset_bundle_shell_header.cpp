/*
 * Builds, encodes, decodes and checks the header in front of an engine bundle. Encoding and
 * decoding use the same fixed offsets, so a change to one must be made in the other. The intact
 * check reads the header back, then holds the file's length and digest against it.
 */
#include "framework/assets/asset_bundle_shell_header.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/errors.h"
#include "engine/crypto/digest.h"
#include "engine/io/file_stream.h"
#include "framework/assets/binary_fields.h"

namespace GameFramework::AssetSystem {

AssetBundleShellHeader AssetBundleShellHeader::For(const std::string& name, std::span<const uint8_t> engineBundle) {
    // The size field has 32 bits, so the cast below would silently cut a larger size.
    if (engineBundle.size() > 0xFFFFFFFFull) throw Engine::ArgumentOutOfRangeError("bundle \"" + name + "\" is larger than 4 GiB");
    AssetBundleShellHeader header;
    header.mAssetBundleName = name;
    header.mSHAHash = Engine::Crypto::Sha256(engineBundle);
    header.mAssetBundleContextSize = static_cast<uint32_t>(engineBundle.size());
    return header;
}

std::array<uint8_t, AssetBundleShellHeader::kSize> AssetBundleShellHeader::Encode() const {
    // Zero-filled because no field covers bytes 228 to 255: the name field takes 4 to 191, the
    // digest 192 to 223 and the size 224 to 227.
    std::array<uint8_t, kSize> out{};
    Binary::Put16(&out[0], mMagicNumber);
    Binary::Put16(&out[2], mVersion);
    Binary::PutText(&out[4], 188, mAssetBundleName, "bundle name");
    std::copy(mSHAHash.begin(), mSHAHash.end(), out.begin() + 192);
    Binary::Put32(&out[224], mAssetBundleContextSize);
    return out;
}

AssetBundleShellHeader AssetBundleShellHeader::Decode(const uint8_t* data, size_t size) {
    if (size < kSize) throw Engine::EndOfStreamError("bundle file header truncated");
    AssetBundleShellHeader h;
    h.mMagicNumber = Binary::Get16(data);
    h.mVersion = Binary::Get16(data + 2);
    h.mAssetBundleName = Binary::GetText(data + 4, 188);
    std::copy(data + 192, data + 224, h.mSHAHash.begin());
    h.mAssetBundleContextSize = Binary::Get32(data + 224);
    return h;
}

AssetBundleShellHeader AssetBundleShellHeader::ReadFromFile(const std::string& path) {
    auto file = Engine::ReadOnlyFile::Open(path);
    uint8_t buffer[kSize];
    const int64_t n = file->ReadSomeAt(0, buffer, kSize);
    // A short file gives a smaller count, so Decode throws instead of reading unset buffer bytes.
    return Decode(buffer, static_cast<size_t>(n));
}

bool AssetBundleShellHeader::IsIntactFile(const std::string& path) {
    try {
        const auto header = ReadFromFile(path);
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // A size field of 1000 needs a file of exactly 1256 bytes, so cut or extended files fail
        // before any hashing.
        if (ec || size != kSize + header.mAssetBundleContextSize) return false;
        return Engine::Crypto::Sha256OfFileRange(path, kSize, header.mAssetBundleContextSize) == header.mSHAHash;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace GameFramework::AssetSystem
