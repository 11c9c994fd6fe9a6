/*
 * Packs and unpacks the expansion container's header and index records, and tells callers where a
 * named bundle starts in that container. LoadObb and LoadObbFromAndroidAssets open a stream, note
 * the path, and hand over to ReadIndex, which fills a map by name and a list in file order.
 * Offsets depend on the page size taken from the header, so an index has to be read before they
 * are asked for.
 */
#include "framework/assets/obb_manager.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/io/file_stream.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/binary_fields.h"
#include "framework/assets/path_util.h"

namespace GameFramework::AssetSystem {

std::array<uint8_t, ObbHeader::kSize> ObbHeader::Encode() const {
    // The fields end at byte 20; bytes 20 to 127 stay zero from this initialisation.
    std::array<uint8_t, kSize> out{};
    Binary::Put16(&out[0], MagicNumber);
    Binary::PutText(&out[2], 10, FileSign, "container signature");
    Binary::Put16(&out[12], Version);
    Binary::Put16(&out[14], PageLength);
    Binary::Put32(&out[16], ContextCount);
    return out;
}

ObbHeader ObbHeader::Decode(const uint8_t* data) {
    ObbHeader h;
    h.MagicNumber = Binary::Get16(data);
    h.FileSign = Binary::GetText(data + 2, 10);
    h.Version = Binary::Get16(data + 12);
    h.PageLength = Binary::Get16(data + 14);
    h.ContextCount = Binary::Get32(data + 16);
    return h;
}

std::array<uint8_t, ObbContextIndexItem::kSize> ObbContextIndexItem::Encode() const {
    std::array<uint8_t, kSize> out{};
    Binary::PutText(&out[0], 188, ContextName, "bundle name");
    Binary::Put32(&out[188], ContextPageOffset);
    // The hash fills bytes 192 to 223 and the last 32 stay zero.
    std::copy(mSHAHash.begin(), mSHAHash.end(), out.begin() + 192);
    return out;
}

ObbContextIndexItem ObbContextIndexItem::Decode(const uint8_t* data) {
    ObbContextIndexItem item;
    item.ContextName = Binary::GetText(data, 188);
    item.ContextPageOffset = Binary::Get32(data + 188);
    std::copy(data + 192, data + 224, item.mSHAHash.begin());
    return item;
}

ObbManager& ObbManager::GetInstance() {
    static ObbManager instance;
    return instance;
}

void ObbManager::Reset() { *this = ObbManager(); }

void ObbManager::ReadIndex(Engine::Stream& stream) {
    uint8_t head[ObbHeader::kSize];
    stream.ReadExactly(head, sizeof head);
    const ObbHeader header = ObbHeader::Decode(head);
    // Cleared after the header was read, so a header read that throws leaves the previous index in
    // place.
    mObbAssetBundleMap.clear();
    mOrder.clear();
    ObbPageSize = header.PageLength;
    for (uint32_t i = 0; i < header.ContextCount; ++i) {
        uint8_t raw[ObbContextIndexItem::kSize];
        stream.ReadExactly(raw, sizeof raw);
        ObbContextIndexItem item = ObbContextIndexItem::Decode(raw);
        // Checked before either container changes: getObbAssetInfoMap looks up each listed name
        // with at().
        if (mObbAssetBundleMap.count(item.ContextName))
            throw Engine::ArgumentError("An item with the same key has already been added. Key: " + item.ContextName);
        // The name is copied here before the next line moves the item away.
        mOrder.push_back(item.ContextName);
        mObbAssetBundleMap.emplace(item.ContextName, std::move(item));
    }
}

void ObbManager::LoadObb(const std::string& path) {
    auto stream = Engine::FileStream::OpenRead(path);
    ObbFilePath = path;
    ReadIndex(*stream);
}

void ObbManager::LoadObbFromAndroidAssets(const std::string& path) {
    auto stream = AndroidAssetHelper::OpenRead(path);
    std::string relative = path;
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    // AppContentPath ends in "/", hence the stripped leading slashes.
    ObbFilePath = PathUtil::AppContentPath() + relative;
    ReadIndex(*stream);
}

bool ObbManager::CheckAssetBundleInObb(const std::string& name) const {
    return isEnabled && mObbAssetBundleMap.count(name) > 0;
}

int64_t ObbManager::getAssetBundleOffset(const std::string& name) const {
    auto it = mObbAssetBundleMap.find(name);
    if (it == mObbAssetBundleMap.end()) throw Engine::KeyNotFoundError("The given key '" + name + "' was not present in the dictionary.");
    // Widened before multiplying, since page 1048576 of 4096 bytes already lies at 4 GiB. Page 3
    // gives 3 * 4096 + 256 = 12544.
    return static_cast<int64_t>(it->second.ContextPageOffset) * ObbPageSize + 256;
}

std::vector<std::pair<std::string, ObbContextIndexItem>> ObbManager::getObbAssetInfoMap() const {
    std::vector<std::pair<std::string, ObbContextIndexItem>> result;
    for (const auto& name : mOrder) result.emplace_back(name, mObbAssetBundleMap.at(name));
    return result;
}

}  // namespace GameFramework::AssetSystem
