// The updater against nginx serving a velmora-patch tree, as patches are hosted at scale: a
// static tree behind an ordinary web server, with keep-alive, range requests and gzip.
#include <set>

#include "framework/hotfix/update_phase.h"
#include "tests/framework/hotfix/updater_fixture.h"
#include "tests/support/nginx_server.h"

namespace HotfixTest {
namespace {

// Publishes two builds into the fixture's tree and points the updater at nginx, whose log then
// shows how each request was made.
class NginxUpdateTest : public UpdaterTest {
protected:
    void SetUp() override {
        // The skip returns before UpdaterTest::SetUp, so no server starts; TearDown still runs,
        // with logToken at 0.
        if (VelmoraTest::NginxServer::Binary().empty())
            GTEST_SKIP() << "nginx is not installed (Debian package nginx; scripts/setup.sh installs it)";
        UpdaterTest::SetUp();
        // 300000 repeatable bytes: the unsigned product wraps modulo 2^32 and the cast keeps bits
        // 13 to 20, so i = 0 gives 0 and i = 1 gives 187.
        for (int i = 0; i < 300000; ++i) sound.push_back(static_cast<char>((i * 2654435761u) >> 13));
        VelmoraTest::WriteFile((dir.Path() / "v1/config.abws").string(), "config v1");
        VelmoraTest::WriteFile((dir.Path() / "v1/sound.abws").string(), "sound v1");
        VelmoraTest::WriteFile((dir.Path() / "v1/ui.abws").string(), "ui");
        // The copy leaves ui.abws identical in both builds, so only config.abws and sound.abws
        // differ.
        fs::copy(dir.Path() / "v1", dir.Path() / "v2", fs::copy_options::recursive);
        VelmoraTest::WriteFile((dir.Path() / "v2/config.abws").string(), "config v2");
        VelmoraTest::WriteFile((dir.Path() / "v2/sound.abws").string(), sound);
        ASSERT_EQ(PublishBuild("v1", kInstalled), 0);
        ASSERT_EQ(PublishBuild("v2", "220501.0900"), 0);
        nginx = std::make_unique<VelmoraTest::NginxServer>(server->Root());
        // Replaces the root that UpdaterTest::SetUp configured; both servers have the same tree,
        // but the updater now asks nginx.
        ConfigureHotfix(nginx->BaseUrl());
    }

    std::vector<VelmoraTest::NginxServer::LogLine> LinesFor(const std::string& suffix) const {
        std::vector<VelmoraTest::NginxServer::LogLine> out;
        for (auto& line : nginx->Log())
            if (line.uri.ends_with(suffix)) out.push_back(line);
        return out;
    }

    std::string sound;
    std::unique_ptr<VelmoraTest::NginxServer> nginx;
};

TEST_F(NginxUpdateTest, InstallsAnUpdateOverKeptAliveGzippedConnections) {
    auto result = RunUpdatePhase({.acceptResUpdate = true});
    ASSERT_EQ(result.outcome, UpdatePhaseOutcome::Installed) << result.detail;
    EXPECT_EQ(result.resVersion, "220501.0900");
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/config.abws"), "config v2");
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/sound.abws"), sound);
    EXPECT_FALSE(fs::exists(Data() / "velmora/ui.abws"));

    const auto log = nginx->Log();
    std::set<std::string> connections;
    for (const auto& line : log) {
        EXPECT_EQ(line.status, "200") << line.uri;
        connections.insert(line.connection);
    }
    EXPECT_EQ(log.size(), 4u);  // the version list, the file list, two files
    // Four requests over at most three connections mean that at least one connection was reused.
    EXPECT_LT(connections.size(), log.size());
    ASSERT_EQ(LinesFor("/VersionList.json").size(), 1u);
    EXPECT_EQ(LinesFor("/VersionList.json")[0].encoding, "gzip");
    EXPECT_EQ(LinesFor("/VersionFile.json")[0].encoding, "gzip");
}

TEST_F(NginxUpdateTest, ResumesAStagedFileWithARangeRequest) {
    // A true prefix of the published file, left where downloads are staged, so the remaining
    // 200000 bytes complete it.
    VelmoraTest::WriteFile((Temp() / "sound.abws").string(), sound.substr(0, 100000));
    auto result = RunUpdatePhase({.acceptResUpdate = true});
    ASSERT_EQ(result.outcome, UpdatePhaseOutcome::Installed) << result.detail;
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/sound.abws"), sound);
    const auto lines = LinesFor("/sound.abws");
    // One request only: starting again from byte 0 after a failed resume would add a second line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].status, "206");
    // Bytes 0 to 99999 are on disk, so the open-ended range starts at 100000.
    EXPECT_EQ(lines[0].range, "bytes=100000-");
    EXPECT_TRUE(Logged(Engine::LogType::Log, "HotFix::Resumed file: sound.abws from byte 100000"));
}

}  // namespace
}  // namespace HotfixTest
