// A game team's daily loop with the runner as a process: a game run straight from its source
// folder, tracebacks that name the source paths, a watched script changing the running game
// within a frame, the console's chunks between frames, the exit report and the log's options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>

#include "tests/support/run_process.h"
#include "tests/support/startup_scripts.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using VelmoraTest::kMainScene;
using VelmoraTest::RunResult;

void Write(const fs::path& path, const std::string& text) { VelmoraTest::WriteFile(path, text); }

class DailyLoop : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("velmora-daily-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A source folder: the start-up scripts, the main scene and the given files.
    fs::path Source(const std::vector<std::pair<std::string, std::string>>& files) {
        const fs::path source = dir / "game";
        for (const auto& [file, text] : VelmoraTest::StartupScripts()) Write(source / file, text);
        Write(source / "bin/Main.scene.json", kMainScene);
        for (const auto& [file, text] : files) Write(source / file, text);
        return source;
    }

    // Bounded: killed after two minutes. `input` becomes standard input; runs get a writable
    // folder of the test's own.
    RunResult Velmora(const std::string& args, const std::string& input = "") {
        const fs::path log = dir / "run.log", in = dir / "stdin.txt";
        Write(in, input);
        const std::string writable = args.rfind("run ", 0) == 0 ? " --writable " + (dir / "writable").string() : "";
        const std::string cmd = "timeout -k 5 120 " + std::string(VELMORA_BIN_DIR) + "/velmora " + args + writable + " < " +
                                in.string();
        return VelmoraTest::RunToLog(cmd, log);
    }
};

// The frame of the first line that matches, from --log-frames' "[frame N]"; -1 when none does.
long FrameOf(const std::string& output, const std::string& needle) {
    std::istringstream lines(output);
    std::string line;
    static const std::regex frame(R"(^\[frame (\d+)\])");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (line.find(needle) != std::string::npos && std::regex_search(line, m, frame)) return std::stol(m[1]);
    }
    return -1;
}

}  // namespace

// From source as from a package: the game runs, and errors in the entry module, in Game.Start,
// in a UI hook, in a routine and in a delayed UI callback name the script by its source path,
// with the whole traceback.
TEST_F(DailyLoop, RunsFromSourceAndErrorsNameSourcePaths) {
    const std::string hud = R"(-- lua/ui/HudContext.lua
local UI = CS.Game.UISystem
local hud = UI.LuaUIContext("Hud")
local context, view = {}, {}
function context.Init(self)
  local v = UI.LuaUIView("HudView")
  v:ConnectLua(view)
  self:RegisterView(v, true)
end
function view.Open(self)
  self:DelayCall(self, 0.05, function() error("the delayed call broke") end)
  local missing = nil
  return missing.field
end
hud:ConnectLua(context)
return hud
)";
    const fs::path source = Source({
        {"lua/UIConfig.lua", "UIConfig = { Contexts = {'Loading', 'HudContext'}, Frameworks = { Login = {'Hud'} } }\nModelConfig = {}\n"},
        {"lua/ui/HudContext.lua", hud},
        {"lua/Game.lua", "require('UIConfig')\nlocal Rules = require('game.Rules')\nGame = {}\n"
                         "function Game.Start() Rules.Check() end\n"},
        {"lua/game/Rules.lua", "local Rules = {}\nfunction Rules.Check()\n  CS.Engine.Debug.Log('rules checked')\nend\n"
                               "function Rules.Broken()\n  error('no rules today')\nend\nreturn Rules\n"},
    });
    RunResult ok = Velmora("run " + source.string() + " --fixed-step 0.02 --frames 30");
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_THAT(ok.output, HasSubstr("[log] velmora: starting source folder "));
    EXPECT_THAT(ok.output, HasSubstr("rules checked"));
    // The view's hook: the location, then the traceback through the source paths.
    EXPECT_THAT(ok.output, HasSubstr("lua/ui/HudContext.lua:13: attempt to index a nil value (local 'missing')"));
    EXPECT_THAT(ok.output, HasSubstr("stack traceback:"));
    EXPECT_THAT(ok.output, HasSubstr("lua/ui/HudContext.lua:13: in "));
    EXPECT_THAT(ok.output, HasSubstr("lua/ui/HudContext.lua:11: the delayed call broke"));
    EXPECT_THAT(ok.output, Not(HasSubstr(".lua.bytes")));

    // Game.Start failing deep down: the last line names the place, the log has the traceback.
    Write(source / "lua/Game.lua", "require('UIConfig')\nlocal Rules = require('game.Rules')\nGame = {}\n"
                                   "function Game.Start() Rules.Broken() end\n");
    RunResult failed = Velmora("run " + source.string() + " --fixed-step 0.02 --frames 30");
    EXPECT_EQ(failed.status, 5) << failed.output;
    EXPECT_THAT(failed.output, HasSubstr("velmora: the game failed to start: Game.Start failed: lua/game/Rules.lua:6: no rules today"));
    EXPECT_THAT(failed.output, HasSubstr("lua/game/Rules.lua:6: in function 'game.Rules.Broken'"));
    EXPECT_THAT(failed.output, HasSubstr("lua/Game.lua:4: in "));

    // Errors in the terms of the game's own configuration.
    Write(source / "lua/UIConfig.lua", "UIConfig = { Contexts = {'Loading', 'HudContext'}, Frameworks = { Login = {'Hud', 'Shop'} } }\nModelConfig = {}\n");
    Write(source / "lua/Game.lua", "require('UIConfig')\nGame = {}\nfunction Game.Start() CS.Game.UISystem.UIManager.Instance:ChangeUIFramework('Main') end\n");
    RunResult named = Velmora("run " + source.string() + " --fixed-step 0.02 --frames 30");
    EXPECT_THAT(named.output, HasSubstr("the UI framework 'Login' in UIConfig.Frameworks lists the context 'Shop', which no script in UIConfig.Contexts registered"));
    EXPECT_THAT(named.output, HasSubstr("(the UI framework 'Main' is not in UIConfig.Frameworks, which has Login)"));

    // A source folder that does not pack says which file and why.
    Write(source / "config/Items.json", "{\"1\": ");
    RunResult bad = Velmora("run " + source.string() + " --fixed-step 0.02 --frames 30");
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_THAT(bad.output, HasSubstr("velmora: cannot start the game: the source folder does not pack: "));
    EXPECT_THAT(bad.output, HasSubstr("config/Items.json: invalid JSON"));
}

// --watch: the game itself rewrites its view's script at a known frame (as an editor would
// save it), so the frame the change takes effect in is exact. The open view keeps its fields,
// gets the new hooks and its refresh hook; a broken save is logged with its place and the last
// good code goes on running.
TEST_F(DailyLoop, WatchedScriptChangesTakeEffectInTheNextFrame) {
    const auto version = [this](const std::string& tag, const std::string& then) {
        return R"(local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log
local hud = UI.LuaUIContext("Hud")
local context, view = {}, {}
function context.Init(self)
  local v = UI.LuaUIView("HudView")
  v:ConnectLua(view)
  self:RegisterView(v, true)
end
function view.Open(self) view.frames = 0 end
function view.Refresh(self) Log(")" + tag + R"( refreshed after " .. view.frames .. " frames") end
function view.Update(self)
  view.frames = view.frames + 1
  Log(")" + tag + R"( update " .. view.frames)
  )" + then + R"(
end
hud:ConnectLua(context)
return hud
)";
    };
    const fs::path next = dir / "next", broken = dir / "broken";
    const auto save = [](const fs::path& from) {
        return "local f = io.open('" + from.string() + "') local text = f:read('a') f:close() "
               "f = io.open(SOURCE_HUD, 'w') f:write(text) f:close()";
    };
    Write(next, version("v2", "if view.frames == 10 then " + save(broken) + " end if view.frames == 15 then CS.Engine.Application.Quit() end"));
    Write(broken, "local x = = 1\n");
    const fs::path source = Source({
        {"lua/UIConfig.lua", "UIConfig = { Contexts = {'Loading', 'HudContext'}, Frameworks = { Login = {'Hud'} } }\nModelConfig = {}\n"},
        {"lua/ui/HudContext.lua", version("v1", "if view.frames == 5 then " + save(next) + " end")},
        {"lua/Game.lua", "SOURCE_HUD = '" + (dir / "game/lua/ui/HudContext.lua").string() + "'\n"
                         "require('UIConfig')\nGame = {}\nfunction Game.Start() end\n"},
    });
    RunResult run = Velmora("run " + source.string() + " --watch --fixed-step 0.02 --frames 600 --log-frames");
    EXPECT_EQ(run.status, 0) << run.output;
    const long saved = FrameOf(run.output, "v1 update 5");
    ASSERT_GT(saved, 0) << run.output;
    EXPECT_EQ(FrameOf(run.output, "reloaded lua/ui/HudContext.lua"), saved) << run.output;
    EXPECT_EQ(FrameOf(run.output, "v2 refreshed after 5 frames"), saved) << run.output;
    EXPECT_EQ(FrameOf(run.output, "v2 update 6"), saved + 1) << run.output;  // the fields stayed
    EXPECT_EQ(FrameOf(run.output, "v1 update 6"), -1) << run.output;
    // The broken save: its place in the log, and v2 goes on.
    EXPECT_THAT(run.output, HasSubstr("reloading lua/ui/HudContext.lua failed; the old code goes on running: lua/ui/HudContext.lua:1:"));
    EXPECT_GT(FrameOf(run.output, "v2 update 15"), FrameOf(run.output, "v2 update 10")) << run.output;

    // --watch needs the sources, not a packed game.
    const fs::path out = dir / "packed";
    ASSERT_EQ(std::system((std::string(VELMORA_BIN_DIR) + "/velmora-pack build -q " + source.string() + " -o " + out.string()).c_str()), 0);
    RunResult packed = Velmora("run " + out.string() + " --watch --frames 3");
    EXPECT_EQ(packed.status, 2) << packed.output;
    EXPECT_THAT(packed.output, HasSubstr("velmora: cannot start the game: --watch needs the game's source folder"));
}

// Chunks typed at the console run on the main thread between frames: expressions print their
// values (tables dumped readably), statements and multi-line chunks run, errors show their
// place, and the inspection commands list the UI, bundles and the scene tree.
TEST_F(DailyLoop, ConsoleRunsChunksBetweenFramesAndInspects) {
    const fs::path source = Source({{"lua/Game.lua", "require('UIConfig')\nGame = { level = 3 }\nfunction Game.Start() end\n"}});
    const std::string typed =
        "1 + 1\n"
        "at = CS.Engine.Time.FrameCount\n"
        "CS.Engine.Time.FrameCount - at\n"  // the next chunk runs one frame later
        "Game.level\n"
        "t = {b = {2, 3}, a = 'x', [10] = true}\n"
        "t\n"
        "function later()\n"
        "  return CS.Engine.Time.FrameCount > 0\n"
        "end\n"
        "later()\n"
        "error('typed wrong')\n"
        ":ui\n"
        ":bundles\n"
        ":tree\n"
        ":nonsense\n"
        "CS.Engine.Application.Quit()\n";
    RunResult run = Velmora("run " + source.string() + " --console --fixed-step 0.02 --frames 600", typed);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("the game quit"));
    for (const char* shown : {"\n2\n", "\n1\n", "\n3\n", "{\n  [10] = true,\n  a = \"x\",\n  b = {\n    2,\n    3\n  }\n}\n", "\ntrue\n",
                              "console:1: typed wrong", "context Loading awake", "\nlua_velmora refs ", "scene Main",
                              "  GameRoot [VelmoraGameRoot]", "unknown command :nonsense"})
        EXPECT_THAT(run.output, HasSubstr(shown));
}

// --report at exit; --log-level and --quiet decide what the terminal shows, not what is logged.
TEST_F(DailyLoop, ReportAndLogOptions) {
    const fs::path source = Source({{"lua/Game.lua", "require('UIConfig')\nGame = {}\nfunction Game.Start()\n"
                                                     "  CS.Engine.Debug.LogWarning('mind the gap')\n  CS.Engine.Application.Quit()\nend\n"}});
    const std::string run = "run " + source.string() + " --fixed-step 0.02 --frames 300";
    RunResult report = Velmora(run + " --report");
    EXPECT_EQ(report.status, 0) << report.output;
    EXPECT_THAT(report.output, HasSubstr("velmora report\n  frames "));
    EXPECT_THAT(report.output, HasSubstr(" 1 warning, 0 error\n"));
    EXPECT_THAT(report.output, HasSubstr("  bundles held:\n    GameRes refs 1\n"));
    EXPECT_THAT(report.output, HasSubstr("  UI:\n    context Loading awake\n"));

    struct Case {
        std::string options;
        std::vector<std::string> shown, hidden;
    };
    const std::vector<Case> cases = {
        {"", {"[log] AndroidAssetHelper Init", "[warning] mind the gap", "[log] velmora: stopped after"}, {}},
        {" --quiet", {"[warning] mind the gap", "[log] velmora: stopped after"}, {"AndroidAssetHelper Init", "Register LoadingUIContext"}},
        {" --log-level warning", {"[warning] mind the gap"}, {"[log]"}},
        {" --log-level error --color always", {}, {"[log]", "[warning]", "\x1b[33m"}},
        {" --log-level warning --color always", {"\x1b[33m[warning]\x1b[0m mind the gap"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        RunResult r = Velmora(run + c.options);
        EXPECT_EQ(r.status, 0) << r.output;
        for (const auto& s : c.shown) EXPECT_THAT(r.output, HasSubstr(s));
        for (const auto& h : c.hidden) EXPECT_THAT(r.output, Not(HasSubstr(h)));
    }
}

// The game `velmora new` writes runs at once; with --watch a changed configuration table is read
// anew (the console, one chunk per gap between frames, edits the file and reads it back).
TEST_F(DailyLoop, TheNewGameRunsAndReloadsItsConfiguration) {
    const fs::path game = dir / "my-game";
    RunResult made = Velmora("new " + game.string());
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(fs::exists(game / "lua/Game.lua"));
    EXPECT_EQ(Velmora("new " + game.string()).status, 64);  // never over an existing game

    // A folder so deep that its first files fit in a path and its later ones do not: the write
    // fails half-way, and nothing of it is left for the next try to stumble on.
    fs::path deep = dir / "deep";
    while (deep.string().size() + 256 < 4060) deep /= std::string(250, 'd');
    deep /= std::string(4060 - deep.string().size() - 1, 'e');
    RunResult half = Velmora("new " + deep.string());
    EXPECT_EQ(half.status, 2) << half.output;
    EXPECT_THAT(half.output, HasSubstr("nothing was kept"));
    EXPECT_FALSE(fs::exists(dir / "deep"));  // nor the folders made on the way to it

    RunResult run = Velmora("run " + game.string() + " --fixed-step 0.02 --frames 60 --fail-on-error");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("LoginView shows: Hello from a new Velmora game"));
    EXPECT_THAT(run.output, HasSubstr("Game.Start: play number 1"));

    const std::string json = R"({"_meta": {"KeyType": 3, "MemberMeta": {"MemberMetas": [{"Key": "text", "MetaType": 3}]}}, "_data": {"greeting": {"text": "Edited"}}})";
    const std::string typed =
        "U = CS.GameFramework.ConfigureSystem.LuaCfgUtils\n"
        "function greeting() local t, r, o = {}, {}, {} local k = function(s, a, b) s[a] = b end "
        "U.luaGetConfigure(U.configureRoot(), t, 'Text', k, k, k, k) U.luaGetConfigure(t.Text, r, 'greeting', k, k, k, k) "
        "U.luaDumpConfigure(r.greeting, o, k, k, k, k) return o.text end\n"
        "greeting()\n"
        "f = io.open('" + (game / "config/Text.json").string() + "', 'w') f:write('" + json + "') f:close()\n"
        "greeting()\n"
        "CS.Engine.Application.Quit()\n";
    RunResult watched = Velmora("run " + game.string() + " --watch --console --fixed-step 0.02 --frames 600 --fail-on-error", typed);
    EXPECT_EQ(watched.status, 0) << watched.output;
    EXPECT_THAT(watched.output, HasSubstr("\n\"Hello from a new Velmora game\"\n"));
    EXPECT_THAT(watched.output, HasSubstr("reloaded config/Text.json"));
    EXPECT_THAT(watched.output, HasSubstr("\n\"Edited\"\n"));
}

// --watch and templates: a template nobody holds is read from the new file at its next load.
TEST_F(DailyLoop, WatchedTemplatesLoadFromTheNewFile) {
    const auto box = [](const std::string& child) {
        return R"({"name": "Box", "components": [{"type": "Engine.RectTransform"}], "children": [{"name": ")" + child +
               R"(", "components": [{"type": "Engine.RectTransform"}]}]})";
    };
    const fs::path source = Source({{"lua/Game.lua", "require('UIConfig')\nGame = {}\nfunction Game.Start() end\n"},
                                    {"bundles/extra/Box.prefab.json", box("Lid")}});
    Write(dir / "next.json", box("Ribbon"));
    const std::string load = "CS.GameFramework.GameAPI.InstantiateAsync('Box', 'extra', function(b) "
                             "CS.Engine.Debug.Log('box holds ' .. b.Transform:GetChild(0).Name) CS.Engine.Object.Destroy(b) end)\n";
    std::string wait;
    for (int i = 0; i < 30; ++i) wait += "_ = 0\n";  // one chunk per gap between frames
    const std::string typed = load + wait +
                              "f = io.open('" + (dir / "next.json").string() + "') t = f:read('a') f:close() "
                              "f = io.open('" + (source / "bundles/extra/Box.prefab.json").string() + "', 'w') f:write(t) f:close()\n" +
                              wait + load + wait + "CS.Engine.Application.Quit()\n";
    RunResult run = Velmora("run " + source.string() + " --watch --console --fixed-step 0.02 --frames 2000 --fail-on-error", typed);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("box holds Lid"));
    EXPECT_THAT(run.output, HasSubstr("velmora: packed the source tree again"));
    EXPECT_THAT(run.output, HasSubstr("box holds Ribbon"));
}

// On a terminal the console edits lines (backspace), keeps a history (up arrow) and prompts ">>"
// inside an unfinished chunk. Real clock: the game waits for the typing, bounded by --frames.
TEST_F(DailyLoop, ConsoleOnATerminalEditsLinesAndKeepsAHistory) {
    const fs::path source = Source({{"lua/Game.lua", "require('UIConfig')\nGame = {}\nfunction Game.Start() end\n"}});
    Write(dir / "type.py", R"(import os, pty, select, sys, time
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b''
def pump(done):
    global out
    end = time.time() + 10
    while time.time() < end and not done(out):
        if select.select([fd], [], [], 0.05)[0]:
            try:
                data = os.read(fd, 4096)
            except OSError:
                return
            if not data:
                return
            out += data
pump(lambda o: b'> ' in o)
steps = [(b'1+3\x7f2\r', lambda o: b'\n3\r\n' in o),             # edited to 1+2
         (b'function f()\r', lambda o: b'>> ' in o),             # the chunk goes on
         (b'return 7 end\r', lambda o: o.endswith(b'> ')),
         (b'f()\r', lambda o: o.count(b'7\r\n') == 1),
         (b'\x1b[A\r', lambda o: o.count(b'7\r\n') == 2),        # the history's f()
         (b'CS.Engine.Application.Quit()\r', lambda o: b'the game quit' in o)]
for keys, done in steps:
    os.write(fd, keys)
    pump(done)
    assert done(out), (keys, out)
os.waitpid(pid, 0)
)");
    const std::string cmd = "timeout -k 5 60 python3 " + (dir / "type.py").string() + " " + std::string(VELMORA_BIN_DIR) + "/velmora run " +
                            source.string() + " --console --frames 3000 --writable " + (dir / "writable").string() + " > " +
                            (dir / "pty.log").string() + " 2>&1";
    const int raw = std::system(cmd.c_str());
    std::ifstream log(dir / "pty.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << text.str();
}
