// The update scene in the runner's frame loop, against a real patch server, frame by frame on the
// simulated clock (--fixed-step 0.02, --log-frames): the sample's resource version 2 offered, the
// prompt answered by a press and release on its button through the input system, the bar
// mid-download, and "Main" 2 s after each outcome (3 s + 2 s after an installed update).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tests/support/http_test_server.h"
#include "tests/support/run_process.h"
#include "tests/support/startup_scripts.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using VelmoraTest::RunResult;

constexpr int kFramesPerSecond = 50;  // --fixed-step 0.02
constexpr int kAnswerFrames = 25;     // the runner answers a prompt that has shown for 0.5 s

class UpdateSceneTest : public ::testing::Test {
protected:
    static inline fs::path dir;
    static inline std::unique_ptr<VelmoraTest::HttpTestServer> server;
    static inline std::string v1, v2;
    static inline bool ready = false;

    // The sample game packed as shipped (v1, with its package) and with game/patches/v2 laid over
    // it, both published with velmora-patch on a patch server process.
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("velmora-update-scene-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path game = fs::path(VELMORA_SOURCE_DIR) / "game";
        const fs::path v2Source = dir / "src-v2";
        fs::copy(game, v2Source, fs::copy_options::recursive);
        fs::remove_all(v2Source / "patches");
        fs::copy(game / "patches/v2", v2Source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Tool("velmora-pack build -q " + game.string() + " -o " + (dir / "v1").string() + " --package sample.apk");
        Tool("velmora-pack build -q " + v2Source.string() + " -o " + (dir / "v2").string());
        v1 = ResVersion(game / "pack.json");
        v2 = ResVersion(game / "patches/v2/pack.json");
        const fs::path tree = dir / "www/zorvakin/patch/test-2";
        for (const auto& [build, version] : {std::pair{dir / "v1/GameRes", v1}, std::pair{dir / "v2/GameRes", v2}})
            Tool("velmora-patch --quiet --tree " + tree.string() + " --resources " + build.string() + " --res-version " + version +
                 " --app-version 1.0.0 >/dev/null");
        server = std::make_unique<VelmoraTest::HttpTestServer>(dir / "www");
        ready = true;
    }
    // A suite whose set-up failed fails each test (instead of skipping them).
    void SetUp() override { ASSERT_TRUE(ready) << "the sample game was not packed and published"; }
    static void TearDownTestSuite() {
        server.reset();
        fs::remove_all(dir);
    }

    static void Tool(const std::string& command) {
        const std::string cmd = std::string(VELMORA_BIN_DIR) + "/" + command;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    static std::string ResVersion(const fs::path& packJson) {
        const std::string text = VelmoraTest::ReadFile(packJson);
        const auto start = text.find(": \"") + 3;
        return text.substr(start, text.find('"', start) - start);
    }

    // The sample package against `patchRoot`, bounded in frames (the play-through needs input it
    // does not get here: the frame limit ends the run once the game has started).
    static RunResult Run(const std::string& name, const std::string& patchRoot, const std::string& more = "") {
        fs::remove_all(dir / name);
        const std::string cmd = "timeout -k 5 120 " + std::string(VELMORA_BIN_DIR) + "/velmora run " + (dir / "v1/sample.apk").string() +
                                " --fixed-step 0.02 --log-frames --frames 700 --writable " + (dir / name / "writable").string() +
                                " --patch-root " + patchRoot + " " + more;
        return VelmoraTest::RunToLog(cmd, dir / (name + ".log"));
    }

    // The frame of the first log line that holds `text`; -1 when none does.
    static int FrameOf(const std::string& output, const std::string& text) {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.find(text) != std::string::npos && line.rfind("[frame ", 0) == 0) return std::stoi(line.substr(7));
        return -1;
    }
};

struct Rgb {
    int r, g, b;
};

// A pixel of a PNG, (x, y) from the top left.
Rgb PixelAt(const fs::path& png, int x, int y) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    if (!data || x >= w || y >= h) {
        stbi_image_free(data);
        ADD_FAILURE() << "cannot read " << png << " at " << x << ", " << y;
        return {-1, -1, -1};
    }
    const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
    Rgb rgb{p[0], p[1], p[2]};
    stbi_image_free(data);
    return rgb;
}

TEST_F(UpdateSceneTest, AcceptedUpdateIsConfirmedOnThePromptDownloadedAndMainLoadsFiveSecondsLater) {
    const fs::path shots = dir / "accept-shots";
    RunResult run = Run("accept", server->BaseUrl(), "--accept-update --update-screenshots --screenshot-dir " + shots.string());
    ASSERT_EQ(run.status, 0) << run.output;
    const int offered = FrameOf(run.output, "Hotfix: new res size ");
    ASSERT_GT(offered, 0) << run.output;
    EXPECT_EQ(FrameOf(run.output, "HotFix::Resource update of"), offered + kAnswerFrames);
    EXPECT_THAT(run.output, HasSubstr("bytes accepted"));
    // The press lands in the next frame and its release in the one after: that is the click.
    EXPECT_EQ(FrameOf(run.output, "Update res size: 2"), offered + kAnswerFrames + 2) << run.output;
    const int complete = FrameOf(run.output, "Hotfix: donload complete.");
    ASSERT_GT(complete, offered);
    EXPECT_EQ(FrameOf(run.output, "Update completed..."), complete + 3 * kFramesPerSecond);
    EXPECT_EQ(FrameOf(run.output, "velmora: update phase ended: Installed; resource version " + v2), complete + 5 * kFramesPerSecond);
    EXPECT_GT(FrameOf(run.output, "Story v2 (patched)"), complete + 5 * kFramesPerSecond);
    EXPECT_THAT(run.output, Not(HasSubstr("[error]")));
    EXPECT_THAT(run.output, Not(HasSubstr("Json parse error")));  // a first start has no record yet: nothing to report

    // The prompt, and a frame mid-download: the bar (x 190..1090 at y 637) filled to its middle.
    EXPECT_TRUE(fs::exists(shots / "update_prompt.png"));
    ASSERT_TRUE(fs::exists(shots / "update_progress.png"));
    const Rgb filled = PixelAt(shots / "update_progress.png", 400, 637), empty = PixelAt(shots / "update_progress.png", 900, 637);
    EXPECT_TRUE(filled.r > 200 && filled.g > 160 && filled.b < 140) << filled.r << " " << filled.g << " " << filled.b;
    EXPECT_TRUE(empty.r < 80 && empty.g < 80) << empty.r << " " << empty.g << " " << empty.b;
}

TEST_F(UpdateSceneTest, WithoutAcceptCancelIsPressedAndMainLoadsTwoSecondsLaterWithoutDownloading) {
    RunResult run = Run("decline", server->BaseUrl());
    ASSERT_EQ(run.status, 0) << run.output;
    const int offered = FrameOf(run.output, "Hotfix: new res size ");
    ASSERT_GT(offered, 0) << run.output;
    EXPECT_EQ(FrameOf(run.output, "HotFix::Resource update of"), offered + kAnswerFrames);
    EXPECT_THAT(run.output, HasSubstr("bytes declined"));
    const int cancelled = FrameOf(run.output, "Update completed...");
    EXPECT_EQ(cancelled, offered + kAnswerFrames + 2);
    EXPECT_EQ(FrameOf(run.output, "velmora: update phase ended: Declined"), cancelled + 2 * kFramesPerSecond);
    EXPECT_THAT(run.output, Not(HasSubstr("HotFix::Download file")));
    EXPECT_THAT(run.output, HasSubstr("Story v1"));
    EXPECT_FALSE(fs::exists(dir / "decline/writable/ResVersion.json"));
}

// An input script's frames count from the first frame of "Main", however long the update took.
TEST_F(UpdateSceneTest, ANetworkErrorLoadsMainTwoSecondsAfterTheError) {
    VelmoraTest::WriteFile(dir / "quit.jsonl", "{\"frame\": 40, \"kind\": \"quit\"}\n");
    RunResult run = Run("offline", "http://127.0.0.1:1", "--input " + (dir / "quit.jsonl").string());
    ASSERT_EQ(run.status, 0) << run.output;
    const int failed = FrameOf(run.output, "Hotfix: error...");
    ASSERT_GT(failed, 0) << run.output;
    EXPECT_EQ(FrameOf(run.output, "Update completed..."), failed);
    const int main = failed + 2 * kFramesPerSecond;
    EXPECT_EQ(FrameOf(run.output, "velmora: update phase ended: Failed"), main);
    EXPECT_EQ(FrameOf(run.output, "velmora: replaying the input script"), main);
    EXPECT_GT(FrameOf(run.output, "Game start."), main);
    EXPECT_THAT(run.output, HasSubstr("Story v1"));
    EXPECT_EQ(FrameOf(run.output, "velmora: stopped after " + std::to_string(main + 40) + " frames (the game quit)"), main + 40);
}

// A game with no update scene (as `velmora new` writes one) still updates, headless, before
// "Main"; an update scene that cannot be built stops the run with the reason.
TEST_F(UpdateSceneTest, GamesWithoutAnUpdateSceneOrWithABrokenOne) {
    const auto fixture = [](const std::string& name, const std::string& updateScene) {
        const fs::path source = dir / ("src-" + name);
        for (const auto& [file, text] : VelmoraTest::StartupScripts()) VelmoraTest::WriteFile(source / file, text);
        VelmoraTest::WriteFile(source / "lua/Game.lua", "Game = {}\nfunction Game.Start() CS.Engine.Debug.Log('started') end\n");
        VelmoraTest::WriteFile(source / "bin/Main.scene.json", VelmoraTest::kMainScene);
        if (!updateScene.empty()) VelmoraTest::WriteFile(source / "bin/Update.scene.json", updateScene);
        Tool("velmora-pack build -q " + source.string() + " -o " + (dir / name).string());
        return VelmoraTest::RunToLog("timeout -k 5 120 " + std::string(VELMORA_BIN_DIR) + "/velmora run " + (dir / name).string() +
                                         " --fixed-step 0.02 --frames 60 --writable " + (dir / name / "w").string() + " --patch-root " +
                                         server->BaseUrl(),
                                     dir / (name + ".log"));
    };
    RunResult plain = fixture("plain", "");
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_THAT(plain.output, HasSubstr("velmora: update phase ended: "));
    EXPECT_THAT(plain.output, HasSubstr("started"));

    RunResult broken = fixture("broken", R"({"objects": [{"name": "HotfixView", "components": [
        {"type": "Engine.UI.Text", "fields": {"font": {"$ref": {"bundle": "nowhere", "asset": "f", "type": "Font"}}}}]}]})");
    EXPECT_EQ(broken.status, 2) << broken.output;
    EXPECT_THAT(broken.output, HasSubstr("velmora: cannot start the game: the update scene (bin/Update.scene.json): IOError: the bundle \"nowhere\" cannot be opened"));
}

}  // namespace
