/*
 * Checks the JSON form in which save tables are stored, by writing tables, reading text and doing
 * both in a row. Keys counted from 1 up to the table's length go into "_array" and the others into
 * "_hashmap", where integer keys are spelled as text and turned back into integers on reading.
 * Integers and floats must stay apart both ways. What JSON cannot hold, and text that is not valid
 * JSON, must end in a FormatError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/errors.h"
#include "framework/storage/lua_converter.h"

namespace {

using namespace GameFramework::StoreableSystem;

// Entries are set in the order listed, and the expected texts rely on "_hashmap" keeping that
// order.
std::shared_ptr<SaveTable> Table(std::initializer_list<std::pair<SaveKey, SaveValue>> entries) {
    auto table = SaveTable::New();
    for (const auto& [key, value] : entries) table->Set(key, value);
    return table;
}

TEST(LuaConverter, WritesArrayThenHashmap) {
    struct Case {
        std::shared_ptr<SaveTable> table;
        const char* json;
    };
    // "_array" appears only when it has elements, "_hashmap" in every table. In the third case
    // keys 1 and 2 form the array, while 10 is out of sequence and becomes the name "10". A nil
    // value is left out, 2.0 keeps its ".0", and a lone key 2 is no array because 1 is absent.
    const Case cases[] = {
        {Table({}), R"({"_hashmap":{}})"},
        {Table({{int64_t{1}, "a"}, {int64_t{2}, "b"}}), R"({"_array":["a","b"],"_hashmap":{}})"},
        {Table({{int64_t{1}, "a"}, {"name", "x"}, {int64_t{2}, "b"}, {int64_t{10}, 5}, {"sub", Table({})}}),
         R"({"_array":["a","b"],"_hashmap":{"name":"x","10":5,"sub":{"_hashmap":{}}}})"},
        {Table({{int64_t{0}, true}, {int64_t{-3}, SaveValue()}, {int64_t{-4}, false}}), R"({"_hashmap":{"0":true,"-4":false}})"},
        {Table({{"f", 2.0}, {"i", 2}, {"g", 0.1}}), R"({"_hashmap":{"f":2.0,"i":2,"g":0.1}})"},
        {Table({{int64_t{2}, "gap"}}), R"({"_hashmap":{"2":"gap"}})"},
        {Table({{int64_t{10}, 1}, {"10", 2}}), R"({"_hashmap":{"10":1,"10":2}})"},
        {Table({{"k", "\"quoted\" 你好\n"}}), R"({"_hashmap":{"k":"\"quoted\" 你好\n"}})"},
        {[] {  // a sequence with a hole, as Lua counts {1, nil, 3}
             // Only keys 1 and 3 are set; the length of 3 makes index 2 part of the array, where
             // it is written as null.
             auto t = Table({{int64_t{1}, 1}, {int64_t{3}, 3}});
             t->SetLength(3);
             return t;
         }(),
         R"({"_array":[1,null,3],"_hashmap":{}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(LuaConverter::Write(*c.table), c.json);
}

TEST(LuaConverter, ReadsBackKeysAndNumberKinds) {
    // Mixes array elements, zero and negative keys, a nested table, a string key that merely
    // contains digits, and an integer far beyond 32 bits.
    auto original = Table({{int64_t{1}, "a"}, {int64_t{2}, 2.0}, {int64_t{0}, 1}, {int64_t{-3}, 3},
                           {"x12", "s"}, {int64_t{12}, Table({{int64_t{1}, 7}})}, {"big", int64_t{1} << 62}});
    SaveValue back = LuaConverter::Read(LuaConverter::Write(*original));
    ASSERT_TRUE(back.Is<std::shared_ptr<SaveTable>>());
    const SaveTable& table = *back.Table();
    EXPECT_TRUE(table.Get(SaveKey(int64_t{2})).Is<double>());  // a float stays a float
    EXPECT_TRUE(table.Get(SaveKey(int64_t{0})).Is<int64_t>());
    EXPECT_EQ(table.Get(SaveKey(int64_t{-3})), SaveValue(3));
    EXPECT_EQ(table.Get(SaveKey("x12")), SaveValue("s"));
    // The key was the integer 12, so it must not come back as the string "12".
    EXPECT_TRUE(table.Get(SaveKey("12")).IsNil());
    // The table read back is a new object, so this equality has to compare contents, nested table
    // included.
    EXPECT_EQ(back, SaveValue(original));
}

TEST(LuaConverter, ReadRules) {
    // Plain members are string keys; "_hashmap" names that spell an integer become integer keys.
    SaveValue plain = LuaConverter::Read(
        R"({"a":1,"_hashmap":{"12":1,"+5":2,"-0":3,"x12":4,"1.5":5,"99999999999999999999":6,"+-1":7},"_array":[true,null,3]})");
    // "+5" and "-0" spell the integers 5 and 0. "1.5", "+-1" and a number too large for 64 bits do
    // not spell one, so they stay strings.
    const SaveTable& t = *plain.Table();
    EXPECT_EQ(t.Get(SaveKey("a")), SaveValue(1));
    EXPECT_EQ(t.Get(SaveKey(int64_t{12})), SaveValue(1));
    EXPECT_EQ(t.Get(SaveKey(int64_t{5})), SaveValue(2));
    EXPECT_EQ(t.Get(SaveKey(int64_t{0})), SaveValue(3));
    EXPECT_EQ(t.Get(SaveKey("x12")), SaveValue(4));
    EXPECT_EQ(t.Get(SaveKey("1.5")), SaveValue(5));
    EXPECT_EQ(t.Get(SaveKey("99999999999999999999")), SaveValue(6));
    EXPECT_EQ(t.Get(SaveKey("+-1")), SaveValue(7));
    EXPECT_EQ(t.Get(SaveKey(int64_t{1})), SaveValue(true));
    EXPECT_TRUE(t.Get(SaveKey(int64_t{2})).IsNil());
    EXPECT_EQ(t.Get(SaveKey(int64_t{3})), SaveValue(3));
    EXPECT_EQ(t.Length(), 3);  // the hole counts

    // A bare JSON array becomes a table with keys from 1, and a single value is returned without a
    // table around it.
    EXPECT_EQ(LuaConverter::Read("[1,\"b\"]"), SaveValue(Table({{int64_t{1}, 1}, {int64_t{2}, "b"}})));
    EXPECT_EQ(LuaConverter::Read("5"), SaveValue(5));
    EXPECT_TRUE(LuaConverter::Read("null").IsNil());
    // This is 2^64 - 1, above the largest signed 64-bit integer, so it is read as a double.
    EXPECT_TRUE(LuaConverter::Read("18446744073709551615").Is<double>());
}

TEST(LuaConverter, RefusesWhatTheFormatCannotHold) {
    auto loop = SaveTable::New();
    loop->Set("self", loop);
    EXPECT_THROW(LuaConverter::Write(*loop), Engine::FormatError);
    loop->Set("self", SaveValue());  // break the cycle for the leak checker
    // JSON has no spelling for infinity, and the bytes in the next case are not valid UTF-8.
    EXPECT_THROW(LuaConverter::Write(*Table({{"n", std::numeric_limits<double>::infinity()}})), Engine::FormatError);
    EXPECT_THROW(LuaConverter::Write(*Table({{"s", std::string("\xff\xfe")}})), Engine::FormatError);
    // Reaching one table by two paths is allowed; only a table inside itself is refused.
    auto shared = Table({{"v", 1}});
    EXPECT_NO_THROW(LuaConverter::Write(*Table({{"a", shared}, {"b", shared}})));  // shared, not cyclic

    for (const char* bad : {"", "{", "{\"a\":}", "[1,2", "{\"_array\":[1,]}", "nul"})
        EXPECT_THROW(LuaConverter::Read(bad), Engine::FormatError) << bad;
    // Nesting is limited: 300 levels are refused and 150 accepted, so the limit lies somewhere
    // between.
    EXPECT_THROW(LuaConverter::Read(std::string(300, '[') + std::string(300, ']')), Engine::FormatError);
    EXPECT_NO_THROW(LuaConverter::Read(std::string(150, '[') + std::string(150, ']')));
}

}  // namespace
