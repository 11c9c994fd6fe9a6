#pragma once
// Compares the bundles on the device with a server's digest list and keeps the sum file
// "AssetSum": one 32-byte digest per bundle plus a SHA-256 over all of them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameFramework::AssetSystem {

using Digest = std::array<uint8_t, 32>;

struct AssetSyncSumContextItem {
    static constexpr size_t kSize = 160;
    std::string ContextName;  // at most 59 bytes
    Digest mSHAHash{};
};

struct AssetSumFile {
    static constexpr size_t kHeaderSize = 128;
    static constexpr uint16_t kMagic = 21930;
    Digest mSHAHash{};
    std::vector<AssetSyncSumContextItem> entries;

    std::vector<uint8_t> Encode() const;
    // Throws FormatError when the bytes are shorter than the header or the entries it counts.
    static AssetSumFile Decode(const std::vector<uint8_t>& bytes);
    // A run of 160-byte entries (the server's list); FormatError unless whole entries.
    static std::vector<AssetSyncSumContextItem> DecodeEntries(const std::vector<uint8_t>& bytes);
};

struct WillUpdateContextInfo {
    std::string ContextName;
    std::string UpdateDstFileInfo;  // <updateTempDir>/<name>.abws
    std::string FileName;           // <name>.abws
    // Replaces the target file with data (written beside it, then renamed over it).
    void WriteUpdateData(const std::vector<uint8_t>& data) const;
};

class AssetSyncManager {
public:
    static AssetSyncManager& GetInstance();

    void Init();
    bool checkNeedUpdate(const std::string& onlineAssetSum);
    bool checkNeedUpdate(const std::vector<uint8_t>& onlineAssetSum) const;
    std::vector<WillUpdateContextInfo> getNeedUpdateFiles(const std::vector<uint8_t>& onlineAssetContextsSum) const;
    void DoUpdate();
    void DoResumCheckHash();
    void LoadCheckHash();

    bool IsInited = false;
    bool isDisabled = false;
    std::string updateTempDir;
    std::string updateTargetDir;
    std::string checkDataFile;
    std::optional<Digest> mAssetSumHash;
    // Insertion-ordered: a later record of a name replaces the digest in its first place.
    std::vector<std::pair<std::string, Digest>> mAssetContextSumHash;

private:
    void Record(const std::string& name, const Digest& digest);
    const Digest* Find(const std::string& name) const;
};

// "00ff" -> {0x00, 0xFF}; FormatError for odd lengths or non-hex characters.
std::vector<uint8_t> HexToBytes(const std::string& hex);

}  // namespace GameFramework::AssetSystem
