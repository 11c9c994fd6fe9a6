/*
 * Checks how a script reads configuration through LuaCfgUtils: luaGetConfigure answers for one
 * key, luaDumpConfigure for a whole element, and both hand their results to an ICfgFill.
 * RecordingFill turns the calls into text and keeps the handles, so a test can start at the
 * manager, take a handle from kept and use it as the next target. A handle shares ownership of
 * what it points to, which lets it be used after the manager has dropped its cache. Errors come as
 * exceptions, and fill calls made before one stay recorded.
 */
#include "config_fixture.h"

#include <sstream>

#include "engine/core/errors.h"
#include "framework/config/lua_cfg_utils.h"

namespace {

using namespace GameFramework::ConfigureSystem;
using ConfigTest::ConfigFixture;
using ConfigTest::kItemMeta;

// Text is quoted and numbers are not, so '7' and 7 differ in the recorded calls. A double would
// print with six decimals: 7.0 gives 7.000000.
std::string KeyString(const CfgKey& key) {
    if (auto* i = std::get_if<int64_t>(&key)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&key)) return std::to_string(*d);
    return "'" + std::string(std::get<std::string_view>(key)) + "'";
}

// Stands in for the Lua game's four fill functions: writes down every call.
struct RecordingFill : ICfgFill {
    std::vector<std::string> calls;
    // Null handles are kept too, but simple values add nothing, so an index into kept matches the
    // one in calls only as long as no simple value was recorded before it.
    std::vector<std::shared_ptr<ICfgElement>> kept;
    bool dumped = false;

    void FillSimpleMember(const CfgKey& key, const CfgScalar& value) override {
        std::ostringstream out;
        out << "simple " << KeyString(key) << "=";
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // is_same_v tests for the exact alternative, so a bool is not taken for an int.
                // What remains falls to the last branch and is quoted as text.
                if constexpr (std::is_same_v<V, std::monostate>) out << "nil";
                else if constexpr (std::is_same_v<V, bool>) out << (v ? "true" : "false");
                else if constexpr (std::is_same_v<V, int32_t>) out << "int:" << v;
                else if constexpr (std::is_same_v<V, float>) out << "float:" << v;
                else out << "'" << v << "'";
            },
            value);
        calls.push_back(out.str());
    }
    void FillArrayMember(const CfgKey& key, std::shared_ptr<ICfgArray> value) override {
        calls.push_back("array " + KeyString(key) + (value ? "" : "=nil"));
        kept.push_back(value);
    }
    // Dictionaries and records both arrive here, so the parameter has to be their common base
    // ICfgElement.
    void FillTableMember(const CfgKey& key, std::shared_ptr<ICfgElement> value) override {
        calls.push_back("table " + KeyString(key) + (value ? "" : "=nil"));
        kept.push_back(value);
    }
    void FillObjectMember(const CfgKey& key, std::shared_ptr<ICfgObject> value) override {
        calls.push_back("object " + KeyString(key) + (value ? "" : "=nil"));
        kept.push_back(value);
    }
    // Comes apart from the fill calls, so a dump that threw halfway can be told from a finished
    // one.
    void MarkDumped() override { dumped = true; }
};

class ConfigScript : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        // Record 12 holds nothing but an empty "tags", so its other members show their defaults.
        // The array itself has to be present, because a missing one makes reading the record fail.
        Write("Item", std::string(R"({"_meta":)") + kItemMeta + R"(,"_data":{
          "7":{"id":7,"speed":0.5,"rare":true,"name":"sword","born":1700000000,"tags":["a","b"],"pos":{"x":1,"y":2}},
          "12":{"tags":[]}}})");
        Write("Text", R"({"_meta":{"KeyType":3,"MemberMeta":{"MemberMetas":[{"Key":"s","MetaType":3}]}},
                         "_data":{"hi":{"s":"x"}}})");
    }
    CfgTarget Root() { return &Manager(); }
    static CfgTarget Of(std::shared_ptr<ICfgElement> e) { return e; }
};

TEST_F(ConfigScript, ManagerAndDictionaryKeys) {
    RecordingFill fill;
    LuaCfgUtils::luaGetConfigure(Root(), std::string_view("Item"), fill);
    ASSERT_EQ(fill.calls, std::vector<std::string>{"table 'Item'"});
    CfgTarget items = Of(fill.kept[0]);

    RecordingFill byKey;
    // The integer, the text and the double all reach the fill as the integer 7; a double passed
    // through unchanged would be recorded as 7.000000.
    LuaCfgUtils::luaGetConfigure(items, int64_t{7}, byKey);
    LuaCfgUtils::luaGetConfigure(items, std::string_view("7"), byKey);
    LuaCfgUtils::luaGetConfigure(items, 7.0, byKey);
    LuaCfgUtils::luaGetConfigure(items, int64_t{8}, byKey);
    EXPECT_EQ(byKey.calls, (std::vector<std::string>{"table 7", "table 7", "table 7", "table 8=nil"}));
    EXPECT_EQ(byKey.kept[0], byKey.kept[1]);  // the cached record
    EXPECT_THROW(LuaCfgUtils::luaGetConfigure(items, std::string_view("seven"), byKey), Engine::FormatError);

    LuaCfgUtils::luaGetConfigure(Root(), std::string_view("Text"), fill);
    // fill served both lookups on the manager, so kept[1] is the "Text" dictionary. Its keys are
    // text, and an integer key is refused there, whereas the text "7" above was converted for an
    // integer dictionary.
    EXPECT_THROW(LuaCfgUtils::luaGetConfigure(Of(fill.kept[1]), int64_t{1}, byKey), Engine::InvalidCastError);
}

TEST_F(ConfigScript, DictionaryDumpPassesKeysAsTextAndFreshRecords) {
    auto items = Manager().getConfigure<int32_t>("Item");
    RecordingFill fill;
    LuaCfgUtils::luaDumpConfigure(Of(items), fill);
    EXPECT_EQ(fill.calls, (std::vector<std::string>{"table '7'", "table '12'"}));
    EXPECT_TRUE(fill.dumped);
    EXPECT_NE(fill.kept[0].get(), items->GetTalbeMember(7));  // fresh, not the cached record
}

TEST_F(ConfigScript, TableGetAndDump) {
    // The dictionary owns its records and hands out plain pointers. This form of shared_ptr points
    // at the record but shares ownership of the dictionary, so the record lives as long as the
    // handle.
    auto record = std::shared_ptr<ICfgElement>(Manager().getConfigure("Item"),
                                               Manager().getConfigure<int32_t>("Item")->GetTalbeMember(7));
    RecordingFill fill;
    for (const char* key : {"id", "speed", "rare", "name", "born", "tags", "pos"})
        LuaCfgUtils::luaGetConfigure(Of(record), std::string_view(key), fill);
    std::vector<std::string> expected = {"simple 'id'=int:7",   "simple 'speed'=float:0.5", "simple 'rare'=true",
                                         "simple 'name'='sword'", "simple 'born'=int:1700000000", "array 'tags'",
                                         "table 'pos'"};
    EXPECT_EQ(fill.calls, expected);
    // A declared object member absent from the data reaches the script as nil.
    RecordingFill absent;
    LuaCfgUtils::luaGetConfigure(Of(record), std::string_view("extra"), absent);
    EXPECT_EQ(absent.calls, std::vector<std::string>{"object 'extra'=nil"});

    RecordingFill dump;
    LuaCfgUtils::luaGetConfigure(Of(record), std::string_view("unknown"), dump);
    // An undeclared name yields nil as a simple value, while a declared but absent object yields
    // nil as an object. Reading a single key does not mark a dump.
    EXPECT_EQ(dump.calls, std::vector<std::string>{"simple 'unknown'=nil"});
    EXPECT_FALSE(dump.dumped);

    RecordingFill bare;
    auto twelve = std::shared_ptr<ICfgElement>(Manager().getConfigure("Item"),
                                               Manager().getConfigure<int32_t>("Item")->GetTalbeMember(12));
    LuaCfgUtils::luaDumpConfigure(Of(twelve), bare);
    // Declared members are sent in declaration order even where record 12 has no data: numbers as
    // 0, the bool as false, text as nil. The absent "pos" is still a table handle, but the absent
    // "extra" is nil.
    EXPECT_EQ(bare.calls, (std::vector<std::string>{"simple 'id'=int:0", "simple 'speed'=float:0", "simple 'rare'=false",
                                                    "simple 'name'=nil", "simple 'born'=int:0", "array 'tags'",
                                                    "table 'pos'", "object 'extra'=nil"}));
    EXPECT_TRUE(bare.dumped);
}

TEST_F(ConfigScript, ArrayKeysAreOneBased) {
    auto items = Manager().getConfigure<int32_t>("Item");
    CfgTarget tags = Of(std::shared_ptr<ICfgElement>(items, items->GetTalbeMember(7)->GetArrayMember("tags")));
    RecordingFill fill;
    // Key k reads element k - 1: 1 gives "a", and the text "2" is converted and gives "b".
    LuaCfgUtils::luaGetConfigure(tags, int64_t{1}, fill);
    LuaCfgUtils::luaGetConfigure(tags, std::string_view("2"), fill);
    LuaCfgUtils::luaGetConfigure(tags, int64_t{3}, fill);  // Length + 1: nothing
    EXPECT_EQ(fill.calls, (std::vector<std::string>{"simple 1='a'", "simple 2='b'"}));
    EXPECT_THROW(LuaCfgUtils::luaGetConfigure(tags, int64_t{0}, fill), Engine::ArgumentOutOfRangeError);
    EXPECT_THROW(LuaCfgUtils::luaGetConfigure(tags, int64_t{1} << 40, fill), Engine::ArgumentOutOfRangeError);

    RecordingFill dump;
    LuaCfgUtils::luaDumpConfigure(tags, dump);
    EXPECT_EQ(dump.calls, (std::vector<std::string>{"simple 1='a'", "simple 2='b'"}));
    EXPECT_TRUE(dump.dumped);
}

TEST_F(ConfigScript, RefusalsAndImpossibleTargets) {
    RecordingFill fill;
    try {
        LuaCfgUtils::luaDumpConfigure(Root(), fill);
        ADD_FAILURE();
    } catch (const Engine::Exception& e) {
        EXPECT_STREQ(e.what(), "ConfigureManager not support Dump!");
    }
    struct NotConfig : ICfgElement {};
    // An empty target and an element that implements none of the configuration interfaces match no
    // kind, so both end in the same error.
    for (const CfgTarget& target : {CfgTarget(), Of(std::make_shared<NotConfig>())}) {
        try {
            LuaCfgUtils::luaGetConfigure(target, int64_t{1}, fill);
            ADD_FAILURE();
        } catch (const Engine::Exception& e) {
            EXPECT_STREQ(e.what(), "Some Impossible Error");
        }
        EXPECT_THROW(LuaCfgUtils::luaDumpConfigure(target, fill), Engine::InvalidOperationError);
    }
    EXPECT_FALSE(fill.dumped);
}

TEST_F(ConfigScript, UndefinedMemberCodeIsImpossible) {
    Write("Odd", R"({"_meta":{"MemberMeta":{"MemberMetas":[{"Key":"a"},{"Key":"q","MetaType":8}]}},"_data":{"1":{"a":1,"q":2}}})");
    auto odd = Manager().getConfigure<int32_t>("Odd");
    CfgTarget record = Of(std::shared_ptr<ICfgElement>(odd, odd->GetTalbeMember(1)));
    RecordingFill fill;
    EXPECT_THROW(LuaCfgUtils::luaGetConfigure(record, std::string_view("q"), fill), Engine::InvalidOperationError);
    EXPECT_THROW(LuaCfgUtils::luaDumpConfigure(record, fill), Engine::InvalidOperationError);
    // The single get sent nothing, so this entry comes from the dump, which sent "a" before it
    // failed at "q". A script can thus be left with part of a record.
    EXPECT_EQ(fill.calls, std::vector<std::string>{"simple 'a'=int:1"});
}

TEST_F(ConfigScript, HandlesOutliveTheCache) {
    RecordingFill fill;
    LuaCfgUtils::luaGetConfigure(Root(), std::string_view("Item"), fill);
    RecordingFill record;
    LuaCfgUtils::luaGetConfigure(Of(fill.kept[0]), int64_t{7}, record);
    // From here on the record handle is what keeps the data alive. No member has been read through
    // it yet, so the read below fills the record from JSON that must have survived Init.
    fill.kept.clear();
    Manager().Init();  // the script still holds the record
    RecordingFill member;
    LuaCfgUtils::luaGetConfigure(Of(record.kept[0]), std::string_view("name"), member);
    EXPECT_EQ(member.calls, std::vector<std::string>{"simple 'name'='sword'"});
}

TEST(LuaCfgUtilsKeys, NumbersAsLuaWritesThem) {
    EXPECT_EQ(LuaCfgUtils::KeyText(int64_t{7}), "7");
    // The fraction stays, so the integer 7 and the float 7.0 give different texts.
    EXPECT_EQ(LuaCfgUtils::KeyText(7.0), "7.0");
    EXPECT_EQ(LuaCfgUtils::KeyText(7.5), "7.5");
    EXPECT_EQ(LuaCfgUtils::KeyText(std::string_view("x")), "x");
}

}  // namespace
