/*
 * Works out which bundles differ from a server's digest list, moves downloaded replacements into
 * place and records what the device now holds. A cycle runs from Init through checkNeedUpdate and
 * getNeedUpdateFiles, whose results name temporary files for WriteUpdateData to fill, to DoUpdate,
 * which moves them to the target folder. DoResumCheckHash then rebuilds the digests and writes the
 * sum file, which LoadCheckHash can read back later. Init leaves isDisabled set, and while it is
 * set both queries answer that nothing needs updating.
 */
#include "framework/assets/asset_sync_manager.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/crypto/digest.h"
#include "engine/files/atomic_file.h"
#include "engine/files/file_io.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/assets/binary_fields.h"
#include "framework/assets/obb_manager.h"
#include "framework/assets/path_util.h"

namespace GameFramework::AssetSystem {
namespace fs = std::filesystem;

namespace {

// Folds ASCII letters only, so the result does not depend on the locale and bytes of multi-byte
// characters pass through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Dictionary order as people read it: letters compared without case first, lower case before
// upper case on a tie.
bool CultureLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    // The unsigned casts put bytes from 0x80 up after ASCII even where char is signed.
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return static_cast<unsigned char>(Lower(a[i])) < static_cast<unsigned char>(Lower(b[i]));
    // When one name is a prefix of the other apart from case, the shorter goes first: "ab" before
    // "ABC".
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] > b[i];  // 'a' (0x61) before 'A' (0x41)
    // Equal names must give false, because std::sort needs a strict ordering.
    return false;
}

void WriteFileReplacing(const fs::path& target, const std::vector<uint8_t>& data) {
    fs::create_directories(target.parent_path());
    Engine::Files::WriteAllBytesAtomic(target, data);
}

}  // namespace

std::vector<uint8_t> HexToBytes(const std::string& hex) {
    if (hex.size() % 2) throw Engine::FormatError("hex text has an odd length");
    auto nibble = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw Engine::FormatError("not a hex digit in '" + hex + "'");
    };
    std::vector<uint8_t> out;
    // The first digit of a pair is the high half: "3f" gives 3 << 4 | 15 = 63. Empty text gives an
    // empty vector.
    for (size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return out;
}

std::vector<uint8_t> AssetSumFile::Encode() const {
    // The entry count is stored in 16 bits, so a larger list would wrap around.
    if (entries.size() > 0xFFFF) throw Engine::ArgumentError("too many bundles for the sum file");
    // Zero filling covers the bytes no field writes, so the same entries produce the same file.
    std::vector<uint8_t> out(kHeaderSize + entries.size() * AssetSyncSumContextItem::kSize, 0);
    Binary::Put16(&out[0], kMagic);
    Binary::PutText(&out[2], 10, "QUILBSUM", "signature");
    Binary::Put16(&out[12], 1);
    Binary::Put16(&out[14], static_cast<uint16_t>(entries.size()));
    std::copy(mSHAHash.begin(), mSHAHash.end(), out.begin() + 16);
    size_t pos = kHeaderSize;
    // Within an entry the name field starts at byte 4 and the digest fills bytes 64 to 95. The
    // second entry starts at 128 + 160 = 288, so its digest starts at 352.
    for (const auto& e : entries) {
        Binary::PutText(&out[pos + 4], 60, e.ContextName, "bundle name");
        std::copy(e.mSHAHash.begin(), e.mSHAHash.end(), out.begin() + static_cast<long>(pos) + 64);
        pos += AssetSyncSumContextItem::kSize;
    }
    return out;
}

std::vector<AssetSyncSumContextItem> AssetSumFile::DecodeEntries(const std::vector<uint8_t>& bytes) {
    if (bytes.size() % AssetSyncSumContextItem::kSize) throw Engine::FormatError("digest list is not made of whole 160-byte entries");
    std::vector<AssetSyncSumContextItem> entries;
    for (size_t pos = 0; pos < bytes.size(); pos += AssetSyncSumContextItem::kSize) {
        AssetSyncSumContextItem e;
        e.ContextName = Binary::GetText(&bytes[pos + 4], 60);
        std::copy(bytes.begin() + static_cast<long>(pos) + 64, bytes.begin() + static_cast<long>(pos) + 96, e.mSHAHash.begin());
        entries.push_back(std::move(e));
    }
    return entries;
}

AssetSumFile AssetSumFile::Decode(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kHeaderSize) throw Engine::FormatError("AssetSum truncated");
    AssetSumFile file;
    std::copy(bytes.begin() + 16, bytes.begin() + 48, file.mSHAHash.begin());
    const size_t count = Binary::Get16(&bytes[14]);
    // The subtraction cannot wrap because the header length was checked first. A count of 2 needs
    // 128 + 320 = 448 bytes; bytes beyond the counted entries are ignored.
    if (bytes.size() - kHeaderSize < count * AssetSyncSumContextItem::kSize) throw Engine::FormatError("AssetSum truncated");
    file.entries = DecodeEntries(std::vector<uint8_t>(bytes.begin() + kHeaderSize,
                                                      bytes.begin() + static_cast<long>(kHeaderSize + count * AssetSyncSumContextItem::kSize)));
    return file;
}

void WillUpdateContextInfo::WriteUpdateData(const std::vector<uint8_t>& data) const { WriteFileReplacing(UpdateDstFileInfo, data); }

AssetSyncManager& AssetSyncManager::GetInstance() {
    static AssetSyncManager instance;
    return instance;
}

void AssetSyncManager::Init() {
    updateTempDir = PathUtil::SaveDataPath() + "UpdateTemp";
    updateTargetDir = PathUtil::SaveDataPath();
    checkDataFile = PathUtil::SaveDataPath() + "AssetSum";
    mAssetSumHash.reset();
    mAssetContextSumHash.clear();
    IsInited = true;
    isDisabled = true;
}

bool AssetSyncManager::checkNeedUpdate(const std::string& onlineAssetSum) { return checkNeedUpdate(HexToBytes(onlineAssetSum)); }

bool AssetSyncManager::checkNeedUpdate(const std::vector<uint8_t>& online) const {
    if (isDisabled) return false;
    // With no local sum an update is always due. Vectors of different lengths compare unequal, so
    // an online sum that is not 32 bytes long also counts as a difference.
    return !mAssetSumHash || online != std::vector<uint8_t>(mAssetSumHash->begin(), mAssetSumHash->end());
}

// The returned pointer refers into mAssetContextSumHash, so it must not be kept across a Record
// that appends or a clear.
const Digest* AssetSyncManager::Find(const std::string& name) const {
    for (const auto& [n, d] : mAssetContextSumHash)
        if (n == name) return &d;
    return nullptr;
}

void AssetSyncManager::Record(const std::string& name, const Digest& digest) {
    for (auto& [n, d] : mAssetContextSumHash)
        if (n == name) {
            d = digest;
            return;
        }
    mAssetContextSumHash.emplace_back(name, digest);
}

std::vector<WillUpdateContextInfo> AssetSyncManager::getNeedUpdateFiles(const std::vector<uint8_t>& online) const {
    std::vector<WillUpdateContextInfo> result;
    if (isDisabled) return result;
    for (const auto& e : AssetSumFile::DecodeEntries(online)) {
        const Digest* known = Find(e.ContextName);
        // A bundle is skipped only if its digest matches; one unknown here is listed just like a
        // changed one.
        if (known && *known == e.mSHAHash) continue;
        // Names come from the server: one that would leave the temporary folder is refused.
        if (!PathUtil::IsSafeBundleName(e.ContextName)) {
            Engine::Debug::LogError("AssetSync: refusing unsafe bundle name " + e.ContextName);
            continue;
        }
        const std::string fileName = e.ContextName + ".abws";
        result.push_back({e.ContextName, updateTempDir + "/" + fileName, fileName});
    }
    return result;
}

// Leaves the recorded digests alone, so DoResumCheckHash has to run afterwards for them to
// describe the new files.
void AssetSyncManager::DoUpdate() {
    if (fs::is_directory(updateTempDir)) {
        fs::create_directories(updateTargetDir);
        for (const auto& entry : fs::directory_iterator(updateTempDir)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".abws") continue;
            Engine::Files::ReplaceFileAtomic(entry.path(), fs::path(updateTargetDir) / entry.path().filename());
        }
    }
    // Reached only once every replacement has succeeded. If one throws, the temporary folder stays
    // and a later call can carry on with what is left in it.
    fs::remove_all(updateTempDir);
}

// Sources are read in rising priority: packaged assets, then the OBB, then the target folder.
// Record overwrites by name, so an updated bundle's digest wins over the packaged one.
void AssetSyncManager::DoResumCheckHash() {
    mAssetContextSumHash.clear();
    auto nameOf = [](const std::string& file) { return fs::path(file).stem().string(); };
    if (AndroidAssetHelper::IsInitialized()) {
        for (const auto& file : AndroidAssetHelper::GetFiles("/", "*.abws", 0)) {
            Engine::Debug::LogWarning("Android Asset : " + file);
            auto stream = AndroidAssetHelper::OpenRead(file);
            uint8_t raw[AssetBundleShellHeader::kSize];
            // Only the shell header is read; the digest comes from there and is not computed from
            // the bundle's contents.
            stream->ReadExactly(raw, sizeof raw);
            const auto header = AssetBundleShellHeader::Decode(raw, sizeof raw);
            Record(nameOf(file), header.mSHAHash);
        }
    }
    auto& obb = ObbManager::GetInstance();
    if (obb.isEnabled)
        for (const auto& [name, item] : obb.getObbAssetInfoMap()) Record(name, item.mSHAHash);
    if (fs::is_directory(updateTargetDir)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(updateTargetDir))
            if (entry.is_regular_file() && entry.path().extension() == ".abws") files.push_back(entry.path());
        // Directory iteration order is unspecified; sorting keeps the order of newly recorded
        // names, and so of the sum file's entries, repeatable.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) Record(nameOf(file.string()), AssetBundleShellHeader::ReadFromFile(file.string()).mSHAHash);
    }
    std::vector<std::string> names;
    for (const auto& [name, digest] : mAssetContextSumHash) names.push_back(name);
    // The overall hash depends on the order in which digests are joined, so names are sorted
    // rather than taken in the order their sources were read.
    std::sort(names.begin(), names.end(), CultureLess);
    std::vector<uint8_t> all;
    // Find cannot return null here, since each name was just taken from the same list.
    for (const auto& name : names) all.insert(all.end(), Find(name)->begin(), Find(name)->end());
    mAssetSumHash = Engine::Crypto::Sha256(all);

    AssetSumFile file;
    file.mSHAHash = *mAssetSumHash;
    // Entries keep the recording order, not the sorted order used for the hash.
    for (const auto& [name, digest] : mAssetContextSumHash) file.entries.push_back({name, digest});
    WriteFileReplacing(checkDataFile, file.Encode());
}

void AssetSyncManager::LoadCheckHash() {
    const std::vector<uint8_t> bytes = Engine::Files::ReadAllBytes(checkDataFile);
    // Decoding finishes before any member changes, so a truncated file throws and leaves the
    // earlier digests intact.
    const AssetSumFile file = AssetSumFile::Decode(bytes);
    mAssetSumHash = file.mSHAHash;
    // Entries merge into the current list: names already recorded get the file's digest, and names
    // absent from the file stay.
    for (const auto& e : file.entries) Record(e.ContextName, e.mSHAHash);
}

}  // namespace GameFramework::AssetSystem
