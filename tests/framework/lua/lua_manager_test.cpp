/*
 * Runs LuaManager against small scripts written to a temporary folder and checks what reaches the
 * Lua globals and the log. A test writes its scripts first, then calls DoInit, which loads the
 * Game module from the folder, and then drives the manager further. Errors raised by Lua code are
 * logged rather than thrown, so the fixture records log messages and the tests count them. The
 * cases cover starting, stopping and restarting the game, module loading, generated aliases, chunk
 * names in error messages and reloading code in a live module.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/lua/lua.h"
#include "framework/lua/lua_manager.h"

using namespace GameFramework;
using namespace GameFramework::LuaRuntimeSystem;
namespace fs = std::filesystem;

namespace {

class LuaManagerTest : public ::testing::Test {
protected:
    fs::path dir;
    std::vector<std::pair<Engine::LogType, std::string>> logs;
    int token = 0;

    void SetUp() override {
        Engine::Runtime::Reset();
        ResetSingletonsForTests();
        // Process id and test name together keep test processes running side by side out of each
        // other's folders; a rerun within one process gets the same path, hence the remove_all.
        dir = fs::temp_directory_path() / ("velmora-lua-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The source has to be in place before a test calls DoInit, which already reads Game from
        // it.
        LuaManager::SetScriptSource(std::make_shared<FolderScriptSource>(dir.string()));
        Engine::Debug::SetConsoleOutput(false);
        // The listener captures this, so TearDown must remove it before the fixture is destroyed.
        // Entries are stored type first, although the callback receives the type last.
        token = Engine::Debug::AddLogListener(
            [this](const std::string& m, const std::string&, Engine::LogType t) { logs.emplace_back(t, m); });
    }
    void TearDown() override {
        Engine::Debug::RemoveLogListener(token);
        Engine::Debug::SetConsoleOutput(true);
        Engine::Runtime::Reset();
        ResetSingletonsForTests();
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the script is on disk before the
    // next line runs. Binary mode keeps newlines and the byte order mark exactly as given. An
    // existing script of that name is overwritten.
    void Script(const std::string& asset, const std::string& text) { std::ofstream(dir / asset, std::ios::binary) << text; }
    // Copies the error messages in the order they were logged, so back() is the latest. The list
    // covers everything since SetUp unless a test clears logs.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (auto& [t, m] : logs)
            if (t == Engine::LogType::Error) out.push_back(m);
        return out;
    }
    LuaManager& Manager() { return *LuaManager::Instance(); }
};

}  // namespace

TEST_F(LuaManagerTest, BootsTheGameModuleAndStartsIt) {
    Script("Game.lua.bytes", "Game = { started = 0 }\nfunction Game.Start() Game.started = Game.started + 1 end\n");
    Manager().DoInit();
    EXPECT_EQ(logs.front().second, "初始化Lua环境!");
    Manager().StartGame();
    EXPECT_EQ(Manager().GetTable("Game").Get<int64_t>("started"), 1);
    // The dictionary is keyed by asset file name, not by the module name that require was given.
    EXPECT_EQ(Manager().LuaFileRelativePathDic.count("Game.lua.bytes"), 1u);
    // A second initialisation is reported as an error and does not throw.
    Manager().InitLuaEnv();
    EXPECT_EQ(Errors().back(), "重复初始化Lua环境!");
}

TEST_F(LuaManagerTest, LoaderDropsFoldersAndByteOrderMark) {
    Script("Game.lua.bytes", "");
    // The three leading bytes are the UTF-8 byte order mark, which would be a syntax error if it
    // reached the Lua parser. The last hex escape ends at the r of return; a script starting with
    // a letter from a to f would be swallowed into it.
    Script("LoginView.lua.bytes", "\xEF\xBB\xBFreturn { name = 'login' }\n");
    Manager().DoInit();
    Manager().SafeDoString("LoginName = require('ui.login.LoginView').name");
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Manager().GetLuaEnv()->Global().Get<std::string>("LoginName"), "login");
    // ReadFile rewrites its argument: the folders go and the extension is added, so
    // ui.login.LoginView comes back as LoginView.lua.bytes. Hence a named variable instead of a
    // literal.
    std::string name = "ui.login.LoginView";
    EXPECT_TRUE(LuaLoader::Current()->ReadFile(name).has_value());
    EXPECT_EQ(name, "LoginView.lua.bytes");
}

TEST_F(LuaManagerTest, FailingChunkLogsOneLineWithTheChunkText) {
    Script("Game.lua.bytes", "");
    Manager().DoInit();
    Manager().SafeDoString("error('broken')");
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    // The line is built as environment name, " : ", chunk text, " >> " and then the Lua error.
    EXPECT_THAT(errors[0], ::testing::StartsWith(std::string(Engine::LuaEnv::kName) + " : error('broken') >> "));
    EXPECT_THAT(errors[0], ::testing::HasSubstr("broken"));
    Manager().LoadScript("Missing");
    EXPECT_EQ(Errors().size(), 2u);  // module not found, logged and swallowed
}

TEST_F(LuaManagerTest, StartGameWithoutGameTableAndStopGuards) {
    Script("Game.lua.bytes", "Stopped = false\n");
    Manager().DoInit();
    Manager().StartGame();  // no global "Game": nothing happens
    Manager().StopGameMain();
    EXPECT_TRUE(Errors().empty());
    // Now a Stop function exists, but HasGameStart is still false, so StopGameMain leaves it
    // alone. Setting the flag by hand below shows that the flag is what held it back.
    Manager().SafeDoString("Game = { Stop = function() Stopped = true end }");
    Manager().StopGameMain();
    EXPECT_FALSE(Manager().GetLuaEnv()->Global().Get<bool>("Stopped"));
    Manager().HasGameStart = true;
    Manager().StopGameMain();
    EXPECT_TRUE(Manager().GetLuaEnv()->Global().Get<bool>("Stopped"));
}

TEST_F(LuaManagerTest, RestartClearsGameGlobalsAndModules) {
    Script("Game.lua.bytes", "Game = {}\nScore = 10\n");
    Manager().DoInit();
    Manager().SafeDoString("keep = type(CS)");
    Manager().Restart();
    // Taken after Restart so that the checks read the globals it leaves behind. What the game
    // script defined is gone, while the standard library and the CS bridge must remain usable.
    auto g = Manager().GetLuaEnv()->Global();
    EXPECT_TRUE(g.Get<Engine::LuaValue>("Score").IsNil());
    EXPECT_TRUE(g.Get<Engine::LuaValue>("Game").IsNil());
    EXPECT_FALSE(g.Get<Engine::LuaValue>("print").IsNil());
    EXPECT_FALSE(g.Get<Engine::LuaValue>("CS").IsNil());
    // The loader refuses a file name it already served, so a second require of Game fails.
    Manager().LoadScript("Game");
    // Exactly one: Restart itself logged no error, and the refused require logged one.
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(LuaManagerTest, PathsAndDispose) {
    EXPECT_EQ(LuaManager::ToPackagePath("C:\\x\\y"), "C:/x/y/?.lua");
    // A trailing slash is not doubled.
    EXPECT_EQ(LuaManager::ToPackagePath("/a/"), "/a/?.lua");
    Script("Game.lua.bytes", "");
    Manager().DoInit();
    // Held across DestroySelf on purpose, so that the handle outlives the environment it came
    // from.
    auto table = Manager().CreateNewTable();
    EXPECT_FALSE(table.IsNil());
    Manager().DestroySelf();
    table.Release();  // safe after the environment is gone
}

namespace {
struct AliasProbe {
    int Answer() const { return 42; }
};
struct AliasKept {};
}  // namespace

TEST_F(LuaManagerTest, InitConstantDefineDefinesMissingAliasesOnly) {
    // A function-local static binds the classes once per process, even when the test is repeated.
    static const bool bound = [] {
        Engine::Lua::Class<AliasProbe>("Game.Test.AliasProbe").Constructor<>().Method("Answer", &AliasProbe::Answer);
        Engine::Lua::Class<AliasKept>("Game.Test.AliasKept").Constructor<>();
        return true;
    }();
    (void)bound;
    Script("Game.lua.bytes", "");
    // The first line names AliasProbe only inside a comment, so its alias must still be generated.
    // The second binds AliasKept's type under another name, MyKept; that counts as defined, so no
    // global AliasKept appears.
    Script("ConstantDefine.lua.bytes",
           "-- AliasProbe = CS.Game.Test.AliasProbe (a comment does not count)\n"
           "MyKept = CS.Game.Test.AliasKept\n");
    Manager().DoInit();
    Manager().InitConstantDefine();
    auto g = Manager().GetLuaEnv()->Global();
    EXPECT_FALSE(g.Get<Engine::LuaValue>("AliasProbe").IsNil());  // emitted by InitConstantDefine
    EXPECT_TRUE(g.Get<Engine::LuaValue>("AliasKept").IsNil());    // the script defines it itself
    bool logged = false;
    // rfind with position 0 matches only at the start, making this a prefix test on each message.
    for (auto& [t, m] : logs)
        if (m.rfind("InitConstantDefine Content:\n", 0) == 0) {
            logged = true;
            EXPECT_THAT(m, ::testing::HasSubstr("AliasProbe = CS.Game.Test.AliasProbe\n"));
            EXPECT_THAT(m, ::testing::Not(::testing::HasSubstr("AliasKept = ")));
        }
    EXPECT_TRUE(logged);
    // Constructing an object and calling it proves that the generated alias refers to the real
    // class, not just to some non-nil value.
    Manager().SafeDoString("Probe = AliasProbe():Answer()");
    EXPECT_EQ(g.Get<int64_t>("Probe"), 42);
}

// Chunks are named by the source paths the Lua bundle records; a package without the record (or
// with a damaged one) names them by asset, as before.
TEST_F(LuaManagerTest, ChunksAreNamedBySourcePathWhenTheBundleRecordsThem) {
    struct Case {
        std::string record;  // the LuaSourcePaths asset; empty: none
        std::string where;
    };
    // Only the first record gives a usable path for Rules. The truncated JSON and the record with
    // unusable values must fall back to the asset name without stopping the boot.
    const std::vector<Case> cases = {
        {R"({"Game.lua.bytes": "lua/Game.lua", "Rules.lua.bytes": "lua/game/Rules.lua"})", "lua/game/Rules.lua:1: no rules"},
        {"", "Rules.lua.bytes:1: no rules"},
        {"[1, 2", "Rules.lua.bytes:1: no rules"},
        {R"({"Rules.lua.bytes": "", "Game.lua.bytes": 3})", "Rules.lua.bytes:1: no rules"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // Each case needs a fresh environment and an empty folder. The framework's own SetUp and
        // final TearDown close the pairs around this loop.
        TearDown();
        SetUp();
        if (!c.record.empty()) Script("LuaSourcePaths", c.record);
        // pcall stores the error in Game.err, so the failing Rules module does not stop Game from
        // loading and the message can be read back.
        Script("Game.lua.bytes", "Game = {}\nlocal ok, err = pcall(require, 'game.Rules')\nGame.err = err\n");
        Script("Rules.lua.bytes", "error('no rules')\n");
        Manager().DoInit();
        EXPECT_THAT(Manager().GetTable("Game").Get<std::string>("err"), ::testing::HasSubstr(c.where));
    }
}

// A reload runs the new text as the module and patches it into the live one: functions swapped in
// place (holders of the module see them), data kept, locals of the old chunk shared; an error
// leaves the old code and the globals as they were.
TEST_F(LuaManagerTest, ReloadPatchesTheLiveModuleAndKeepsOldCodeOnErrors) {
    Script("Game.lua.bytes", "Game = {}\nlocal Counter = require('Counter')\nGame.counter = Counter\n");
    Script("Counter.lua.bytes", "local M = { count = 0 }\nlocal step = 1\nfunction M.Tick() M.count = M.count + step return 'v1' end\n"
                                "function M.Step(s) step = s end\nreturn M\n");
    Manager().DoInit();
    // This handle is taken before the reload and used throughout, so it sees new functions only if
    // the live table itself is patched.
    Engine::LuaTable counter = Manager().GetTable("Game").GetTable("counter");
    // Sets the local step to 5, so the first Tick takes count from 0 to 5.
    counter.GetFunction("Step").Call(5);
    EXPECT_EQ(counter.GetFunction("Tick").Invoke<std::string>(), "v1");
    EXPECT_EQ(counter.Get<int64_t>("count"), 5);

    EXPECT_EQ(Manager().ReloadScript("Counter.lua.bytes", "lua/Counter.lua",
                                     "local M = { count = 0, added = true }\nlocal step = 1\n"
                                     "function M.Tick() M.count = M.count + step * 10 return 'v2' end\n"
                                     "function M.OnReload(self) self.reloaded = (self.reloaded or 0) + 1 end\nreturn M\n"),
              LuaManager::ReloadResult::Reloaded);
    EXPECT_EQ(counter.GetFunction("Tick").Invoke<std::string>(), "v2");  // the same table, new code
    // 5 + 5 * 10 = 55. Had the new chunk kept its own step of 1 the result would be 15, and a
    // count reset to 0 would give 50.
    EXPECT_EQ(counter.Get<int64_t>("count"), 55);                        // data kept, old local `step` shared
    EXPECT_TRUE(counter.Get<bool>("added"));
    // OnReload ran once on the live table: nil counts as 0, plus 1.
    EXPECT_EQ(counter.Get<int64_t>("reloaded"), 1);

    // One text fails to compile; the other fails while running, after it has already assigned the
    // global Game, so that assignment has to be undone.
    const struct {
        const char* text;
        const char* error;
    } broken[] = {
        {"local M = = 1\n", "lua/Counter.lua:1:"},
        {"Game = { replaced = true }\nerror('half way')\n", "lua/Counter.lua:2: half way"},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.text);
        // Starts the count afresh, so the single error expected below belongs to this reload.
        logs.clear();
        EXPECT_EQ(Manager().ReloadScript("Counter.lua.bytes", "lua/Counter.lua", b.text), LuaManager::ReloadResult::Failed);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_THAT(Errors()[0], ::testing::HasSubstr("reloading lua/Counter.lua failed; the old code goes on running: "));
        EXPECT_THAT(Errors()[0], ::testing::HasSubstr(b.error));
        EXPECT_EQ(counter.GetFunction("Tick").Invoke<std::string>(), "v2");
        EXPECT_FALSE(Manager().GetTable("Game").Get<Engine::LuaValue>("replaced"));  // the global Game is the old one
    }
    // A script not loaded yet is not run; its text waits for its require.
    EXPECT_EQ(Manager().ReloadScript("Later.lua.bytes", "lua/Later.lua", "return 'fresh'"), LuaManager::ReloadResult::NotLoaded);
    // No Later script was written to the folder, so this text can only be the one handed to
    // ReloadScript.
    EXPECT_EQ(Manager().GetLuaEnv()->DoString("return require('Later')").at(0).As<std::string>(), "fresh");
}
