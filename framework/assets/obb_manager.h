#pragma once
// The expansion container: an index of bundles followed by the page-aligned bundles, each with
// its own bundle file header. Consulted only while enabled.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/stream.h"

namespace GameFramework::AssetSystem {

struct ObbHeader {
    static constexpr size_t kSize = 128;
    static constexpr uint16_t kMagic = 0x4F42;  // what our packer writes; the client does not check it
    uint16_t MagicNumber = kMagic;
    std::string FileSign = "VLMOBB";  // at most 9 bytes
    uint16_t Version = 1;
    uint16_t PageLength = 4096;
    uint32_t ContextCount = 0;

    std::array<uint8_t, kSize> Encode() const;
    static ObbHeader Decode(const uint8_t* data);
};

struct ObbContextIndexItem {
    static constexpr size_t kSize = 256;
    std::string ContextName;  // at most 187 bytes
    uint32_t ContextPageOffset = 0;
    std::array<uint8_t, 32> mSHAHash{};

    std::array<uint8_t, kSize> Encode() const;
    static ObbContextIndexItem Decode(const uint8_t* data);
};

class ObbManager {
public:
    static ObbManager& GetInstance();

    void InitObbManager() { mIsInit = true; }
    bool IsInit() const { return mIsInit; }
    void LoadObb(const std::string& path);
    void LoadObbFromAndroidAssets(const std::string& path);
    bool CheckAssetBundleInObb(const std::string& name) const;
    // Throws KeyNotFoundError for a name not in the index.
    int64_t getAssetBundleOffset(const std::string& name) const;
    std::vector<std::pair<std::string, ObbContextIndexItem>> getObbAssetInfoMap() const;

    bool isEnabled = false;
    int32_t ObbPageSize = 4096;
    std::string ObbFilePath;

    // Reads the header and index from a stream positioned at the container's start (fills the
    // index as it goes; a repeated name throws ArgumentError, keeping what was read).
    void ReadIndex(Engine::Stream& stream);
    // Back to the state of a fresh start (tests).
    void Reset();

private:
    bool mIsInit = false;
    std::map<std::string, ObbContextIndexItem> mObbAssetBundleMap;
    std::vector<std::string> mOrder;  // file order, for getObbAssetInfoMap
};

}  // namespace GameFramework::AssetSystem
