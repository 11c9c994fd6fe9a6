// The environment, values both ways, references, calls and loaders.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/lua/lua.h"
#include "engine/lua/lua_file_utils.h"

using namespace Engine;

namespace {

TEST(LuaEnv, OpensTheStandardLibraries) {
    LuaEnv env;
    // Types are compared by tag, so a library missing from the globals reads as nil and fails with
    // its own name in the output.
    for (const char* lib : {"math", "io", "coroutine", "debug", "utf8", "package", "string", "os", "table"})
        EXPECT_EQ(env.Global().Get<LuaValue>(lib).Type(), LUA_TTABLE) << lib;
    // Results count from 0, so [2] is the third one, the type of typeof.
    EXPECT_EQ(env.DoString("return type(print), type(CS), type(typeof)")[2].As<std::string>(), "function");
}

TEST(LuaEnv, ValuesKeepTheirTypes) {
    LuaEnv env;
    // The integer is 2^53 + 1; passing it through a double would round it to 9007199254740992. The
    // doubled backslash leaves \0 for Lua to read, which puts a zero byte inside the string.
    auto r = env.DoString("return 9007199254740993, 2.0, 'h\\0i', true, nil, {}, print");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].As<int64_t>(), 9007199254740993LL);  // beyond a double's exact range
    EXPECT_TRUE(r[0].Is<int64_t>());
    EXPECT_EQ(r[1].As<double>(), 2.0);
    // TypeName separates the two numeric subtypes, where Lua's own type() answers "number" for
    // both.
    EXPECT_EQ(r[1].TypeName(), "number");
    EXPECT_EQ(r[0].TypeName(), "integer");
    // The explicit length keeps the text after the zero byte; built from the bare literal, the
    // expected string would stop at "h".
    EXPECT_EQ(r[2].As<std::string>(), std::string("h\0i", 3));
    EXPECT_TRUE(r[3].As<bool>());
    EXPECT_TRUE(r[4].IsNil());
    EXPECT_EQ(r[5].Type(), LUA_TTABLE);
    EXPECT_EQ(r[6].Type(), LUA_TFUNCTION);
    // As throws on a mismatch instead of converting: text is not an int, and 1.5 is not cut down
    // to 1.
    EXPECT_THROW(r[2].As<int>(), InvalidCastError);
    EXPECT_THROW(env.DoString("return 1.5")[0].As<int>(), InvalidCastError);

    LuaTable g = env.Global();
    // The shift is done on an int64_t, as 1 << 62 would overflow a plain int.
    g.Set("i", int64_t{1} << 62);
    g.Set("f", 1.0);
    // Six UTF-8 bytes that form two characters, hence the utf8.len of 2 below.
    g.Set("s", std::string("\xe4\xbd\xa0\xe5\xa5\xbd"));
    EXPECT_EQ(env.DoString("return math.type(i), math.type(f), utf8.len(s)")[0].As<std::string>(), "integer");
    EXPECT_EQ(env.DoString("return math.type(f)")[0].As<std::string>(), "float");
    EXPECT_EQ(env.DoString("return utf8.len(s)")[0].As<int>(), 2);
}

TEST(LuaEnv, TablesReadThroughMetamethodsAndWriteRaw) {
    LuaEnv env;
    // Init exists only in Base, so it can be found only through __index, while n, 1 and 2 are the
    // table's own keys.
    LuaTable peer = env.DoString(R"(
        local Base = { Init = function(self) return 'base' end }
        return setmetatable({ n = 3, [1] = 'a', [2] = 'b' }, { __index = Base })
    )")[0].As<LuaTable>();
    LuaFunction init = peer.GetFunction("Init");
    EXPECT_EQ(init.Invoke<std::string>(peer), "base");
    EXPECT_EQ(peer.Get<int>("n"), 3);
    EXPECT_EQ(peer.Get<std::string>(1), "a");
    EXPECT_EQ(peer.Length(), 2);
    EXPECT_TRUE(peer.GetFunction("Missing").IsNil());
    int count = 0;
    peer.ForEach([&](const LuaValue&, const LuaValue&) { ++count; });
    // Only the raw entries n, 1 and 2 are visited; the inherited Init is not counted.
    EXPECT_EQ(count, 3);
    EXPECT_THROW(peer.Get<int>(1), InvalidCastError);

    LuaTable created = env.NewTable();
    created.Set("x", 5);
    env.Global().Set("created", created);
    EXPECT_EQ(env.DoString("return created.x")[0].As<int>(), 5);
    // Reading the global back yields a second reference to the same table, so raw equality and
    // Identity must both match.
    EXPECT_TRUE(env.GetTable("created").RawEquals(created));
    EXPECT_EQ(env.GetTable("created").Identity(), created.Identity());
    EXPECT_NE(created.Identity(), peer.Identity());
    EXPECT_EQ(LuaValue().Identity(), nullptr);
    // GetTable gives nil both for an absent name and, with print, for a value that is not a table.
    EXPECT_TRUE(env.GetTable("nothing").IsNil());
    EXPECT_TRUE(env.GetTable("print").IsNil());
    // Lua tables cannot hold a nil key, and the refusal arrives as an argument error rather than a
    // LuaError.
    EXPECT_THROW(created.Set(LuaValue(), 1), ArgumentNullError);

    // A metamethod that fails surfaces as LuaError, stack unharmed.
    LuaTable angry = env.DoString("return setmetatable({}, {__index = function() error('no reads') end})")[0].As<LuaTable>();
    // Taken before the failing read: an error path that forgot to pop would leave the stack one or
    // more slots higher each time.
    const int top = lua_gettop(env.State());
    EXPECT_THROW(angry.Get<int>("x"), LuaError);
    EXPECT_EQ(lua_gettop(env.State()), top);
}

TEST(LuaEnv, CallsTakeAndReturnAnyNumberOfValues) {
    LuaEnv env;
    // The function returns its argument count followed by the arguments, so four arguments give
    // five results and "two" lands at index 2.
    LuaFunction f = env.DoString("return function(...) return select('#', ...), ... end")[0].As<LuaFunction>();
    auto r = f.Call(1, "two", 3.5, true);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].As<int>(), 4);
    EXPECT_EQ(r[2].As<std::string>(), "two");
    std::vector<LuaValue> args = env.DoString("return 1, 2, 3");
    // CallArgs spreads the vector into separate arguments: the count is 3, not 1.
    EXPECT_EQ(f.CallArgs(args)[0].As<int>(), 3);
    EXPECT_EQ(f.Invoke<int>(), 0);
    // References may still be alive here, yet none of them occupies a stack slot.
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST(LuaEnv, LuaErrorsCarryMessageAndTraceback) {
    LuaEnv env;
    // The error is raised one call below the returned function, so finding "inner" shows that the
    // traceback was captured before the stack unwound.
    LuaFunction f = env.DoString(R"(
        local function inner() error('broken ' .. 42) end
        return function() inner() end
    )", "scripts/broken.lua")[0].As<LuaFunction>();
    try {
        f.Call();
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(e.Message().find("broken 42"), std::string::npos) << e.Message();
        EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos);
        EXPECT_NE(e.Traceback().find("inner"), std::string::npos) << e.Traceback();
        EXPECT_STREQ(e.TypeName(), "LuaError");
    }
    EXPECT_EQ(lua_gettop(env.State()), 0);
    // Non-string error objects and syntax errors.
    try {
        // A plain table has no text to use as a message, so its type is reported instead.
        env.DoString("error({})");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(e.Message().find("error object is a table value"), std::string::npos);
    }
    EXPECT_THROW(env.DoString("this is not lua"), LuaError);
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST(LuaEnv, ChunksRunWithTheirNameAndAnOptionalEnvironment) {
    LuaEnv env;
    try {
        env.DoString("error('x')", "chunk");
        FAIL();
    } catch (const LuaError& e) {
        // rfind with position 0 tests for a prefix: it can only match at the very start of the
        // message.
        EXPECT_EQ(e.Message().rfind("[string \"chunk\"]:1:", 0), 0u) << e.Message();
    }
    LuaTable sandbox = env.NewTable();
    // The third argument becomes the chunk's global table, so the assignment lands in sandbox and
    // the real globals stay untouched.
    env.DoString("value = 7", "chunk", sandbox);
    EXPECT_EQ(sandbox.Get<int>("value"), 7);
    EXPECT_TRUE(env.Global().Get<LuaValue>("value").IsNil());
    // Precompiled chunks are refused: scripts come as text.
    std::string bytecode = env.DoString("return string.dump(function() return 1 end)")[0].As<std::string>();
    // string.dump produces a binary chunk, which fails to load with the same exception type as a
    // syntax error.
    EXPECT_THROW(env.DoString(bytecode), LuaError);
}

TEST(LuaEnv, ReferencesOutliveTheEnvironment) {
    // Declared outside the block so that both references are destroyed after the environment they
    // came from.
    LuaTable kept;
    LuaFunction fn;
    {
        LuaEnv env;
        kept = env.NewTable();
        fn = env.DoString("return function() return 1 end")[0].As<LuaFunction>();
        LuaTable copy = kept;
        // Releasing one copy must not invalidate the others that refer to the same table.
        copy.Release();
        EXPECT_EQ(kept.Type(), LUA_TTABLE);
    }
    EXPECT_TRUE(kept.IsNil());
    // The two failures stay distinct: a reference whose environment has closed reports disposal,
    // while one that was never bound reports null.
    EXPECT_THROW(fn.Call(), ObjectDisposedError);
    EXPECT_THROW(LuaFunction().Call(), NullReferenceError);
    // Release on a reference whose environment is gone must return without throwing.
    kept.Release();
    fn.Release();
}

TEST(LuaEnv, ReleasedReferencesFreeTheirValues) {
    LuaEnv env;
    // Each round creates 2000 tables, drops their references at the inner brace, then collects and
    // returns the heap size in kilobytes.
    auto round = [&] {
        {
            std::vector<LuaTable> tables;
            for (int i = 0; i < 2000; ++i) tables.push_back(env.DoString("return {1, 2, 3, 4, 5, 6, 7, 8}")[0].As<LuaTable>());
        }
        // The collection has to follow the vector's destruction; while the references live, they
        // keep every table reachable.
        env.DoString("collectgarbage('collect')");
        return lua_gc(env.State(), LUA_GCCOUNT, 0);
    };
    // The first round sets the baseline, including any growth of the reference storage. Leaking
    // 2000 eight-element tables in a later round would exceed the 1 KB allowance many times over.
    const int first = round();
    EXPECT_LE(round(), first + 1);  // released slots are reused, the tables are gone
    EXPECT_LE(round(), first + 1);
}

TEST(LuaEnv, TickStepsTheCollector) {
    LuaEnv env;
    // With the collector stopped, the dead tables pile up and make the starting figure high; it
    // must be restarted before Tick can reclaim them.
    env.DoString("collectgarbage('stop'); for i = 1, 20000 do local t = {i} end; collectgarbage('restart')");
    const int before = lua_gc(env.State(), LUA_GCCOUNT, 0);
    // No full collection is requested, so the drop in memory has to come from the small steps
    // taken by Tick.
    for (int i = 0; i < 200; ++i) env.Tick();
    EXPECT_LT(lua_gc(env.State(), LUA_GCCOUNT, 0), before);
    env.Close();
    env.Tick();  // closed: nothing
    EXPECT_FALSE(env.IsOpen());
}

TEST(LuaEnv, CustomLoadersRunFirstAndMayRewriteTheName) {
    LuaEnv env;
    std::vector<std::string> asked;
    // The name comes by reference: the loader returns the source text and may replace the name, or
    // returns nullopt to decline.
    env.AddLoader([&](std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "string") return std::nullopt;
        const auto dot = name.rfind('.');
        // Keeps what follows the last dot: "ui.login.LoginView" becomes "LoginView.lua.bytes",
        // while "Missing" has no dot and is used whole.
        name = (dot == std::string::npos ? name : name.substr(dot + 1)) + ".lua.bytes";
        if (name == "Missing.lua.bytes") return std::nullopt;
        if (name == "Boom.lua.bytes") throw FileNotFoundError("Boom is gone");
        // Inside a required chunk, ... holds the module name as requested and then the loader
        // data, here the rewritten name.
        return "return { file = ..., second = select(2, ...) }";
    });
    auto mod = env.DoString("return require('ui.login.LoginView')")[0].As<LuaTable>();
    EXPECT_EQ(mod.Get<std::string>("file"), "ui.login.LoginView");
    EXPECT_EQ(mod.Get<std::string>("second"), "LoginView.lua.bytes");
    try {
        env.DoString("require('Missing')");
        FAIL();
    } catch (const LuaError& e) {
        // The message quotes the name given to require, although the loader had already changed
        // its copy before declining.
        EXPECT_NE(e.Message().find("no custom loader file for 'Missing'"), std::string::npos) << e.Message();
    }
    try {
        env.DoString("require('Boom')");
        FAIL();
    } catch (const LuaError& e) {
        // A C++ exception thrown by a loader crosses require as a LuaError whose message keeps the
        // exception's type name and text.
        EXPECT_NE(e.Message().find("FileNotFoundError: Boom is gone"), std::string::npos) << e.Message();
    }
    // Before Lua's own searchers, even the preload one.
    env.DoString("package.preload['Pre'] = function() return 'preload' end");
    // The preload function returns a plain string, so a file field can only come from the custom
    // loader's table.
    EXPECT_EQ(env.DoString("return require('Pre').file")[0].As<std::string>(), "Pre");
    EXPECT_EQ(asked.front(), "ui.login.LoginView");
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST(LuaEnv, PrintWritesToTheLog) {
    LuaEnv env;
    std::vector<std::string> lines;
    Debug::SetConsoleOutput(false);
    // The listener captures lines by reference, so it has to be removed before that vector goes
    // out of scope.
    int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType) { lines.push_back(m); });
    env.DoString("print('a', 1, nil, 2.5)");
    env.DoString("CS.Engine.Debug.LogWarning('w')");
    Debug::RemoveLogListener(token);
    Debug::SetConsoleOutput(true);
    ASSERT_EQ(lines.size(), 2u);
    // One print call makes one log entry, with its arguments joined by tabs and nil written out.
    EXPECT_EQ(lines[0], "a\t1\tnil\t2.5");
    EXPECT_EQ(lines[1], "w");
}

TEST(LuaFileUtils, ReadsModulesThroughSearchPathsUnlessBundlesServe) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("velmora-lua-paths-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ui" / "login");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything reads it.
    std::ofstream(dir / "ui" / "login" / "LoginView.lua") << "return 'view'";
    {
        LuaFileUtils files;  // outlives the environment that uses it
        LuaEnv env;
        EXPECT_EQ(LuaFileUtils::Instance(), &files);
        // The module name replaces the question mark, with its dots turned into directory
        // separators.
        files.AddSearchPath((dir / "?.lua").string());
        files.AddSearchPath((dir / "?.lua").string());  // once only
        EXPECT_EQ(files.SearchPaths().size(), 1u);
        env.AddLoader(files.AsLoader());
        EXPECT_EQ(env.DoString("return require('ui.login.LoginView')")[0].As<std::string>(), "view");
        std::string name = "ui.login.LoginView";
        files.SetReadFromBundles(true);
        // The file exists, but bundle mode makes ReadFile decline it; switching the mode off makes
        // the same name readable again.
        EXPECT_FALSE(files.ReadFile(name));
        files.SetReadFromBundles(false);
        ASSERT_TRUE(files.ReadFile(name));
        // On success the name is overwritten with the path that was read; on failure, as with
        // "nowhere", it is left alone.
        EXPECT_EQ(name, (dir / "ui/login/LoginView.lua").string());
        std::string missing = "nowhere";
        EXPECT_FALSE(files.ReadFile(missing));
        EXPECT_EQ(missing, "nowhere");
        {
            // The newest object becomes the instance, and its destruction hands the role back to
            // the previous one, or to nullptr after the last.
            LuaFileUtils inner;
            EXPECT_EQ(LuaFileUtils::Instance(), &inner);
        }
        EXPECT_EQ(LuaFileUtils::Instance(), &files);
    }
    EXPECT_EQ(LuaFileUtils::Instance(), nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
