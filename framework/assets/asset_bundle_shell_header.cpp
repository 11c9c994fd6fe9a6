#include "framework/assets/asset_bundle_shell_header.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/io/file_stream.h"
#include "framework/assets/binary_fields.h"

namespace GameFramework::AssetSystem {

std::array<uint8_t, AssetBundleShellHeader::kSize> AssetBundleShellHeader::Encode() const {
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
    return Decode(buffer, static_cast<size_t>(n));
}

}  // namespace GameFramework::AssetSystem
