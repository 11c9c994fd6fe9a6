// The velmora runner as a process: the sample game from a package and from a folder, the exit
// statuses of games that cannot start or fail, the per-game writable folder, and reproducible
// fixed-step runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "tests/support/run_process.h"
#include "tests/support/startup_scripts.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using VelmoraTest::kMainScene;
using VelmoraTest::RunResult;

// FixtureGame calls this right after removing its source folder, so it counts on the helper to
// make missing parent folders such as lua/ and bin/.
void Write(const fs::path& path, const std::string& text) { VelmoraTest::WriteFile(path, text); }

// Tests here drive the real binaries through a shell and judge them by exit status and captured
// output. They share one scratch folder and one packed sample game, so a test that adds files
// under dir has to pick names that no other test depends on.
class RunnerTest : public ::testing::Test {
protected:
    // Empty until SetUpTestSuite fills it, so the helpers below must not be called during static
    // initialisation. It is static because the suite-level set-up and the static helpers have no
    // test object to reach it through.
    static inline fs::path dir;
    // Runs once before the first test of the suite. The process id keeps parallel test processes
    // apart, and the remove_all clears what an earlier process with the same id may have left
    // behind.
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("velmora-runner-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // One pack serves both forms of the sample: out/ is the game as a folder, and
        // out/sample.apk is the package made from it. The patch test also takes ResVersion.json
        // and GameRes/lua_velmora.abws from here.
        Pack(fs::path(VELMORA_SOURCE_DIR) / "game", dir / "out", "sample.apk");
    }
    // Logs, saves and packed games go with the folder, so a failing check has to print what is
    // needed to understand it. That is why most checks stream run.output.
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // ASSERT_EQ needs a function returning void, so a failed pack is reported through the test
    // result and not to the caller. The paths go into the shell line unquoted and must therefore
    // hold no spaces or shell characters.
    static void Pack(const fs::path& source, const fs::path& out, const std::string& package = "") {
        // With no package name the --package option is left out and the result is used as a
        // folder. With "v2.apk", for example, the command ends in " --package v2.apk" and the file
        // appears inside the output folder.
        const std::string cmd = std::string(VELMORA_BIN_DIR) + "/velmora-pack build -q " + source.string() + " -o " +
                                out.string() + (package.empty() ? "" : " --package " + package);
        // std::system gives back a wait status, which is 0 only if the shell ran the command and
        // it exited with 0.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // A small game: Game.lua as given, the UI configuration and the main scene, packed into a
    // folder (the folder profile) named after it.
    static fs::path FixtureGame(const std::string& name, const std::string& game,
                                const std::vector<std::pair<std::string, std::string>>& more = {}) {
        // The source tree sits beside the packed result under a "src-" prefix: the name "slow"
        // gives src-slow as input and slow as output. The source is cleared first, so files of an
        // earlier fixture with the same name cannot slip into the pack.
        const fs::path source = dir / ("src-" + name);
        fs::remove_all(source);
        Write(source / "lua/Game.lua", game);
        for (const auto& [file, text] : VelmoraTest::StartupScripts()) Write(source / file, text);
        Write(source / "bin/Main.scene.json", kMainScene);
        // Written last so that a test can replace a default file by giving the same path. The
        // rootless game does this with bin/Main.scene.json, overwriting the kMainScene text
        // written just above.
        for (const auto& [file, text] : more) Write(source / file, text);
        Pack(source, dir / name);
        return dir / name;
    }

    // Runs the runner (bounded: it is killed after two minutes) with `env` before the command and
    // `cwd` as its working directory.
    static RunResult Velmora(const std::string& args, const std::string& env = "", const fs::path& cwd = {}) {
        // env wraps timeout, and timeout wraps the runner, so the variables reach the runner, and
        // `env` may also hold options of the env tool such as "-u XDG_DATA_HOME". The timeout
        // sends SIGTERM after 120 s and SIGKILL 5 s later if the process is still there. An empty
        // cwd leaves the runner in the test's own working directory.
        const std::string cmd = (cwd.empty() ? "" : "cd " + cwd.string() + " && ") + "env " + env + " timeout -k 5 120 " +
                                std::string(VELMORA_BIN_DIR) + "/velmora " + args;
        // The log path is the same for each call, so two runs must not overlap. It lies under dir
        // on purpose useful to the token test, which scans that folder and so reads the log too.
        return VelmoraTest::RunToLog(cmd, dir / "run.log");
    }

    // Deletes the named folder as well as building the option, so the run that follows starts
    // without saves or patches. The leading space lets the result be appended straight to a
    // command. Tests that need data to survive from one run to the next spell out --writable
    // themselves.
    static std::string Writable(const std::string& name) {
        fs::remove_all(dir / name);
        return " --writable " + (dir / name).string();
    }

    // The runner's own last line ("velmora: ..."), which says why a run failed.
    static std::string LastLine(const std::string& output) {
        // Trailing newlines go first, otherwise the text after the last newline would be empty.
        // "a\nb\n" becomes "a\nb", the last newline is at index 1, and the result is "b".
        std::string text = output;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // Output without a newline is one line and is returned whole, from index 0; empty output
        // gives an empty string.
        return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    }
};

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

}  // namespace

// The same checks run on both forms of the sample, so a difference between reading a package and
// reading a folder shows up as a failure of one target, named by the trace.
TEST_F(RunnerTest, PlaysTheSampleGameFromPackageAndFolder) {
    for (const std::string& target : {(dir / "out/sample.apk").string(), (dir / "out").string()}) {
        SCOPED_TRACE(target);
        const fs::path writable = dir / "writable";
        // Cleared for each target, or the GameSave.txt left by the package run would satisfy the
        // last check of the folder run.
        fs::remove_all(writable);
        // The frame limit is a backstop: 100000 steps of 0.02 s are 2000 s of game time, and the
        // sample is expected to quit well before that. With --fail-on-error a logged error changes
        // the exit status, so the status check covers errors as well.
        RunResult run = Velmora("run " + target + " --fixed-step 0.02 --frames 100000 --fail-on-error --writable " + writable.string());
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("[log] Game start."));
        EXPECT_THAT(run.output, HasSubstr("[log] 初始化Lua环境!"));
        EXPECT_THAT(run.output, HasSubstr("Sample game: item 1 is Wooden Sword"));
        EXPECT_THAT(run.output, HasSubstr("Sample game: item 2 costs 1.5"));
        EXPECT_THAT(run.output, HasSubstr("Sample game: belt of 3 slots, slot 2 empty"));
        EXPECT_THAT(run.output, HasSubstr("Story v1"));
        // A run stopped by the frame limit can also exit with 0, so this text is what shows that
        // the game ended by itself.
        EXPECT_THAT(run.output, HasSubstr("(the game quit)"));
        EXPECT_THAT(run.output, Not(HasSubstr("[error]")));
        EXPECT_TRUE(fs::exists(writable / "velmora/default/GameSave.txt"));
    }
}

// A newer package run without a patch server used to run the older patch's scripts from the
// update folder, and a damaged patch bundle failed every start. The start-up check clears the
// first and drops the second, before any bundle is opened; the saves beside them stay.
TEST_F(RunnerTest, AnOlderOrDamagedPatchIsNotRun) {
    // Builds a second version of the sample: the base game without its patches folder, with the
    // files of patches/v2 laid over it.
    const fs::path v2Source = dir / "src-v2";
    fs::copy(fs::path(VELMORA_SOURCE_DIR) / "game", v2Source, fs::copy_options::recursive);
    fs::remove_all(v2Source / "patches");
    // overwrite_existing is needed because v2 replaces files that the first copy put there;
    // without it fs::copy reports an error at the first file that exists in both trees.
    fs::copy(fs::path(VELMORA_SOURCE_DIR) / "game/patches/v2", v2Source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Pack(v2Source, dir / "v2", "v2.apk");
    // Takes the first quoted value that follows a colon and one space. In {"version": "7"} the
    // colon is at index 10, adding 3 skips colon, space and opening quote to reach 13, and the
    // next quote at 14 gives a length of 1: "7". The record must keep that spacing and have the
    // version as its first such value.
    const auto readVersion = [](const fs::path& record) {
        std::ifstream in(record);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto start = text.find(": \"") + 3;
        return text.substr(start, text.find('"', start) - start);
    };
    // An installed patch of the lua bundle, as the updater leaves it.
    const auto install = [&](const fs::path& writable, const fs::path& bundle, const std::string& version) {
        // Starts from an empty writable folder, so the second scenario does not inherit what the
        // first run left or cleaned up.
        fs::remove_all(writable);
        fs::create_directories(writable / "velmora/default");
        fs::copy_file(bundle, writable / "velmora/lua_velmora.abws");
        // Stands for a player's save beside the patch. Both scenarios check that it survives the
        // clearing of the update.
        std::ofstream(writable / "velmora/default/keep.txt") << "save";
        std::ofstream(writable / "ResVersion.json") << "{\n\t\"version\": \"" << version << "\"\n}";
        // The install record lists the bundle with its real size, taken from the file being
        // copied, so the entry matches the bundle until a test damages it.
        std::ofstream(writable / "ResInstalled.json")
            << R"({"version": ")" << version << R"(", "appVersion": "1.0.0", "fileList": [{"name": "lua_velmora.abws", "size": )"
            << fs::file_size(bundle) << R"(, "md5": "", "version": ")" << version << R"("}], "refetch": []})";
    };
    const fs::path writable = dir / "w-patch";
    // Both versions come from the packed output, so the test keeps working when the version of the
    // sample or of its patch changes.
    const std::string v1 = readVersion(dir / "out/ResVersion.json"), v2 = readVersion(dir / "v2/ResVersion.json");

    // First scenario: a patch from v1 is installed and the v2 package is run. The "Story" line in
    // the log tells which version of the scripts was executed.
    install(writable, dir / "out/GameRes/lua_velmora.abws", v1);
    RunResult newer = Velmora("run " + (dir / "v2/v2.apk").string() + " --fixed-step 0.02 --frames 100000 --writable " + writable.string());
    EXPECT_EQ(newer.status, 0) << newer.output;
    EXPECT_THAT(newer.output, HasSubstr("Story v2"));
    EXPECT_THAT(newer.output, ::testing::Not(HasSubstr("Story v1")));
    // Checks that the old bundle is deleted from the update folder and not merely passed over in
    // this run.
    EXPECT_FALSE(fs::exists(writable / "velmora/lua_velmora.abws"));
    EXPECT_TRUE(fs::exists(writable / "velmora/default/keep.txt"));

    // Second scenario, the other way round: the patch is now from v2 and the package is v1. The
    // patch is not older than the package, so its damage is what has to get it dropped, and "Story
    // v1" then proves that the packaged scripts ran.
    install(writable, dir / "v2/GameRes/lua_velmora.abws", v2);
    // Opening for both reading and writing keeps the existing content; opening for output alone
    // would truncate the bundle to nothing.
    std::fstream damage(writable / "velmora/lua_velmora.abws", std::ios::in | std::ios::out | std::ios::binary);
    // One byte at offset 300 is overwritten in place, so the file keeps the size written in the
    // install record and the damage has to be found from the content. The close below flushes the
    // byte before the runner opens the file.
    damage.seekp(300);
    damage.put('\x7f');
    damage.close();
    RunResult damaged = Velmora("run " + (dir / "out/sample.apk").string() + " --fixed-step 0.02 --frames 100000 --writable " + writable.string());
    EXPECT_EQ(damaged.status, 0) << damaged.output;
    EXPECT_THAT(damaged.output, HasSubstr("HotFix::Damaged update file dropped, the packaged copy serves until it is fetched again: lua_velmora.abws"));
    EXPECT_THAT(damaged.output, HasSubstr("Story v1"));
    EXPECT_TRUE(fs::exists(writable / "velmora/default/keep.txt"));
}

// Guards against a broken game looking like a passing one: each failure ends the run at once
// with its own status and a one-line reason, not a spinning loop or exit 0.
TEST_F(RunnerTest, GamesThatCannotStartOrFailExitWithTheirOwnStatus) {
    // Besides being an unreadable package, this plain file is used below as a wrong patch key and
    // as a parent "folder" in which nothing can be created.
    std::ofstream(dir / "garbage.apk") << "this is not an archive";
    fs::create_directories(dir / "neither/docs");
    // A package another tool wrote with its entries compressed.
    std::ofstream(dir / "deflated.py") << "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                          "z.writestr('assets/bin/app.json', '{\"bundleId\": \"com.example.game\"}')\n"
                                          "z.writestr('assets/bin/Main.scene.json', '{\"objects\": []}')\nz.close()\n";
    // Needs python3 on the machine. An ASSERT is used because the deflated case below means
    // nothing if the package was not written.
    ASSERT_EQ(std::system(("python3 '" + (dir / "deflated.py").string() + "' '" + (dir / "deflated.apk").string() + "'").c_str()), 0);
    fs::create_directories(dir / "noscene/lua");
    // This game has a script but no bin/Main.scene.json, and it is packed directly because
    // FixtureGame would add the scene.
    std::ofstream(dir / "noscene/lua/Game.lua") << "Game = {}\n";
    Pack(dir / "noscene", dir / "noscene-out", "noscene.apk");

    const fs::path damaged = FixtureGame("damaged", "Game = {}\nfunction Game.Start() end\n");
    {
        // The manifest bundle keeps its file header but its bundle is overwritten.
        std::fstream file(damaged / "GameRes/GameRes.abws", std::ios::in | std::ios::out | std::ios::binary);
        // Bytes 256 to 319 are replaced and the rest of the file stays. The surrounding block
        // closes the stream, so the bytes are on disk before the runner reads them.
        file.seekp(256);
        file << std::string(64, '\x5a');
    }
    const fs::path syntax = FixtureGame("syntax", "require('UIConfig')\nGame = {\nfunction Game.Start() end\n");
    const fs::path runtime = FixtureGame("runtime", "require('UIConfig')\nerror('the table of items is empty')\n");
    // Game.lua is fine here, but the replaced UIConfig lists a context named Broken whose script
    // does not compile. The error must name that script and not Game.
    const fs::path context = FixtureGame("context", "require('UIConfig')\nGame = {}\nfunction Game.Start() end\n",
                                         {{"lua/UIConfig.lua", "UIConfig = { Contexts = {'Loading', 'Broken'}, Frameworks = { Login = {} } }\nModelConfig = {}\n"},
                                          {"lua/Broken.lua", "local x = = 1\n"}});
    // A scene that loads (its camera registered) but has no root: the run ends before its first
    // frame, and the scene goes before the process does (it outlived the engine's tables).
    const fs::path rootless = FixtureGame("rootless", "Game = {}\n",
                                          {{"bin/Main.scene.json", R"({"objects": [{"name": "UICamera", "components": [{"type": "Engine.Camera"}]}]})"}});
    // A required module that does not exist has its own status, 4, apart from the 3 of a script
    // that is found but broken.
    const fs::path missing = FixtureGame("missing", "require('UIConfig')\nrequire('Inventory')\nGame = {}\n");
    // The script loads and the error comes from the call of Game.Start, which gives status 5. The
    // nostart game shares that status because it defines no such function.
    const fs::path throws = FixtureGame("throws", "require('UIConfig')\nGame = {}\nfunction Game.Start() error('no hero') end\n");
    const fs::path nostart = FixtureGame("nostart", "require('UIConfig')\n");
    // A healthy game that does not quit by itself. The cases use it where the command line is at
    // fault, and where the frame limit should end the run.
    const fs::path slow = FixtureGame("slow", "require('UIConfig')\nGame = {}\nfunction Game.Start() end\n");
    // Logs one error and keeps running, so its exit status depends on --fail-on-error: 7 with the
    // option, 0 without it.
    const fs::path logs = FixtureGame("logs", "require('UIConfig')\nGame = {}\n"
                                              "function Game.Start() CS.Engine.Debug.LogError('Load AssetBundle \"x\" faild') end\n");

    // One row of the table: the arguments after the program name, the expected exit status and the
    // expected start of the last output line.
    struct Case {
        std::string args;
        int status;
        std::string line;  // the start of the runner's last line
    };
    // 300 steps of 0.02 s give 6 s of game time, enough for the healthy fixture to start. Three
    // frames are not, which the status 6 case relies on.
    const std::string run = "run ", bounded = " --fixed-step 0.02 --frames 300";
    // Statuses in this table: 2 when the game or an option's file cannot be used, 3 for a script
    // that fails to load, 4 for a missing module, 5 for a failing or absent Game.Start, 6 when the
    // frame limit comes before the start, 7 for logged errors under --fail-on-error, 64 for a
    // wrong command line, and 1 for a screenshot that could not be written. Scripts that check the
    // runner's status depend on these numbers, so a change here is a change of its interface.
    const std::vector<Case> cases = {
        {run + (dir / "missing.apk").string() + bounded, 2, "velmora: cannot start the game: '"},
        {run + (dir / "garbage.apk").string() + bounded, 2,
         "velmora: cannot start the game: '" + (dir / "garbage.apk").string() + "' is not a readable application package (ZipArchiveError: "},
        {run + (dir / "deflated.apk").string() + bounded, 2,
         "velmora: cannot start the game: '" + (dir / "deflated.apk").string() + "' is not a readable application package (ZipArchiveError: " +
             "assets/bin/app.json is compressed: a package's assets/ entries must be stored (zip -0)"},
        {run + slow.string() + bounded + " --patch-root http://127.0.0.1:9/ --patch-key " + (dir / "garbage.apk").string(), 2,
         "velmora: cannot start the game: the patch key " + (dir / "garbage.apk").string() + " is not an Ed25519 public key in PEM"},
        {run + slow.string() + bounded + " --patch-root http://127.0.0.1:9/ --ca-bundle " + (dir / "absent.pem").string(), 2,
         "velmora: cannot start the game: the CA bundle " + (dir / "absent.pem").string() + " is not a file"},
        {run + slow.string() + bounded + " --screenshot-dir " + (dir / "garbage.apk/shots").string(), 2,
         "velmora: cannot start the game: cannot make the screenshot folder " + (dir / "garbage.apk/shots").string()},
        {run + (dir / "neither").string() + bounded, 2,
         "velmora: cannot start the game: '" + (dir / "neither").string() + "' is neither a game's source folder"},
        {run + (dir / "noscene-out/noscene.apk").string() + bounded, 2, "velmora: cannot start the game: the package has no built-in scene \"Main\""},
        {run + rootless.string() + bounded, 2, "velmora: cannot start the game: the scene \"Main\" has no application root"},
        {run + slow.string() + bounded + " --screenshot " + (dir / "garbage.apk/x.png").string() + " --screenshot-frame 2", 1, "[error] velmora: "},
        {run + damaged.string() + bounded, 2, "velmora: cannot start the game: IOError: the manifest bundle \"GameRes\" cannot be loaded:"},
        {run + syntax.string() + bounded, 3, "velmora: the game failed to start: the script \"Game\" failed to load: error loading module 'Game'"},
        {run + runtime.string() + bounded, 3, "velmora: the game failed to start: the script \"Game\" failed to load: lua/Game.lua:2: the table of items is empty"},
        {run + context.string() + bounded, 3, "velmora: the game failed to start: the script \"Broken\" failed to load: error loading module 'Broken'"},
        {run + missing.string() + bounded, 4, "velmora: the game failed to start: script module 'Inventory' not found"},
        {run + throws.string() + bounded, 5, "velmora: the game failed to start: Game.Start failed: lua/Game.lua:3: no hero"},
        {run + nostart.string() + bounded, 5, "velmora: the game failed to start: the scripts define no function Game.Start"},
        {run + slow.string() + " --fixed-step 0.02 --frames 3", 6, "velmora: the frame limit (3 frames) came before the game started"},
        {run + logs.string() + bounded + " --fail-on-error", 7, "velmora: 1 error logged while the game ran; the first: Load AssetBundle \"x\" faild"},
        {run + logs.string() + bounded, 0, "[log] velmora: stopped after 300 frames (frame limit)"},
        {run + slow.string() + bounded, 0, "[log] velmora: stopped after 300 frames (frame limit)"},
        {"run" + bounded, 64, "velmora run: give an application package or folder"},
        {run + slow.string() + " --frames -3", 64, "Run with --help"},
        {run + slow.string() + " --screenshot shot.jpg --frames 3", 64, "velmora run: --screenshot shot.jpg: screenshots are PNG files"},
        // A folder that cannot be made is a clear failure, not an abort.
        {"lua-annotations " + (dir / "garbage.apk/annotations").string(), 2, "velmora lua-annotations: IOError: cannot create "},
        // A step of "nan" or "inf" passed the sign check and silently meant the real clock.
        {run + slow.string() + " --fixed-step nan --frames 3", 64, ""},
        {run + slow.string() + " --fixed-step inf --frames 3", 64, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // The lua-annotations case gets no --writable option. For the run cases the folder is
        // emptied each time, so no case sees data from the one before it.
        RunResult result = Velmora(c.args + (c.args.starts_with("run") ? Writable("w2") : ""));
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_THAT(LastLine(result.output), StartsWith(c.line)) << result.output;
    }
}

// Guards against Lua's own module search: a module that is not in the game's bundles is not
// found, even as a file in the working directory or on LUA_PATH / LUA_CPATH.
TEST_F(RunnerTest, ScriptsComeOnlyFromTheGamesBundles) {
    // The game requires a module that it does not contain, while the files below offer that module
    // in the places where a stock Lua would look.
    const fs::path game = FixtureGame("outside", "require('UIConfig')\nrequire('Outside')\nGame = {}\nfunction Game.Start() end\n");
    const fs::path cwd = dir / "cwd";
    // Each decoy logs a line if it is executed. The one here would be found through "./?.lua", the
    // one in lib/ through the LUA_PATH entry.
    Write(cwd / "Outside.lua", "CS.Engine.Debug.Log('Outside ran')\n");
    Write(cwd / "lib/Outside.lua", "CS.Engine.Debug.Log('Outside ran from LUA_PATH')\n");
    // Lua 5.4 prefers LUA_PATH_5_4 over LUA_PATH, so both are set. The single quotes keep the
    // shell from ending the command at ";" and from treating "?" as a wildcard.
    const std::string env = "LUA_PATH='" + (cwd / "lib/?.lua").string() + ";./?.lua' LUA_PATH_5_4='" +
                            (cwd / "lib/?.lua").string() + "' LUA_CPATH='" + (cwd / "lib/?.so").string() + "'";
    RunResult run = Velmora("run " + game.string() + " --fixed-step 0.02 --frames 300" + Writable("w3"), env, cwd);
    EXPECT_EQ(run.status, 4) << run.output;
    // "Outside ran" is also the beginning of the LUA_PATH decoy's message, so this single check
    // covers both files.
    EXPECT_THAT(run.output, Not(HasSubstr("Outside ran")));
    EXPECT_THAT(run.output, HasSubstr("module 'Outside' not found:"));
    // This text does not contain the words "no file", so it does not collide with the check below,
    // which looks for what Lua's standard searchers add for each path they try.
    EXPECT_THAT(run.output, HasSubstr("no custom loader file for 'Outside'"));
    EXPECT_THAT(run.output, Not(HasSubstr("no file")));  // Lua's file searchers are not asked
}

// Guards against games sharing one writable folder (one game's patch replacing another's
// scripts): without --writable each game gets its own, by its bundle id, under the user's data
// folder.
TEST_F(RunnerTest, DefaultWritableFolderIsOnePerGame) {
    // Quits in Game.Start and writes no save of its own, which lets the test tell its folder from
    // the sample's by the absence of GameSave.txt. Its identifier comes from the bin/app.json
    // given here.
    const fs::path other = FixtureGame("other", "require('UIConfig')\nGame = {}\nfunction Game.Start() CS.Engine.Application.Quit() end\n",
                                       {{"bin/app.json", R"({"bundleId": "com.example.other"})"}});
    const fs::path xdg = dir / "xdg", home = dir / "home";
    fs::remove_all(xdg);
    fs::remove_all(home);
    const std::string sample = "run " + (dir / "out/sample.apk").string() + " --fixed-step 0.02 --frames 100000";

    // XDG_DATA_HOME points into the scratch folder, so the default location can be tested without
    // touching the data of the user running the tests.
    RunResult run = Velmora(sample, "XDG_DATA_HOME=" + xdg.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(xdg / "velmora/com.velmora.sample/velmora/default/GameSave.txt"));
    run = Velmora("run " + other.string() + " --fixed-step 0.02 --frames 300", "XDG_DATA_HOME=" + xdg.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_directory(xdg / "velmora/com.example.other"));
    // The sample has just saved under the same XDG_DATA_HOME. Finding that save here would mean
    // the two games share a folder.
    EXPECT_FALSE(fs::exists(xdg / "velmora/com.example.other/velmora/default/GameSave.txt"));

    // Without XDG_DATA_HOME (or with a relative one, which does not count) it is ~/.local/share.
    run = Velmora("run " + other.string() + " --fixed-step 0.02 --frames 300", "-u XDG_DATA_HOME HOME=" + home.string());
    // In this run env's -u option removed XDG_DATA_HOME even if the tests' own environment sets
    // it, and HOME was redirected to keep the fallback inside the scratch folder.
    EXPECT_EQ(run.status, 0) << run.output;
    // Tests two things in one run: the relative XDG_DATA_HOME is passed over in favour of HOME,
    // and --bundle-id takes the place of the identifier in the package, so the same game gets a
    // third folder.
    run = Velmora("run " + other.string() + " --fixed-step 0.02 --frames 300 --bundle-id com.example.third",
                  "XDG_DATA_HOME=relative HOME=" + home.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_directory(home / ".local/share/velmora/com.example.other"));
    EXPECT_TRUE(fs::is_directory(home / ".local/share/velmora/com.example.third"));

    // An identifier that is no folder name is refused, not followed.
    run = Velmora("run " + other.string() + " --fixed-step 0.02 --frames 300 --bundle-id ../../escape", "XDG_DATA_HOME=" + xdg.string());
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_THAT(LastLine(run.output), HasSubstr("is not a valid application identifier"));
    // Followed literally, <dir>/xdg/velmora/../../escape would be <dir>/escape, so that is the
    // path that must not exist.
    EXPECT_FALSE(fs::exists(dir / "escape"));
    // Valid JSON of the wrong shape: an array where an object is expected. The packer has to
    // accept it, since Pack asserts success, and the runner is the one that refuses it.
    const fs::path unnamed = FixtureGame("unnamed", "Game = {}\n", {{"bin/app.json", "[\"com.example\"]"}});
    run = Velmora("run " + unnamed.string() + " --fixed-step 0.02 --frames 300", "XDG_DATA_HOME=" + xdg.string());
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_THAT(LastLine(run.output), HasSubstr("bin/app.json: expected {\"bundleId\": \"<id>\"}"));
}

// Guards against fixed-step runs that depend on how fast background work happens to be: two
// runs log the same lines at the same frames.
TEST_F(RunnerTest, FixedStepRunsAreReproducible) {
    // Timers (a context's delayed calls) and asynchronous loads of several bundles, interleaved.
    std::vector<std::pair<std::string, std::string>> files = {
        {"lua/UIConfig.lua", "UIConfig = { Contexts = {'Loading', 'Ticker'}, Frameworks = { Login = {'Login'} } }\nModelConfig = {}\n"},
        {"lua/Ticker.lua", R"(
local Log, API = CS.Engine.Debug.Log, CS.GameFramework.GameAPI
local ticker = CS.Game.UISystem.LuaUIContext("Login")
local context = {}
function context.Init(self) end
function context.Awake(self)
    local ticks = 0
    local function tick(ctx)
        ticks = ticks + 1
        Log("tick " .. ticks .. " at frame " .. CS.Engine.Time.FrameCount)
        local n = ticks
        API.InstantiateAsync("Item" .. (n % 3 + 1), "items" .. (n % 3 + 1), function(instance)
            Log("tick " .. n .. " loaded " .. instance.Name .. " at frame " .. CS.Engine.Time.FrameCount)
            if n == 6 then CS.Engine.Application.Quit() end
        end)
        if ticks < 6 then ctx:DelayCall(ctx, 0.05 * ticks, tick) end
    end
    self:DelayCall(self, 0.01, tick)
end
ticker:ConnectLua(context)
return ticker
)"},
    };
    // The filler makes the bundles 200000, 400000 and 600000 bytes and more, so their background
    // loads take different times. A run that delivered a load as soon as it was ready would then
    // be likely to log it at varying frames.
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        files.push_back({"bundles/items" + n + "/Item" + n + ".prefab.json", R"({"name": "Item)" + n + R"(", "children": [{"name": "Icon"}]})"});
        files.push_back({"bundles/items" + n + "/filler.txt", std::string(200000 * i, 'a' + i)});
    }
    // Game.Start requests all three bundles at once, and the ticker's loads of the same bundles
    // can overlap with them.
    const fs::path fixture = FixtureGame("ticker", R"(
require('UIConfig')
Game = {}
function Game.Start()
    for i = 1, 3 do
        CS.GameFramework.GameAPI.InstantiateAsync("Item" .. i, "items" .. i, function(instance)
            CS.Engine.Debug.Log("start load " .. instance.Name .. " at frame " .. CS.Engine.Time.FrameCount)
        end)
    end
end
)",
                                         files);
    // The sample covers a complete game, the fixture covers timers mixed with loads.
    for (const fs::path& game : {dir / "out/sample.apk", fixture}) {
        SCOPED_TRACE(game);
        std::vector<std::string> logs;
        for (int run = 0; run < 2; ++run) {
            // Writable empties the folder before both runs, since a save from the first could
            // change what the second does. The folder name stays the same, so a path in the output
            // would not make the logs differ.
            RunResult result = Velmora("run " + game.string() + " --fixed-step 0.02 --frames 100000 --log-frames --fail-on-error" + Writable("w4"));
            // Ends the test on failure, because the comparison below reads logs[1] and needs both
            // runs to have been stored.
            ASSERT_EQ(result.status, 0) << result.output;
            EXPECT_THAT(result.output, HasSubstr("(the game quit)"));
            logs.push_back(result.output);
        }
        // Compares the complete output. A line with wall-clock time, a process id or an address in
        // the runner's log would break this check.
        EXPECT_EQ(logs[0], logs[1]);
        // The bracket before "[log]" shows that --log-frames put its prefix on the lines, so frame
        // numbers took part in the comparison above.
        EXPECT_THAT(logs[0], HasSubstr("] [log] Game start."));
        if (game == fixture) {
            // The last tick's load is the one that quits the game, so this shows that the whole
            // chain of timers and loads was played.
            EXPECT_THAT(logs[0], HasSubstr("tick 6 loaded"));
        }
    }
}

TEST_F(RunnerTest, DemoSceneAndAnnotations) {
    // No game path and no frame limit are given: the demo has to end by itself, and the timeout in
    // Velmora is the remaining bound.
    RunResult demo = Velmora("run --demo --fixed-step 0.05");
    EXPECT_EQ(demo.status, 0) << demo.output;
    EXPECT_THAT(demo.output, HasSubstr("nested routine tick 3"));
    RunResult notes = Velmora("lua-annotations " + (dir / "annotations").string());
    EXPECT_EQ(notes.status, 0) << notes.output;
    // Two samples of the written files, one from the Engine namespace and one from GameFramework.
    EXPECT_TRUE(fs::exists(dir / "annotations/Engine.Transform.lua"));
    EXPECT_TRUE(fs::exists(dir / "annotations/GameFramework.GameAPI.lua"));
}

// Screenshots draw headless: the login screen is drawn (not a flat clear colour) at the screen's
// size; a frame the run never reaches is an error, and a frame needs its file.
TEST_F(RunnerTest, ScreenshotsAreWrittenAfterTheirFrames) {
    // The test does not create this folder; the runner has to do so when it writes the first
    // picture.
    const fs::path shots = dir / "shots";
    // The runs below share this writable folder and it is not cleared between them, so the later
    // ones start with the data of the earlier ones.
    const std::string base = "run " + (dir / "out/sample.apk").string() + " --fixed-step 0.02 --frames 100000 --writable " +
                             (dir / "writable-shots").string();
    // A --screenshot-frame belongs to the --screenshot before it, here login.png at frame 25. The
    // second picture has no frame of its own, which is allowed.
    RunResult run = Velmora(base + " --screenshot " + (shots / "login.png").string() + " --screenshot-frame 25 --screenshot " +
                            (shots / "last.png").string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("login.png (frame 25)"));
    for (const char* name : {"login.png", "last.png"}) {
        std::ifstream png(shots / name, std::ios::binary);
        // 24 bytes are enough: a PNG starts with an 8-byte signature, then the length and the type
        // of the first chunk take 4 bytes each, and the width and height follow at offsets 16 and
        // 20.
        std::string header(24, '\0');
        png.read(header.data(), 24);
        // The first signature byte is not text, so the letters begin at index 1.
        ASSERT_EQ(header.substr(1, 3), "PNG") << name;
        // PNG stores numbers with the high byte first. The casts matter because char may be
        // signed: 720 is 00 00 02 D0, and D0 must count as 208 to give 2 * 256 + 208.
        const auto be32 = [&](size_t at) { return static_cast<unsigned char>(header[at]) << 24 | static_cast<unsigned char>(header[at + 1]) << 16 |
                                                  static_cast<unsigned char>(header[at + 2]) << 8 | static_cast<unsigned char>(header[at + 3]); };
        EXPECT_EQ(be32(16), 1280);
        EXPECT_EQ(be32(20), 720);
        EXPECT_GT(fs::file_size(shots / name), 20000u) << name << ": a drawn screen, not one colour";
    }
    // Frame 99999 lies within the frame limit of 100000, so it is missed because the game quits
    // earlier. The game itself ends well, but a picture that was asked for and not written makes
    // the status 1.
    run = Velmora(base + " --screenshot " + (shots / "never.png").string() + " --screenshot-frame 99999");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("screenshots not written: " + (shots / "never.png").string() + " (frame 99999"));
    run = Velmora(base + " --screenshot-frame 3");
    EXPECT_EQ(run.status, 64);  // a command line that is wrong
    EXPECT_THAT(run.output, HasSubstr("every --screenshot-frame follows its own --screenshot FILE"));
    // The sample game takes its own pictures of the login screen and the shop into --screenshot-dir.
    run = Velmora(base + " --screenshot-dir " + (shots / "game").string());
    ASSERT_EQ(run.status, 0) << run.output;
    // fs::file_size throws when the file is missing, so these two lines also check that the game
    // wrote its pictures.
    EXPECT_GT(fs::file_size(shots / "game/login.png"), 20000u);
    EXPECT_GT(fs::file_size(shots / "game/shop.png"), 20000u);
}

// Plays a script while recording it, then plays the recording, and expects the same log lines both
// times. That ties the recorder and the reader to one format.
TEST_F(RunnerTest, ReplaysAnInputScriptRecordsItAndRefusesBadLines) {
    const std::string apk = (dir / "out/sample.apk").string();
    const std::string script = std::string(VELMORA_SOURCE_DIR) + "/game/input/playthrough.jsonl";
    const fs::path recording = dir / "recorded.jsonl";
    // Cleared before the first run and not before the replay, so the replay starts with the data
    // the first run saved.
    fs::remove_all(dir / "wi");
    RunResult played = Velmora("run " + apk + " --fixed-step 0.02 --frames 100000 --writable " + (dir / "wi").string() +
                               " --input " + script + " --record-input " + recording.string());
    EXPECT_EQ(played.status, 0) << played.output;
    // The lines cover touch, keyboard, background and foreground, and interface input. The second
    // press is 12 and 2 units away from the first and must still count as tap 2.
    const char* seen[] = {"Showcase: finger 0 down at (640, 360), tap 1", "Showcase: finger 0 down at (652, 362), tap 2",
                          "Showcase: typed \"hero\"", "Showcase: return pressed", "Showcase: the game went to the background",
                          "Showcase: the game is back", "Showcase: the coin landed at (4, 0)",
                          // the login screen's name field and button, the main screen's slider
                          "UI: name entered hero", "UI: signing in as hero", "UI: music volume 0.82"};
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
    // An input file that does not exist gives the same status as one with a bad line.
    RunResult missing = Velmora("run " + apk + " --frames 10 --input " + (dir / "none.jsonl").string());
    EXPECT_EQ(missing.status, 2) << missing.output;
}

// A full log-in of the sample game through the SDK emulator: the session token reaches the game
// but no log line and no file the run leaves behind.
TEST_F(RunnerTest, TheSessionTokenOfALogInIsNeverLoggedNorWritten) {
    // A distinctive value, so that finding it in a log or a file can only mean that it leaked from
    // the settings below.
    const std::string token = "f00dfacecafebeef0123456789abcdef";
    const fs::path settings = dir / "sdk-token.json";
    // The login answer is delayed by 0.2 s, which is 10 steps of 0.02 s, so it arrives while the
    // game is already running.
    Write(settings, R"({"accounts": [{"userId": "777001", "userName": "tester", "token": ")" + token + R"("}], "login": {"delay": 0.2}})");
    const fs::path writable = dir / "writable-token";
    fs::remove_all(writable);
    RunResult run = Velmora("run " + (dir / "out/sample.apk").string() + " --fixed-step 0.02 --frames 100000 --fail-on-error --writable " +
                            writable.string() + " --sdk " + settings.string());
    ASSERT_EQ(run.status, 0) << run.output;
    // Proves that the login took place with this account. Without it, the checks for an absent
    // token would also pass for a game that did not log in.
    EXPECT_THAT(run.output, HasSubstr("Game SDK login success, userId: 777001 isNew: True"));
    // Shows that a message with the token field was logged and that its value was replaced, not
    // that the message was left out.
    EXPECT_THAT(run.output, HasSubstr(R"("token":"***")"));
    EXPECT_THAT(run.output, Not(HasSubstr(token)));
    int files = 0;
    // Walks the whole scratch folder and not just the writable one, so the captured run log and
    // files left elsewhere under dir are searched as well.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // The settings file is skipped because the test itself wrote the token there. A new test
        // that stores this value in another file under dir would make this one fail.
        if (!entry.is_regular_file() || entry.path() == settings) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
        // Counted so that a scan that finds nothing to read cannot pass as a scan that finds no
        // token.
        ++files;
    }
    EXPECT_GT(files, 3);  // the preferences, the save, the run's log among them
    // A settings file the emulator cannot follow stops the run before it starts.
    Write(settings, R"({"login": {"delay": "soon"}})");
    run = Velmora("run " + (dir / "out/sample.apk").string() + " --fixed-step 0.02 --frames 10" + Writable("w-bad-sdk") + " --sdk " +
                  settings.string());
    EXPECT_EQ(run.status, 2);
    // The message has to name the key and the accepted range, so a user can correct the file from
    // this line alone.
    EXPECT_THAT(LastLine(run.output), HasSubstr("login.delay: expected seconds from 0 to 3600"));
}

// A run ended by SIGTERM (or SIGINT) quits like a closed window: the safety save runs first.
TEST_F(RunnerTest, ASignalQuitsTheGameAndItsDataIsSaved) {
    // The script defines DataMgr.Save, which writes a recognisable text, and the scene has a
    // SafetySave object with the ShowScreenInfo component. Nothing in the script calls the save,
    // so the text can reach the disk only if the engine calls it on the way out.
    const fs::path game = FixtureGame("signal", R"(
require('UIConfig')
DataMgr = {}
function DataMgr.Save(now)
    CS.GameFramework.StoreableSystem.StoreableManager.Instance:SaveJson(nil, {ended = "by a signal", now = tostring(now)})
end
Game = {}
function Game.Start() CS.Engine.Debug.Log("ready for the signal") end
)",
                                       {{"bin/Main.scene.json", R"({"objects": [
  {"name": "EventSystem"},
  {"name": "UICamera", "components": [{"type": "Engine.Camera"}]},
  {"name": "InitCanvas", "components": [{"type": "Engine.CanvasGroup"}]},
  {"name": "GameRoot", "components": [{"type": "Game.VelmoraGameRoot"}]},
  {"name": "SafetySave", "components": [{"type": "Game.Common.ShowScreenInfo"}]}]})"}});
    // Both signals must behave alike. Each round gets an empty writable folder, so the second
    // cannot pass on the save of the first.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path writable = dir / "writable-signal";
        fs::remove_all(writable);
        const fs::path log = dir / "signal.log";
        // Without this, the wait below could find the ready line of the previous round before the
        // new process has truncated the log, and the signal would be sent too early.
        fs::remove(log);
        // The real clock: the game runs until it is told to stop.
        const pid_t pid = fork();
        // The process is started with fork and exec, not through Velmora, so that pid is the
        // runner itself. With a shell and timeout in between, the signal would go to one of them.
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Standard output and standard error share one descriptor and thus one file position,
            // so their lines follow each other and do not overwrite one another.
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            // execl returns only on failure. The child then leaves through _exit, because
            // returning into the test would run the rest of the suite twice, including the
            // tear-down that deletes the folder the parent still uses.
            const std::string binary = std::string(VELMORA_BIN_DIR) + "/velmora";
            ::execl(binary.c_str(), binary.c_str(), "run", game.c_str(), "--writable", writable.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Reads the file again at each call because the child keeps adding to it. A log that does
        // not exist yet gives an empty string, which the waiting loop takes as not ready.
        auto logText = [&] {
            std::ifstream in(log);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        // Start-up runs on the real clock and may be slow on a busy machine, hence up to 60 s. The
        // steady clock is not affected when the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (logText().find("ready for the signal") == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The signal must come after Game.Start has run, since the test is about a game in
        // progress. If the wait timed out, this stops the test and prints the log.
        ASSERT_THAT(logText(), HasSubstr("ready for the signal"));
        ::kill(pid, signal);
        int status = 0;
        pid_t done = 0;
        // 1500 polls with 20 ms between them make 30 s. With WNOHANG, waitpid returns 0 while the
        // child is running and its pid once it has ended, so a hanging runner cannot block the
        // test.
        for (int i = 0; i < 1500 && done == 0; ++i) {
            done = ::waitpid(pid, &status, WNOHANG);
            if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // SIGKILL cannot be caught, so the blocking waitpid after it will return, and no process
        // outlives the failed test.
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the runner did not stop within 30 s of the signal\n" << logText();
        }
        // A process ended by the signal's default action has not exited in this sense. The check
        // therefore requires that the runner handled the signal, and WEXITSTATUS below has a
        // meaning only when it holds.
        ASSERT_TRUE(WIFEXITED(status)) << logText();
        EXPECT_EQ(WEXITSTATUS(status), 0) << logText();
        EXPECT_THAT(logText(), HasSubstr(signal == SIGTERM ? "velmora: SIGTERM received: quitting" : "velmora: SIGINT received: quitting"));
        // The same text as for a game that quits by itself, which shows that the signal takes the
        // ordinary way out.
        EXPECT_THAT(logText(), HasSubstr("(the game quit)"));
        std::ifstream save(writable / "velmora/default/GameSave.txt");
        const std::string saved((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
        // This text comes only from the fixture's DataMgr.Save, so it proves that the save ran and
        // reached the disk before the process ended.
        EXPECT_THAT(saved, HasSubstr("by a signal")) << logText();
    }
}
