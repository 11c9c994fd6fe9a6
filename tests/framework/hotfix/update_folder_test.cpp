// What the updater keeps on disk: the update folder is shared with the saves, so only what the
// updater installed may ever be removed; links are never followed; a damaged bundle is dropped and
// fetched again; the packaged resources win over an older patch at every start.
#include "framework/hotfix/installed_update.h"

#include <nlohmann/json.hpp>

#include "tests/framework/hotfix/updater_fixture.h"

namespace HotfixTest {
namespace {

using E = UpdateEvent;
constexpr const char* kNew = "220501.0900";

class UpdateFolderTest : public UpdaterTest {
protected:
    fs::path Update() const { return Data() / "velmora"; }
    fs::path SavePath() const { return Update() / "default/GameSave.txt"; }

    std::vector<PatchFile> Bundles(const std::string& tag) const {
        return {{"config.abws", BundleFile("config", "config " + tag), kNew},
                {"lua/main.abws", BundleFile("lua/main", "lua " + tag), kNew},
                {"ui.abws", BundleFile("ui", "ui " + tag), kNew}};
    }

    void Install(const std::string& tag = "v2") {
        Publish("1.0.0", {kInstalled, kNew}, Bundles(tag));
        events.clear();
        CheckAndDownload(MakeUpdater());
        ASSERT_EQ(Kinds().back(), E::DownloadComplete) << ErrorsText();
    }

    void SetPackagedVersion(const std::string& version) {
        VelmoraTest::WriteFile((dir.Path() / "assets/ResVersion.json").string(), AssetUpdaterConfig::FormatResVersionRecord(version));
    }

    // Runs a check; with accept, downloads what it offers.
    std::vector<E> Check(bool accept) {
        events.clear();
        auto* updater = MakeUpdater();
        updater->CheckVersionFile();
        EXPECT_TRUE(RunUntilEvent({E::NoUpdate, E::Error, E::NewResVersion, E::NewAppVersion}));
        if (accept && Kinds().back() == E::NewResVersion) {
            const auto from = events.size();
            updater->UpdateResFiles();
            EXPECT_TRUE(RunUntil([&] { return HasEvent(E::DownloadComplete, from) || HasFinalError(from); }));
        }
        return Kinds();
    }
};

// The saves live in the update folder: clearing it used to delete them on a first update, a
// declined one, a store upgrade and an unreadable record.
TEST_F(UpdateFolderTest, SavesAndOtherDataSurviveEveryClear) {
    struct Case {
        std::string label;
        std::function<void()> action;
        bool bundlesInstalled;
    } cases[] = {
        {"first update", [&] { Install(); }, true},
        {"declined update", [&] { Publish("1.0.0", {kInstalled, kNew}, Bundles("v2")); EXPECT_EQ(Check(false).back(), E::NewResVersion); }, false},
        {"store upgrade",
         [&] {
             Install();
             SetPackagedVersion("220601.0000");
             Check(false);
         },
         false},
        {"store upgrade to another application version",
         [&] {
             Install();
             auto platform = Engine::Platform::Settings();
             platform.version = "1.1.0";
             Engine::Platform::Configure(platform);
             Check(false);
             platform.version = "1.0.0";
             Engine::Platform::Configure(platform);
         },
         false},
        {"unreadable version record",
         [&] {
             Install();
             VelmoraTest::WriteFile((Data() / "ResVersion.json").string(), "{\"version\": 2205");
             Check(false);
         },
         false},
        {"unreadable install record",
         [&] {
             Install();
             VelmoraTest::WriteFile(InstallRecordPath().string(), "[]");
             Check(false);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Data());
        SetPackagedVersion(kInstalled);
        VelmoraTest::WriteFile(SavePath().string(), R"({"_hashmap":{"gold":7}})");
        VelmoraTest::WriteFile((Update() / "player2/map.json").string(), "map");
        VelmoraTest::WriteFile((Update() / "AssetSum").string(), "sums");
        c.action();
        EXPECT_EQ(VelmoraTest::ReadFile(SavePath()), R"({"_hashmap":{"gold":7}})");
        EXPECT_EQ(VelmoraTest::ReadFile(Update() / "player2/map.json"), "map");
        EXPECT_EQ(VelmoraTest::ReadFile(Update() / "AssetSum"), "sums");
        EXPECT_EQ(fs::exists(Update() / "config.abws"), c.bundlesInstalled);
        EXPECT_EQ(fs::exists(Update() / "lua/main.abws"), c.bundlesInstalled);
        EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), c.bundlesInstalled ? kNew : AssetUpdaterConfig::ReadVersionData((dir.Path() / "assets/ResVersion.json").string()));
    }
}

// A newer package run without a patch server used to run the older patch's scripts: the check at
// start-up clears the patch before any bundle is opened.
TEST_F(UpdateFolderTest, ANewerPackageWinsAtStartWithoutAnyCheck) {
    Install();
    SetPackagedVersion("220601.0000");
    ReconcileInstalledUpdate(IsIntactBundle);
    EXPECT_FALSE(fs::exists(Update() / "config.abws"));
    EXPECT_FALSE(fs::exists(Update() / "lua"));
    EXPECT_FALSE(fs::exists(InstallRecordPath()));
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), "220601.0000");

    // An older package keeps the newer patch.
    fs::remove_all(Data());
    SetPackagedVersion(kInstalled);
    Install();
    ReconcileInstalledUpdate(IsIntactBundle);
    EXPECT_TRUE(IsIntactBundle(Update() / "config.abws"));
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), kNew);
}

// A damaged installed bundle used to fail every later start: it is dropped (the packaged copy
// serves), and the next check fetches just that file again, for the same version.
TEST_F(UpdateFolderTest, ADamagedBundleIsDroppedAndFetchedAgain) {
    Install();
    auto bytes = VelmoraTest::ReadFile(Update() / "lua/main.abws");
    bytes[bytes.size() - 1] ^= 0x20;
    VelmoraTest::WriteFile((Update() / "lua/main.abws").string(), bytes);
    fs::remove(Update() / "ui.abws");  // gone altogether

    logs.clear();
    ReconcileInstalledUpdate(IsIntactBundle);
    EXPECT_FALSE(fs::exists(Update() / "lua/main.abws"));
    EXPECT_TRUE(IsIntactBundle(Update() / "config.abws"));
    EXPECT_TRUE(Logged(Engine::LogType::Error,
                       "HotFix::Damaged update file dropped, the packaged copy serves until it is fetched again: lua/main.abws"));
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), kNew);
    auto record = ReadInstallRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->refetch, (std::vector<std::string>{"lua/main.abws", "ui.abws"}));

    server->ClearRequestLog();
    ASSERT_EQ(Check(true), (std::vector<E>{E::NewResVersion, E::DownloadProgress, E::DownloadProgress, E::DownloadProgress,
                                           E::DownloadComplete}))
        << ErrorsText();
    EXPECT_EQ(std::get<int32_t>(events[0].payload), static_cast<int32_t>(BundleFile("lua/main", "lua v2").size() + BundleFile("ui", "ui v2").size()));
    EXPECT_TRUE(IsIntactBundle(Update() / "lua/main.abws"));
    EXPECT_TRUE(IsIntactBundle(Update() / "ui.abws"));
    record = ReadInstallRecord();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->refetch.empty());
    EXPECT_EQ(record->fileList.size(), 3u);
    EXPECT_EQ(Check(true), std::vector<E>{E::NoUpdate});
}

// A newer version that no longer lists a file removes the installed copy (the packaged one serves
// again); files of the version that did not change stay.
TEST_F(UpdateFolderTest, ANewerVersionRemovesWhatItNoLongerHas) {
    Install();
    auto files = Bundles("v2");
    files.pop_back();  // ui.abws is gone in the next version
    files[0] = {"config.abws", BundleFile("config", "config v3"), "220601.0000"};
    Publish("1.0.0", {kInstalled, kNew, "220601.0000"}, files);
    EXPECT_EQ(Check(true).back(), E::DownloadComplete) << ErrorsText();
    EXPECT_EQ(VelmoraTest::ReadFile(Update() / "config.abws"), BundleFile("config", "config v3"));
    EXPECT_EQ(VelmoraTest::ReadFile(Update() / "lua/main.abws"), BundleFile("lua/main", "lua v2"));
    EXPECT_FALSE(fs::exists(Update() / "ui.abws"));
    EXPECT_EQ(ReadInstallRecord()->fileList.size(), 2u);
}

// A failed move used to leave a mix of versions. A file that cannot be put in place (the game's
// own data in the way) refuses the update before the switch: the old version runs on, whole.
TEST_F(UpdateFolderTest, AnUpdateThatCannotBePutInPlaceKeepsTheOldVersion) {
    Install();
    VelmoraTest::WriteFile((Update() / "sub").string(), "the game's own file");
    fs::create_directories(Update() / "ui2.abws/inside");
    for (const std::string name : {"sub/new.abws", "ui2.abws"}) {
        SCOPED_TRACE(name);
        auto files = Bundles("v3");
        for (auto& f : files) f.version = "220601.0000";
        files.push_back({name, BundleFile(name, "new"), "220601.0000"});
        Publish("1.0.0", {kInstalled, kNew, "220601.0000"}, files);
        EXPECT_EQ(Check(true).back(), E::Error);
        EXPECT_EQ(std::get<std::string>(events.back().payload).find("HotFix::Update not installed: "), 0u) << ErrorsText();
        EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), kNew);
        for (const auto& f : Bundles("v2")) EXPECT_EQ(VelmoraTest::ReadFile(Update() / f.name), f.content) << f.name;
        EXPECT_EQ(VelmoraTest::ReadFile(Update() / "sub"), "the game's own file");
        EXPECT_TRUE(fs::is_directory(Update() / "ui2.abws/inside"));
        EXPECT_FALSE(fs::exists(InstallStagingFolder()));
        EXPECT_FALSE(fs::exists(InstallJournalPath()));
    }
}

// A published file at a save's path used to replace the player's save (and a later clear then
// deleted it). What is there and not the updater's own is refused; its own files still update.
TEST_F(UpdateFolderTest, AnUpdateNeverReplacesTheGamesOwnFiles) {
    Install();
    VelmoraTest::WriteFile(SavePath().string(), R"({"_hashmap":{"gold":7}})");
    auto files = Bundles("v3");
    for (auto& f : files) f.version = "220601.0000";
    files.push_back({"default/GameSave.txt", R"({"_hashmap":{"gold":9999}})", "220601.0000"});
    Publish("1.0.0", {kInstalled, kNew, "220601.0000"}, files);
    EXPECT_EQ(Check(true).back(), E::Error);
    EXPECT_NE(std::get<std::string>(events.back().payload).find("did not install"), std::string::npos) << ErrorsText();
    EXPECT_EQ(VelmoraTest::ReadFile(SavePath()), R"({"_hashmap":{"gold":7}})");
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), kNew);
    for (const auto& f : Bundles("v2")) EXPECT_EQ(VelmoraTest::ReadFile(Update() / f.name), f.content) << f.name;

    // A file of the updater's own, not a bundle, is replaced by the next version as before.
    fs::remove(SavePath());
    files.back() = {"notes.txt", "notes v3", "220601.0000"};
    Publish("1.0.0", {kInstalled, kNew, "220601.0000"}, files);
    ASSERT_EQ(Check(true).back(), E::DownloadComplete) << ErrorsText();
    for (auto& f : files) f.version = "220602.0000";
    files.back().content = "notes v4";
    Publish("1.0.0", {kInstalled, kNew, "220601.0000", "220602.0000"}, files);
    ASSERT_EQ(Check(true).back(), E::DownloadComplete) << ErrorsText();
    EXPECT_EQ(VelmoraTest::ReadFile(Update() / "notes.txt"), "notes v4");
}

// An update that once put a file at a save's path, before the game had saved there, used to keep
// it as its own: the game's later save was replaced by the next update and deleted by a store
// upgrade's clear. A file the game wrote over is the game's from then on.
TEST_F(UpdateFolderTest, AFileTheGameWroteOverIsTheGamesFromThenOn) {
    auto files = Bundles("v2");
    files.push_back({"default/GameSave.txt", R"({"_hashmap":{"gold":9999}})", kNew});
    Publish("1.0.0", {kInstalled, kNew}, files);
    ASSERT_EQ(Check(true).back(), E::DownloadComplete) << ErrorsText();
    const std::string save = R"({"_hashmap":{"gold":7}})";
    VelmoraTest::WriteFile(SavePath().string(), save);

    for (auto& f : files) f.version = "220601.0000";
    files.back().content = R"({"_hashmap":{"gold":1}})";
    Publish("1.0.0", {kInstalled, kNew, "220601.0000"}, files);
    EXPECT_EQ(Check(true).back(), E::Error);
    EXPECT_NE(ErrorsText().find("the update would replace a file it did not install (the game's data?): default/GameSave.txt"),
              std::string::npos) << ErrorsText();
    EXPECT_TRUE(Logged(Engine::LogType::Warning,
                       "HotFix::An installed file was written by the game since; it is left alone as the game's data: default/GameSave.txt"));
    EXPECT_EQ(VelmoraTest::ReadFile(SavePath()), save);

    // A version that lists it unchanged installs, and its record no longer claims the file.
    files.back() = {"default/GameSave.txt", R"({"_hashmap":{"gold":9999}})", kNew};
    Publish("1.0.0", {kInstalled, kNew, "220601.0000"}, files);
    ASSERT_EQ(Check(true).back(), E::DownloadComplete) << ErrorsText();
    const auto record = ReadInstallRecord();
    ASSERT_TRUE(record);
    for (const auto& f : record->fileList) EXPECT_NE(f.name, "default/GameSave.txt");
    EXPECT_EQ(VelmoraTest::ReadFile(SavePath()), save);

    SetPackagedVersion("220701.0000");
    ReconcileInstalledUpdate(IsIntactBundle);
    EXPECT_FALSE(fs::exists(Update() / "config.abws"));
    EXPECT_EQ(VelmoraTest::ReadFile(SavePath()), save);
}

// A symlinked update folder used to make the updater empty the folder it points to.
TEST_F(UpdateFolderTest, LinksAreNeverFollowedWhenClearingOrInstalling) {
    const auto elsewhere = dir.Path() / "elsewhere";
    VelmoraTest::WriteFile((elsewhere / "config.abws").string(), "not ours");
    VelmoraTest::WriteFile((elsewhere / "default/GameSave.txt").string(), "not ours either");

    // The whole update folder is a link, with records that ask for a clear.
    fs::create_directories(Data());
    fs::create_directory_symlink(elsewhere, Update());
    VelmoraTest::WriteFile((Data() / "ResVersion.json").string(), "garbage");
    Publish("1.0.0", {kInstalled, kNew}, Bundles("v2"));
    EXPECT_EQ(Check(true).back(), E::Error);
    EXPECT_NE(std::get<std::string>(events.back().payload).find("HotFix::Update not installed: "), std::string::npos);
    EXPECT_EQ(VelmoraTest::ReadFile(elsewhere / "config.abws"), "not ours");
    EXPECT_EQ(VelmoraTest::ReadFile(elsewhere / "default/GameSave.txt"), "not ours either");
    EXPECT_FALSE(fs::exists(elsewhere / "lua"));
    EXPECT_TRUE(fs::is_symlink(Update()));

    // A linked folder inside it, named by the record.
    fs::remove(Update());
    Install();
    fs::remove_all(Update() / "lua");
    fs::create_directory_symlink(elsewhere, Update() / "lua");
    VelmoraTest::WriteFile((elsewhere / "main.abws").string(), "not ours");
    SetPackagedVersion("220601.0000");
    ReconcileInstalledUpdate(IsIntactBundle);
    EXPECT_EQ(VelmoraTest::ReadFile(elsewhere / "main.abws"), "not ours");
    EXPECT_FALSE(fs::exists(Update() / "config.abws"));

    // The helpers of the build tools do not empty a linked folder either.
    fs::create_directory_symlink(elsewhere, dir.Path() / "link");
    AssetUtilities::DeleteDirectory(dir.Path() / "link");
    AssetUtilities::EmptyDirectory(Update() / "lua");
    EXPECT_FALSE(fs::exists(dir.Path() / "link"));
    EXPECT_EQ(VelmoraTest::ReadFile(elsewhere / "config.abws"), "not ours");
}

}  // namespace
}  // namespace HotfixTest
