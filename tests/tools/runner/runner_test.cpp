// The velmora runner as a process: the sample game from a package and from a folder, and the
// ways a package can fail to start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status = -1;
    std::string output;
};

class RunnerTest : public ::testing::Test {
protected:
    static inline fs::path dir;
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("velmora-runner-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string pack = std::string(VELMORA_BIN_DIR) + "/velmora-pack build -q " + VELMORA_SOURCE_DIR +
                                 "/game -o " + (dir / "out").string() + " --package sample.apk";
        ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static RunResult Velmora(const std::string& args) {
        const fs::path log = dir / "run.log";
        const std::string cmd = std::string(VELMORA_BIN_DIR) + "/velmora " + args + " > " + log.string() + " 2>&1";
        RunResult run;
        const int raw = std::system(cmd.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        run.output = text.str();
        return run;
    }
};

using ::testing::HasSubstr;

}  // namespace

TEST_F(RunnerTest, PlaysTheSampleGameFromPackageAndFolder) {
    for (const std::string& target : {(dir / "out/sample.apk").string(), (dir / "out").string()}) {
        SCOPED_TRACE(target);
        const fs::path writable = dir / "writable";
        fs::remove_all(writable);
        RunResult run = Velmora("run " + target + " --fixed-step 0.02 --frames 100000 --writable " + writable.string());
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("[log] Game start."));
        EXPECT_THAT(run.output, HasSubstr("[log] 初始化Lua环境!"));
        EXPECT_THAT(run.output, HasSubstr("Sample game: item 1 is Wooden Sword"));
        EXPECT_THAT(run.output, HasSubstr("Sample game: item 2 costs 1.5"));
        EXPECT_THAT(run.output, HasSubstr("Sample game: belt of 3 slots, slot 2 empty"));
        EXPECT_THAT(run.output, HasSubstr("Story v1"));
        EXPECT_THAT(run.output, HasSubstr("(the game quit)"));
        EXPECT_THAT(run.output, ::testing::Not(HasSubstr("[error]")));
        EXPECT_TRUE(fs::exists(writable / "velmora/default/GameSave.txt"));
    }
}

// A newer package run without a patch server used to run the older patch's scripts from the
// update folder, and a damaged patch bundle failed every start. The start-up check clears the
// first and drops the second, before any bundle is opened; the saves beside them stay.
TEST_F(RunnerTest, AnOlderOrDamagedPatchIsNotRun) {
    const fs::path v2Source = dir / "src-v2";
    fs::copy(fs::path(VELMORA_SOURCE_DIR) / "game", v2Source, fs::copy_options::recursive);
    fs::remove_all(v2Source / "patches");
    fs::copy(fs::path(VELMORA_SOURCE_DIR) / "game/patches/v2", v2Source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_EQ(std::system((std::string(VELMORA_BIN_DIR) + "/velmora-pack build -q " + v2Source.string() + " -o " +
                           (dir / "v2").string() + " --package v2.apk")
                              .c_str()),
              0);
    const auto readVersion = [](const fs::path& record) {
        std::ifstream in(record);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto start = text.find(": \"") + 3;
        return text.substr(start, text.find('"', start) - start);
    };
    // An installed patch of the lua bundle, as the updater leaves it.
    const auto install = [&](const fs::path& writable, const fs::path& bundle, const std::string& version) {
        fs::remove_all(writable);
        fs::create_directories(writable / "velmora/default");
        fs::copy_file(bundle, writable / "velmora/lua_velmora.abws");
        std::ofstream(writable / "velmora/default/keep.txt") << "save";
        std::ofstream(writable / "ResVersion.json") << "{\n\t\"version\": \"" << version << "\"\n}";
        std::ofstream(writable / "ResInstalled.json")
            << R"({"version": ")" << version << R"(", "appVersion": "1.0.0", "fileList": [{"name": "lua_velmora.abws", "size": )"
            << fs::file_size(bundle) << R"(, "md5": "", "version": ")" << version << R"("}], "refetch": []})";
    };
    const fs::path writable = dir / "w-patch";
    const std::string v1 = readVersion(dir / "out/ResVersion.json"), v2 = readVersion(dir / "v2/ResVersion.json");

    install(writable, dir / "out/GameRes/lua_velmora.abws", v1);
    RunResult newer = Velmora("run " + (dir / "v2/v2.apk").string() + " --fixed-step 0.02 --frames 100000 --writable " + writable.string());
    EXPECT_EQ(newer.status, 0) << newer.output;
    EXPECT_THAT(newer.output, HasSubstr("Story v2"));
    EXPECT_THAT(newer.output, ::testing::Not(HasSubstr("Story v1")));
    EXPECT_FALSE(fs::exists(writable / "velmora/lua_velmora.abws"));
    EXPECT_TRUE(fs::exists(writable / "velmora/default/keep.txt"));

    install(writable, dir / "v2/GameRes/lua_velmora.abws", v2);
    std::fstream damage(writable / "velmora/lua_velmora.abws", std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(300);
    damage.put('\x7f');
    damage.close();
    RunResult damaged = Velmora("run " + (dir / "out/sample.apk").string() + " --fixed-step 0.02 --frames 100000 --writable " + writable.string());
    EXPECT_EQ(damaged.status, 0) << damaged.output;
    EXPECT_THAT(damaged.output, HasSubstr("HotFix::Damaged update file dropped, the packaged copy serves until it is fetched again: lua_velmora.abws"));
    EXPECT_THAT(damaged.output, HasSubstr("Story v1"));
    EXPECT_TRUE(fs::exists(writable / "velmora/default/keep.txt"));
}

TEST_F(RunnerTest, PackagesThatCannotStartExitNonZeroWithAReason) {
    // A package that is not a ZIP archive.
    std::ofstream(dir / "garbage.apk") << "this is not an archive";
    // A package with resources but without the built-in main scene.
    fs::create_directories(dir / "noscene/lua");
    std::ofstream(dir / "noscene/lua/Game.lua") << "Game = {}\n";
    ASSERT_EQ(std::system((std::string(VELMORA_BIN_DIR) + "/velmora-pack build -q " + (dir / "noscene").string() + " -o " +
                           (dir / "noscene-out").string() + " --package noscene.apk")
                              .c_str()),
              0);
    struct Case {
        std::string args;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"run " + (dir / "missing.apk").string(), "does not exist"},
        {"run " + (dir / "garbage.apk").string(), "ZipArchiveError"},
        {"run " + (dir / "noscene-out/noscene.apk").string(), "no built-in scene \"Main\""},
        {"run", "give an application package or folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult run = Velmora(c.args + " --fixed-step 0.02 --frames 50 --writable " + (dir / "w2").string());
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.reason));
    }
}

TEST_F(RunnerTest, DemoSceneAndAnnotations) {
    RunResult demo = Velmora("run --demo --fixed-step 0.05");
    EXPECT_EQ(demo.status, 0) << demo.output;
    EXPECT_THAT(demo.output, HasSubstr("nested routine tick 3"));
    RunResult notes = Velmora("lua-annotations " + (dir / "annotations").string());
    EXPECT_EQ(notes.status, 0) << notes.output;
    EXPECT_TRUE(fs::exists(dir / "annotations/Engine.Transform.lua"));
    EXPECT_TRUE(fs::exists(dir / "annotations/GameFramework.GameAPI.lua"));
}

TEST_F(RunnerTest, ReplaysAnInputScriptRecordsItAndRefusesBadLines) {
    const std::string apk = (dir / "out/sample.apk").string();
    const std::string script = std::string(VELMORA_SOURCE_DIR) + "/game/input/playthrough.jsonl";
    const fs::path recording = dir / "recorded.jsonl";
    fs::remove_all(dir / "wi");
    RunResult played = Velmora("run " + apk + " --fixed-step 0.02 --frames 100000 --writable " + (dir / "wi").string() +
                               " --input " + script + " --record-input " + recording.string());
    EXPECT_EQ(played.status, 0) << played.output;
    const char* seen[] = {"Showcase: finger 0 down at (640, 360), tap 1", "Showcase: finger 0 down at (650, 365), tap 2",
                          "Showcase: typed \"hero\"", "Showcase: return pressed", "Showcase: the game went to the background",
                          "Showcase: the game is back", "Showcase: the coin landed at (4, 0)"};
    for (const char* line : seen) EXPECT_THAT(played.output, HasSubstr(line));

    // The recording replays to the same input.
    RunResult again = Velmora("run " + apk + " --fixed-step 0.02 --frames 100000 --writable " + (dir / "wi").string() +
                              " --input " + recording.string());
    EXPECT_EQ(again.status, 0) << again.output;
    for (const char* line : seen) EXPECT_THAT(again.output, HasSubstr(line));

    std::ofstream(dir / "bad.jsonl") << "{\"frame\": 1, \"kind\": \"quit\"}\n{\"frame\": 2, \"kind\": \"swipe\"}\n";
    RunResult bad = Velmora("run " + apk + " --fixed-step 0.02 --frames 10 --writable " + (dir / "wi").string() +
                            " --input " + (dir / "bad.jsonl").string());
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_THAT(bad.output, HasSubstr("bad.jsonl line 2: unknown event kind \"swipe\""));
    RunResult missing = Velmora("run " + apk + " --frames 10 --input " + (dir / "none.jsonl").string());
    EXPECT_EQ(missing.status, 2) << missing.output;
}
