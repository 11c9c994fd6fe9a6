// The whole loop in one process: version 1 is the packaged build and the first publication,
// version 2 is published with velmora-patch, a real server serves the tree, the client updates,
// and after a restart it runs on the new resources with nothing left to fetch.
#include "framework/hotfix/update_phase.h"

#include "framework/assets/path_util.h"
#include "tests/framework/hotfix/updater_fixture.h"

namespace HotfixTest {
namespace {

// Both builds hold three files, and v2 starts as a copy of v1, so ui.abws stays the same and an
// update consists of two files.
class UpdatePhaseTest : public UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        VelmoraTest::WriteFile((dir.Path() / "v1/config.abws").string(), "config v1");
        VelmoraTest::WriteFile((dir.Path() / "v1/lua_velmora.abws").string(), "lua v1");
        VelmoraTest::WriteFile((dir.Path() / "v1/ui.abws").string(), "ui");
        fs::copy(dir.Path() / "v1", dir.Path() / "v2", fs::copy_options::recursive);
        VelmoraTest::WriteFile((dir.Path() / "v2/config.abws").string(), "config v2");
        VelmoraTest::WriteFile((dir.Path() / "v2/lua_velmora.abws").string(), "lua v2");
        // v1 takes the packaged version number, so the client starts level with it and only v2 is
        // newer.
        ASSERT_EQ(PublishBuild("v1", kInstalled), 0);
        ASSERT_EQ(PublishBuild("v2", "220501.0900"), 0);
    }
};

TEST_F(UpdatePhaseTest, AcceptedUpdateIsInstalledAndUsedAfterARestart) {
    auto result = RunUpdatePhase({.acceptResUpdate = true});
    ASSERT_EQ(result.outcome, UpdatePhaseOutcome::Installed) << result.detail;
    EXPECT_EQ(result.resVersion, "220501.0900");
    // File names are appended directly below, which relies on this path ending in a separator.
    const auto updateFolder = GameFramework::AssetSystem::PathUtil::SaveDataPath();
    EXPECT_EQ(VelmoraTest::ReadFile(updateFolder + "config.abws"), "config v2");
    EXPECT_EQ(VelmoraTest::ReadFile(updateFolder + "lua_velmora.abws"), "lua v2");
    EXPECT_FALSE(fs::exists(updateFolder + "ui.abws"));  // unchanged: the packaged one serves

    // Stands in for the restart: the runtime is reset while the data folder on disk stays, so the
    // second run must learn the installed version from there.
    Engine::Runtime::Reset();
    server->ClearRequestLog();
    auto again = RunUpdatePhase({.acceptResUpdate = true});
    EXPECT_EQ(again.outcome, UpdatePhaseOutcome::NoUpdate) << again.detail;
    EXPECT_EQ(again.resVersion, "220501.0900");
    // A single request is enough to find nothing newer; no file list or bundle is fetched.
    EXPECT_EQ(server->RequestedPaths().size(), 1u);
}

TEST_F(UpdatePhaseTest, DeclinedOrFailedUpdatesLetTheGameGoOn) {
    auto declined = RunUpdatePhase({.acceptResUpdate = false});
    EXPECT_EQ(declined.outcome, UpdatePhaseOutcome::Declined);
    // The detail is the download size in bytes: 9 for "config v2" plus 6 for "lua v2", 15 in all,
    // with the unchanged ui.abws left out.
    EXPECT_EQ(declined.detail, std::to_string(9 + 6));
    EXPECT_EQ(declined.resVersion, kInstalled);
    EXPECT_FALSE(fs::exists(Data() / "velmora"));

    // Only config.abws is made to fail; one failure out of two files is enough to keep the whole
    // update from being installed.
    server->SetFaults(R"({"/zorvakin/patch/test-2/Android/1.0.0/220501.0900/config.abws": {"kind": "status", "code": 500}})");
    auto failed = RunUpdatePhase({.acceptResUpdate = true});
    EXPECT_EQ(failed.outcome, UpdatePhaseOutcome::Failed);
    EXPECT_EQ(failed.detail, "HotFix::Update not installed: 1 of 2 files failed to download or verify");
    EXPECT_EQ(failed.resVersion, kInstalled);

    // Comes last because nothing in this test starts the server again.
    server->Stop();
    auto offline = RunUpdatePhase({.acceptResUpdate = true});
    EXPECT_EQ(offline.outcome, UpdatePhaseOutcome::Failed);
}

}  // namespace
}  // namespace HotfixTest
