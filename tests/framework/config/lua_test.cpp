// The script protocol end to end: Lua fill functions building the script's own tables.
#include "config_fixture.h"

#include "engine/lua/lua.h"
#include "framework/config/config_lua.h"

namespace {

using ConfigTest::ConfigFixture;

// Adds a Lua environment and an "Item" configuration to the file-backed fixture. Tests run script
// text through Run when they expect a result and through ErrorOf when they expect a failure.
class ConfigLua : public ConfigFixture {
protected:
    void SetUp() override {
        // The base part goes first because it creates the folder that Write below needs.
        ConfigFixture::SetUp();
        GameFramework::ConfigureSystem::RegisterLuaClasses();
        env = std::make_unique<Engine::LuaEnv>();
        // Record 7 fills every member of the shared description, while record 12 has only an empty
        // tags list and so shows what absent members look like.
        Write("Item", std::string(R"({"_meta":)") + ConfigTest::kItemMeta + R"(,"_data":{
          "7":{"id":7,"speed":0.5,"rare":true,"name":"sword","born":1700000000,"tags":["a","b"],"pos":{"x":1,"y":2},
               "extra":{"_meta":{"MemberMetas":[{"Key":"q"}]},"_data":{"q":9}}},
          "12":{"tags":[]}}})");
        // These names are globals on purpose of reach: later DoString calls see them. simple and
        // keep store what they are given, whereas nested dumps a handle into a fresh table and so
        // walks down the whole structure. Its early return leaves the member unset when there is
        // no value.
        env->DoString(R"(
            U = CS.GameFramework.ConfigureSystem.LuaCfgUtils
            function simple(self, k, v) self[k] = v end
            function nested(self, k, v)
                if v == nil then return end
                local t = {}
                U.luaDumpConfigure(v, t, simple, nested, nested, nested)
                self[k] = t
            end
            function keep(self, k, v) self[k] = v end
        )");
    }
    void TearDown() override {
        // Script tables can still hold configuration handles, so the environment is closed before
        // the base part resets the singletons.
        env.reset();
        ConfigFixture::TearDown();
    }
    // Returns the first result of the script as text, or an empty string if it returned nothing.
    std::string Run(const std::string& code) {
        auto results = env->DoString(code);
        return results.empty() ? std::string() : results[0].As<std::string>();
    }
    std::string ErrorOf(const std::string& code) {
        try {
            env->DoString(code);
        } catch (const Engine::LuaError& e) {
            return e.Message();
        }
        // A script that succeeds gives this text, so a search for the expected message fails and
        // the test reports it.
        return "(no error)";
    }
    std::unique_ptr<Engine::LuaEnv> env;
};

TEST_F(ConfigLua, GetAndDumpIntoScriptTables) {
    // Both 7 and "12" find their records, and the text key is stored under the number 12; the
    // unknown 99 stores nothing. Record 12 dumps id as 0 but leaves name and extra nil, and its
    // pos is still a handle. Array positions count from 1, and position 3 of two tags gives
    // nothing. The "__isDumped" mark is a text key, so it does not add to #sword.tags, which is 2.
    EXPECT_EQ(Run(R"(
        local root = U.configureRoot()
        local holder = {}
        U.luaGetConfigure(root, holder, "Item", simple, keep, keep, keep)
        local items = holder.Item
        local got = {}
        U.luaGetConfigure(items, got, 7, simple, keep, keep, keep)
        U.luaGetConfigure(items, got, "12", simple, keep, keep, keep)
        U.luaGetConfigure(items, got, 99, simple, keep, keep, keep)
        assert(got[7] ~= nil and got[12] ~= nil and got[99] == nil)
        local sword = {}
        U.luaDumpConfigure(got[7], sword, simple, nested, nested, nested)
        assert(sword.__isDumped == true)
        assert(math.type(sword.id) == "integer" and sword.born == 1700000000)
        local bare = {}
        U.luaDumpConfigure(got[12], bare, simple, nested, keep, nested)  -- its "pos" has no data to dump
        assert(bare.name == nil and bare.extra == nil and bare.id == 0 and bare.pos ~= nil)
        local tag = {}
        U.luaGetConfigure(got[7], tag, "tags", simple, keep, keep, keep)
        local first = {}
        U.luaGetConfigure(tag.tags, first, 1, simple, keep, keep, keep)
        U.luaGetConfigure(tag.tags, first, 3, simple, keep, keep, keep)
        assert(first[1] == "a" and first[3] == nil)
        return string.format("%s %s %s %s %s|%s,%s|%d,%d|%d", sword.name, sword.speed, tostring(sword.rare),
            sword.tags[1], sword.tags[2], sword.pos.x, sword.pos.y, sword.extra.q, #sword.tags, tag.tags.Length)
    )"),
              "sword 0.5 true a b|1,2|9,2|2");
}

TEST_F(ConfigLua, DictionaryDumpKeysAreText) {
    // Record keys reach the fill function as text although the lookups above store records under
    // numbers. The records arrive at the third of the four functions, which is why the collecting
    // one stands there.
    EXPECT_EQ(Run(R"(
        local holder = {}
        U.luaGetConfigure(U.configureRoot(), holder, "Item", simple, keep, keep, keep)
        local keys = {}
        U.luaDumpConfigure(holder.Item, {}, simple, keep, function(self, k, v) keys[#keys + 1] = type(k) .. ":" .. k end, keep)
        return table.concat(keys, " ")
    )"),
              "string:7 string:12");
}

// The handles' own methods: what LuaCfgUtils dispatches to, called on the handle itself (the
// dump through a method does not mark "__isDumped"; LuaCfgUtils does).
TEST_F(ConfigLua, HandlesHaveGetAndDumpMethods) {
    // The root and the dictionary take a single fill function for a lookup, while records and
    // arrays take four. The text "7" still stores under the number 7, whereas the dump passes the
    // keys as text, giving "7 12". The unknown member "nope" stays nil, and reading past the end
    // of tags adds nothing, so #tags remains 2.
    EXPECT_EQ(Run(R"(
        local root = CS.GameFramework.ConfigureSystem.ConfigureManager.Instance
        local holder = {}
        root:luaGetConfigure(holder, "Item", keep)
        local items = holder.Item
        local got = {}
        items:luaGetConfigure(got, "7", keep)
        items:luaGetConfigure(got, 99, keep)
        assert(got[7] ~= nil and got[99] == nil)
        local keys = {}
        items:luaDumpConfigure({}, simple, keep, function(self, k, v) keys[#keys + 1] = k end, keep)

        local sword = {}
        got[7]:luaDumpConfigure(sword, simple, keep, keep, keep)
        assert(sword.__isDumped == nil and sword.name == "sword" and math.type(sword.id) == "integer")
        local one = {}
        got[7]:luaGetConfigure(one, "speed", simple, keep, keep, keep)
        got[7]:luaGetConfigure(one, "nope", simple, keep, keep, keep)
        local tags = {}
        sword.tags:luaDumpConfigure(tags, simple, keep, keep, keep)
        sword.tags:luaGetConfigure(tags, 3, simple, keep, keep, keep)  -- past the end: nothing
        local pos, extra = {}, {}
        sword.pos:luaDumpConfigure(pos, simple, keep, keep, keep)
        sword.extra:luaGetConfigure(extra, "q", simple, keep, keep, keep)
        return string.format("%s|%s %s|%s,%s #%d|%s,%s|%d", table.concat(keys, " "), one.speed, tostring(one.nope),
            tags[1], tags[2], #tags, pos.x, pos.y, extra.q)
    )"),
              "7 12|0.5 nil|a,b #2|1,2|9");
    // Position 0 raises an error, unlike a position past the end, which is silently skipped.
    EXPECT_NE(ErrorOf(R"(
        local holder = {}
        CS.GameFramework.ConfigureSystem.ConfigureManager.Instance:luaGetConfigure(holder, "Item", keep)
        local got = {}
        holder.Item:luaGetConfigure(got, 7, keep)
        local tags = {}
        got[7]:luaGetConfigure(tags, "tags", simple, keep, keep, keep)
        tags.tags:luaGetConfigure({}, 0, simple, keep, keep, keep)
    )").find("ArgumentOutOfRange"),
              std::string::npos);
}

TEST_F(ConfigLua, FailuresReachTheScript) {
    // The root can be read by key but not dumped, even though both calls accept it as a handle.
    EXPECT_NE(ErrorOf("U.luaDumpConfigure(U.configureRoot(), {}, simple, keep, keep, keep)")
                  .find("ConfigureManager not support Dump!"),
              std::string::npos);
    // A plain number is no configuration handle, and the call fails before any lookup.
    EXPECT_NE(ErrorOf("U.luaGetConfigure(42, {}, 'x', simple, keep, keep, keep)").find("Some Impossible Error"),
              std::string::npos);
    // No such file was written, so the text source returns false and the error names the asset.
    EXPECT_NE(ErrorOf("U.luaGetConfigure(U.configureRoot(), {}, 'Nope', simple, keep, keep, keep)")
                  .find("LoadJsonCfgDictionary Nope"),
              std::string::npos);
    // This file opens normally and fails only when its text is parsed, which gives a different
    // message from a missing one.
    Write("Bad", "{not json");
    EXPECT_NE(ErrorOf("U.luaGetConfigure(U.configureRoot(), {}, 'Bad', simple, keep, keep, keep)")
                  .find("Error Configure : Bad in GameConfigure , Msg : "),
              std::string::npos);
    // Neither failed load leaves an entry behind. This has to be checked before the next call,
    // which loads "Item".
    EXPECT_TRUE(Manager().allCfgDictionary().empty());
    // A fill function that fails is the script's error, reported as such.
    EXPECT_NE(ErrorOf("U.luaGetConfigure(U.configureRoot(), {}, 'Item', simple, keep, function() error('boom') end, keep)")
                  .find("boom"),
              std::string::npos);
}

}  // namespace
