/*
 * Checks the binary formats and the update logic behind asset bundles, using small files written
 * to a temporary folder. The container tests load an index and ask for bundle offsets; the shell
 * header and sum file tests encode, decode and cut short their data. The sync test joins these
 * parts: digests from the package and the update folder make a local list, a server list is
 * compared with it, and the changed bundles pass through a temporary folder into the update
 * folder. The managers are singletons that outlive a test, so tests reset or initialise them
 * before use.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/platform/platform.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/assets/asset_sync_manager.h"
#include "framework/assets/obb_manager.h"
#include "tests/support/temp_dir.h"

using namespace GameFramework::AssetSystem;
using VelmoraTest::TempDir;

namespace {

// The digest is one byte repeated, which is enough to tell items apart.
ObbContextIndexItem Item(const std::string& name, uint32_t page, uint8_t fill) {
    ObbContextIndexItem item;
    item.ContextName = name;
    item.ContextPageOffset = page;
    item.mSHAHash.fill(fill);
    return item;
}

// Writes the header and the index only, with no bundle contents. The header still announces all
// items when cut takes bytes off the end, which is how a truncated index is made. The value of cut
// must not exceed the total size, or the unsigned subtraction wraps.
void WriteContainer(const std::string& path, uint16_t pageLength, const std::vector<ObbContextIndexItem>& items, size_t cut = 0) {
    ObbHeader header;
    header.PageLength = pageLength;
    header.ContextCount = static_cast<uint32_t>(items.size());
    auto h = header.Encode();
    std::vector<uint8_t> bytes(h.begin(), h.end());
    for (const auto& item : items) {
        auto raw = item.Encode();
        bytes.insert(bytes.end(), raw.begin(), raw.end());
    }
    bytes.resize(bytes.size() - cut);
    VelmoraTest::WriteBytes(path, bytes);
}

TEST(ObbManagerTest, ReadsTheIndexAndGivesOffsetsOnlyWhileEnabled) {
    TempDir dir;
    auto& obb = ObbManager::GetInstance();
    obb.Reset();
    WriteContainer(dir / "main.obb", 4096, {Item("ui", 3, 1), Item("lua_velmora", 5, 2)});
    obb.LoadObb(dir / "main.obb");
    EXPECT_EQ(obb.ObbFilePath, dir / "main.obb");
    // The index is loaded, but lookups answer no until isEnabled is set.
    EXPECT_FALSE(obb.CheckAssetBundleInObb("ui"));
    obb.isEnabled = true;
    EXPECT_TRUE(obb.CheckAssetBundleInObb("ui"));
    EXPECT_FALSE(obb.CheckAssetBundleInObb("other"));
    // Page 3 of 4096 bytes starts at 12288, and the offset given is 256 bytes further, 12544.
    EXPECT_EQ(obb.getAssetBundleOffset("ui"), 3 * 4096 + 256);
    EXPECT_THROW(obb.getAssetBundleOffset("other"), Engine::KeyNotFoundError);
    ASSERT_EQ(obb.getObbAssetInfoMap().size(), 2u);
    // The list keeps the order of the file; sorted by name, lua_velmora would come first.
    EXPECT_EQ(obb.getObbAssetInfoMap()[1].first, "lua_velmora");

    WriteContainer(dir / "empty.obb", 512, {});
    // A new load replaces the previous index and takes the page size from the new header.
    obb.LoadObb(dir / "empty.obb");
    EXPECT_TRUE(obb.getObbAssetInfoMap().empty());
    EXPECT_EQ(obb.ObbPageSize, 512);

    WriteContainer(dir / "dup.obb", 4096, {Item("a", 1, 0), Item("b", 2, 0), Item("a", 3, 0)});
    EXPECT_THROW(obb.LoadObb(dir / "dup.obb"), Engine::ArgumentError);
    EXPECT_EQ(obb.getObbAssetInfoMap().size(), 2u);  // what was read stays

    // The last 10 bytes belong to item b, so reading its record runs out of data.
    WriteContainer(dir / "cut.obb", 4096, {Item("a", 1, 0), Item("b", 2, 0)}, 10);
    EXPECT_THROW(obb.LoadObb(dir / "cut.obb"), Engine::EndOfStreamError);
    obb.Reset();
}

TEST(ShellHeaderTest, RoundTripAndLimits) {
    AssetBundleShellHeader h;
    // 187 characters is the longest name that fits; one more makes Encode throw instead of
    // shortening it.
    h.mAssetBundleName = std::string(187, 'n');
    h.mSHAHash.fill(0xAB);
    h.mAssetBundleContextSize = 123456;
    const auto raw = h.Encode();
    const auto back = AssetBundleShellHeader::Decode(raw.data(), raw.size());
    EXPECT_EQ(back.mAssetBundleName, h.mAssetBundleName);
    EXPECT_EQ(back.mSHAHash, h.mSHAHash);
    EXPECT_EQ(back.mAssetBundleContextSize, 123456u);
    h.mAssetBundleName = std::string(188, 'n');
    EXPECT_THROW(h.Encode(), Engine::ArgumentError);
    // The buffer is whole, but Decode goes by the length it is told, and 255 bytes are too few.
    EXPECT_THROW(AssetBundleShellHeader::Decode(raw.data(), 255), Engine::EndOfStreamError);
}

// Gives each test its own writable folder and an empty container index, and puts the default
// platform settings back afterwards.
class AssetSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::PlatformSettings s;
        s.writableDataFolder = dir.Path().string();
        Engine::Platform::Configure(s);
        ObbManager::GetInstance().Reset();
    }
    void TearDown() override { Engine::Platform::Configure({}); }
    // A bundle file reduced to its header. That suffices for the sums, which take the digest
    // stored there instead of hashing contents.
    static std::vector<uint8_t> Shell(const std::string& name, uint8_t fill) {
        AssetBundleShellHeader h;
        h.mAssetBundleName = name;
        h.mSHAHash.fill(fill);
        auto raw = h.Encode();
        return std::vector<uint8_t>(raw.begin(), raw.end());
    }
    TempDir dir;
};

TEST_F(AssetSyncTest, DisabledAfterInit) {
    auto& sync = AssetSyncManager::GetInstance();
    sync.Init();
    EXPECT_EQ(sync.updateTargetDir, dir.Path().string() + "/velmora/");
    EXPECT_EQ(sync.checkDataFile, dir.Path().string() + "/velmora/AssetSum");
    // While disabled, the manager reports nothing to update, even for a foreign sum or a full
    // 160-byte entry.
    EXPECT_FALSE(sync.checkNeedUpdate("00ff"));
    EXPECT_TRUE(sync.getNeedUpdateFiles(std::vector<uint8_t>(160, 0)).empty());
}

TEST_F(AssetSyncTest, SumsPackageAndUpdateFolderLaterSourcesWin) {
    // Package: ui (digest 1) and map (2); update folder: ui again (3).
    const std::string script = R"(
import sys, zipfile
ui, mp = open(sys.argv[2], 'rb').read(), open(sys.argv[3], 'rb').read()
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('assets/ui.abws', ui)
    z.writestr('assets/map.abws', mp)
)";
    VelmoraTest::WriteBytes(dir / "ui.h", Shell("ui", 1));
    VelmoraTest::WriteBytes(dir / "map.h", Shell("map", 2));
    ASSERT_EQ(VelmoraTest::RunPython(dir, script, VelmoraTest::Quoted(dir / "app.apk") + " " + VelmoraTest::Quoted(dir / "ui.h") + " " + VelmoraTest::Quoted(dir / "map.h")), 0);
    AndroidAssetHelper::Initialize(dir / "app.apk");
    VelmoraTest::WriteBytes(dir / "velmora/ui.abws", Shell("ui", 3));

    auto& sync = AssetSyncManager::GetInstance();
    sync.Init();
    // Init leaves the manager disabled, so it has to be switched on after each Init.
    sync.isDisabled = false;
    sync.DoResumCheckHash();
    // Two entries and not three: the ui in the update folder replaces the packaged one, digest 3
    // over digest 1.
    ASSERT_EQ(sync.mAssetContextSumHash.size(), 2u);
    EXPECT_EQ(sync.mAssetContextSumHash[0].first, "map");
    EXPECT_EQ(sync.mAssetContextSumHash[1].first, "ui");
    EXPECT_EQ(sync.mAssetContextSumHash[1].second[0], 3);
    // A copy, because the second round below works on the same singleton and a reference would be
    // compared with itself.
    const auto sum = *sync.mAssetSumHash;

    AssetSyncManager& again = sync;
    again.Init();
    again.isDisabled = false;
    again.LoadCheckHash();
    EXPECT_EQ(*again.mAssetSumHash, sum);
    EXPECT_FALSE(again.checkNeedUpdate(std::vector<uint8_t>(sum.begin(), sum.end())));
    EXPECT_TRUE(again.checkNeedUpdate("00ff"));

    // The server's list: ui unchanged, map changed, a new bundle, and a hostile name.
    AssetSumFile online;
    online.entries = {{"ui", again.mAssetContextSumHash[1].second}, {"map", {}}, {"ui/common", {}}, {"../evil", {}}};
    const auto encoded = online.Encode();
    // The comparison takes bare entries, so the 128 bytes before them are dropped, leaving 4 * 160
    // = 640.
    const std::vector<uint8_t> entries(encoded.begin() + 128, encoded.end());
    const auto updates = again.getNeedUpdateFiles(entries);
    // Of four entries, ui has an equal digest and "../evil" is left out because of its name. The
    // map entry differs, and ui/common is unknown locally, which counts as changed.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].FileName, "map.abws");
    EXPECT_EQ(updates[0].UpdateDstFileInfo, dir.Path().string() + "/velmora/UpdateTemp/map.abws");
    EXPECT_EQ(updates[1].ContextName, "ui/common");
    // 100 bytes are not a whole number of 160-byte entries.
    EXPECT_THROW(again.getNeedUpdateFiles(std::vector<uint8_t>(100, 0)), Engine::FormatError);

    // The new data goes to UpdateTemp first; DoUpdate then moves it into the update folder and
    // removes the temporary one. Only map is written here, so an update without data for ui/common
    // still goes through.
    updates[0].WriteUpdateData(Shell("map", 9));
    again.DoUpdate();
    EXPECT_FALSE(std::filesystem::exists(again.updateTempDir));
    EXPECT_EQ(AssetBundleShellHeader::ReadFromFile(dir / "velmora/map.abws").mSHAHash[0], 9);
}

TEST(AssetSumFileTest, DecodeRejectsShortFiles) {
    AssetSumFile file;
    file.entries = {{"a", {}}, {"b", {}}};
    auto bytes = file.Encode();
    EXPECT_EQ(bytes.size(), 128u + 2 * 160);
    EXPECT_EQ(AssetSumFile::Decode(bytes).entries[1].ContextName, "b");
    // At 447 of 448 bytes the whole file is refused, although the first entry is complete.
    bytes.resize(bytes.size() - 1);
    EXPECT_THROW(AssetSumFile::Decode(bytes), Engine::FormatError);
    EXPECT_THROW(AssetSumFile::Decode(std::vector<uint8_t>(10)), Engine::FormatError);
    EXPECT_EQ(HexToBytes("00ff"), (std::vector<uint8_t>{0x00, 0xFF}));
    EXPECT_THROW(HexToBytes("0g"), Engine::FormatError);
}

}  // namespace
