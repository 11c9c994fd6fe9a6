/*
 * Runs the configuration manager over JSON written under a name and checks caching, typed reads,
 * scalar conversion and failures. Data is read in stages: getConfigure loads and caches a
 * dictionary, GetTalbeMember or operator[] gives a record, and the first member access fills that
 * record from its JSON in declaration order. A bad value therefore shows up at that first access,
 * not at load. The fill is tried once per record, so after a failure the members read before it
 * remain and the rest are missing. Init drops the cached dictionaries.
 */
#include "config_fixture.h"

#include "engine/core/errors.h"

namespace {

using namespace GameFramework::ConfigureSystem;
using ConfigTest::ConfigFixture;
using ConfigTest::kItemMeta;

class ConfigTables : public ConfigFixture {
protected:
    void WriteItems() {
        // The records all have "tags", since a missing array member makes the fill fail. The
        // objects "extra" and "inner" bring their own "_meta" next to "_data", at each level.
        Write("Item", std::string(R"({"_meta":)") + kItemMeta + R"(,"_data":{
          "7":{"id":7,"speed":1.5,"rare":true,"name":"sword","born":1700000000,"tags":["a",null,"c"],
               "pos":{"x":3,"y":-4},"extra":{"_meta":{"MemberMetas":[{"Key":"inner","MetaType":41},{"Key":"n"}]},
                                              "_data":{"n":5,"inner":{"_meta":{"MemberMetas":[{"Key":"deep","MetaType":3}]},
                                                                      "_data":{"deep":"yes"}}}}},
          "8":{"tags":[],"name":null},
          "9":{"speed":2,"tags":[]}}})");
    }
};

TEST_F(ConfigTables, LoadsOnceUntilInitAndReadsTypedMembers) {
    WriteItems();
    auto items = Manager().getConfigure<int32_t>("Item");
    EXPECT_EQ(lastBundle, "GameConfigure");
    EXPECT_EQ(Manager().getConfigure("Item"), items);
    // loads counts the reads of the source, so the typed and the untyped call above were served by
    // a single load.
    EXPECT_EQ(loads["Item"], 1);
    EXPECT_EQ(items->Count(), 3);
    EXPECT_EQ(items->mKeyType(), CfgType_Int);

    // Records come as plain pointers that belong to the dictionary; items has to stay alive while
    // sword and the members taken from it are used.
    ICfgTable* sword = items->GetTalbeMember(7);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ((*items)[7], sword);  // cached
    EXPECT_EQ(sword->GetIntMember("id"), 7);
    EXPECT_FLOAT_EQ(sword->GetFloatMember("speed"), 1.5f);
    EXPECT_TRUE(sword->GetBoolMember("rare"));
    EXPECT_EQ(sword->GetStringMember("name"), "sword");
    EXPECT_EQ(sword->GetIntMember("born"), 1700000000);  // code 4 is a plain integer

    auto* tags = dynamic_cast<ICfgArrayOf<CfgString>*>(sword->GetArrayMember("tags"));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->MemberType(), CfgType_String);
    ASSERT_EQ(tags->Length(), 3);
    EXPECT_EQ((*tags)[0], "a");
    // A null element becomes an empty optional, distinct from empty text, and still takes up a
    // place in Length.
    EXPECT_EQ((*tags)[1], std::nullopt);
    EXPECT_THROW((*tags)[3], Engine::ArgumentOutOfRangeError);

    ICfgTable* pos = sword->GetTableMember("pos");
    EXPECT_EQ(pos->GetIntMember("y"), -4);
    ICfgObject* extra = sword->GetObjectMember("extra");
    EXPECT_EQ(extra->GetIntMember("n"), 5);
    EXPECT_EQ(extra->GetObjectMember("inner")->GetStringMember("deep"), "yes");  // object inside an object

    Manager().Init();
    auto again = Manager().getConfigure<int32_t>("Item");
    // items still holds the old dictionary, so its address cannot have been reused and the
    // comparison proves that a new one was built.
    EXPECT_NE(again, items);
    EXPECT_EQ(loads["Item"], 2);
}

TEST_F(ConfigTables, AbsentRecordsAndMembers) {
    WriteItems();
    auto items = Manager().getConfigure<int32_t>("Item");
    EXPECT_EQ(items->GetTalbeMember(70), nullptr);
    EXPECT_EQ(items->GetTalbeMember(70), nullptr);

    ICfgTable* bare = items->GetTalbeMember(8);
    // Absent numbers and flags read as zero values, so a caller cannot tell them from a stored 0
    // or false; null text stays distinguishable as nullopt.
    EXPECT_EQ(bare->GetIntMember("id"), 0);
    EXPECT_FLOAT_EQ(bare->GetFloatMember("speed"), 0.0f);
    EXPECT_FALSE(bare->GetBoolMember("rare"));
    EXPECT_EQ(bare->GetStringMember("name"), std::nullopt);
    EXPECT_THROW(bare->GetObjectMember("extra"), Engine::KeyNotFoundError);  // absent object: no member
    EXPECT_THROW(bare->GetStringMember("id"), Engine::KeyNotFoundError);     // wrong accessor
    EXPECT_THROW(bare->GetIntMember("nope"), Engine::KeyNotFoundError);

    // A sub-table absent from the data exists, but has nothing to read from.
    ICfgTable* pos = bare->GetTableMember("pos");
    ASSERT_NE(pos, nullptr);
    EXPECT_THROW(pos->GetIntMember("x"), Engine::NullReferenceError);
    // The first access tries to fill the table and fails for lack of data. The table then counts
    // as filled, so the second access merely finds no member "x": the same call fails with two
    // different errors.
    EXPECT_THROW(pos->GetIntMember("x"), Engine::KeyNotFoundError);
}

TEST_F(ConfigTables, MemberTypesListedBeforeAnyOtherAccess) {
    WriteItems();
    // Listing is the first access to this record, so it has to trigger the fill itself. The
    // dictionary pointer is gone after this statement, but the manager's cache still owns the
    // dictionary.
    auto list = Manager().getConfigure<int32_t>("Item")->GetTalbeMember(9)->GetKeyAndMemberTypeEnumerator();
    std::vector<std::pair<std::string_view, CfgType>> expected = {
        {"id", CfgType_Int},    {"speed", CfgType_Float}, {"rare", CfgType_Bool},  {"name", CfgType_String},
        {"born", CfgType_UTC_DateTime}, {"tags", CfgType_Array}, {"pos", CfgType_Table}, {"extra", CfgType_Object}};
    EXPECT_EQ(list, expected);
    auto ints = Manager().getConfigure<int32_t>("Item")->GetTalbeMember(7)->GetIntMemberEnumerator();
    // UTC date-times are stored as ints, so "born" is listed together with "id".
    EXPECT_EQ(ints, (CfgMembers<int32_t>{{"id", 7}, {"born", 1700000000}}));
}

TEST_F(ConfigTables, StringKeysAndKeyTypeMismatch) {
    Write("Text", R"({"_meta":{"KeyType":3,"MemberMeta":{"MemberMetas":[{"Key":"zh","MetaType":3}]}},
                     "_data":{"hello":{"zh":"你好"}}})");
    auto texts = Manager().getConfigure<std::string>("Text");
    EXPECT_EQ(texts->GetTalbeMember("hello")->GetStringMember("zh"), "你好");
    EXPECT_EQ(texts->GetTalbeMember("bye"), nullptr);
    try {
        // The dictionary is already cached from the string call, so the error comes from the key
        // type check and not from loading.
        Manager().getConfigure<int32_t>("Text");
        ADD_FAILURE();
    } catch (const Engine::InvalidCastError& e) {
        EXPECT_STREQ(e.what(), "Error Configure Dictionary KeyType");
    }
}

TEST_F(ConfigTables, FailedLoadsCacheNothing) {
    try {
        Manager().getConfigure("Missing");
        ADD_FAILURE();
    } catch (const Engine::NullReferenceError& e) {
        EXPECT_STREQ(e.what(), "LoadJsonCfgDictionary Missing");
    }
    Write("Broken", R"({"_meta": {"KeyType": 0,)");
    try {
        Manager().getConfigure("Broken");
        ADD_FAILURE();
    } catch (const Engine::FormatError& e) {
        // rfind with start 0 can match just at the beginning, so this checks the prefix; the
        // parser's own text in the middle is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Error Configure : Broken in GameConfigure , Msg : ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(", Track at byte "), std::string::npos) << e.what();
    }
    Write("Broken", R"([1,2])");
    EXPECT_THROW(Manager().getConfigure("Broken"), Engine::FormatError);
    Write("Broken", R"({"_meta":{"MemberMeta":{"MemberMetas":[]}},"x":9E999999999999})");  // too large for any reader
    EXPECT_THROW(Manager().getConfigure("Broken"), Engine::FormatError);
    Write("Broken", R"({"_meta":{"KeyType":2,"MemberMeta":{"MemberMetas":[]}},"_data":{}})");
    EXPECT_THROW(Manager().getConfigure("Broken"), Engine::FormatError);
    EXPECT_TRUE(Manager().allCfgDictionary().empty());

    Write("Broken", R"({"_meta":{"MemberMeta":{"MemberMetas":[]}}})");  // no "_data": an empty configuration
    EXPECT_EQ(Manager().getConfigure("Broken")->Count(), 0);
    // "Broken" was asked for five times: cut-off text, a top-level array, a number too large, key
    // type 2 and the valid text. The failures left no entry behind, so each call loaded again.
    EXPECT_EQ(loads["Broken"], 5);
}

// Scalar conversion: invariant culture, nearest integer with ties to even, text that spells a
// number, errors for what does not convert or does not fit.
TEST_F(ConfigTables, ScalarConversions) {
    struct Case {
        const char* json;
        int code;
        const char* expected;  // printed value, or an error type name
    };
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    // 2147483647 is the last int that fits, and 2147483648 is refused. 18446744073709551615 is
    // 2^64 - 1, beyond even a signed 64-bit value, so the range check has to cope with unsigned
    // input. Code 6 rounds as code 0 does.
    const Case cases[] = {
        {"2.5", 0, "2"},      {"3.5", 0, "4"},       {"-2.5", 0, "-2"},     {"-0.4", 0, "0"},
        {"\"12\"", 0, "12"},  {"\" -7 \"", 0, "-7"}, {"\"2.5\"", 0, "2"},   {"true", 0, "1"},
        {"2147483647", 0, "2147483647"},              {"-2147483648", 0, "-2147483648"},
        {"2147483648", 0, "ArgumentOutOfRangeError"}, {"1e10", 0, "ArgumentOutOfRangeError"},
        {"18446744073709551615", 0, "ArgumentOutOfRangeError"},
        {"\"abc\"", 0, "FormatError"}, {"null", 0, "FormatError"}, {"[1]", 0, "FormatError"},
        {"\"1.25\"", 1, "1.25"},   {"3", 1, "3"},   {"1e300", 1, "ArgumentOutOfRangeError"}, {"{}", 1, "FormatError"},
        {"\"TRUE\"", 2, "1"},  {"0", 2, "0"},  {"\"yes\"", 2, "FormatError"},
        {"12", 3, "12"},       {"1.5", 3, "1.5"}, {"false", 3, "false"}, {"{}", 3, "FormatError"},
        {"3.5", 6, "4"},
    };
    for (const Case& c : cases) {
        // Each round rewrites the same name "Conv"; without Init the second round would get the
        // dictionary cached by the first.
        ConfigureManager::Instance().Init();
        Write("Conv", std::string(R"({"_meta":{"MemberMeta":{"MemberMetas":[{"Key":"v","MetaType":)") +
                          std::to_string(c.code) + R"(}]}},"_data":{"1":{"v":)" + c.json + "}}}");
        ICfgTable* record = Manager().getConfigure<int32_t>("Conv")->GetTalbeMember(1);
        std::string got;
        // Conversion happens at the first member read, so getting the record can stay outside the
        // try block.
        try {
            switch (c.code) {
            case 1: {
                std::ostringstream out;
                out << record->GetFloatMember("v");
                got = out.str();
                break;
            }
            case 2: got = record->GetBoolMember("v") ? "1" : "0"; break;
            case 3: got = std::string(record->GetStringMember("v").value_or("<null>")); break;
            default: got = std::to_string(record->GetIntMember("v"));
            }
        } catch (const Engine::Exception& e) {
            got = e.TypeName();
        }
        EXPECT_EQ(got, c.expected) << c.json << " as code " << c.code;
    }
}

TEST_F(ConfigTables, FailedFillKeepsWhatWasRead) {
    Write("Part", R"({"_meta":{"MemberMeta":{"MemberMetas":[{"Key":"a"},{"Key":"b"},{"Key":"c","MetaType":3},
                      {"Key":"list","MetaType":21,"MemberMetas":[{"MetaType":0}]}]}},
                      "_data":{"1":{"a":1,"b":"x","c":"kept"},"2":{"a":1,"b":2,"c":"z"},
                               "3":{"list":[1,"2",3.5,"q",5]}}})");
    auto part = Manager().getConfigure<int32_t>("Part");
    ICfgTable* record = part->GetTalbeMember(1);
    // The fill goes through a, b, c in order and stops at "x". The first read of "a" throws
    // although "a" itself is fine; the second finds the 1 already stored. "c" comes after the
    // failure, so it is missing even though its data is good.
    EXPECT_THROW(record->GetIntMember("a"), Engine::FormatError);
    EXPECT_EQ(record->GetIntMember("a"), 1);
    EXPECT_THROW(record->GetIntMember("b"), Engine::KeyNotFoundError);
    EXPECT_THROW(record->GetStringMember("c"), Engine::KeyNotFoundError);
    EXPECT_EQ(record->GetKeyAndMemberTypeEnumerator().size(), 1u);

    // An array member that is missing fails the fill.
    EXPECT_THROW(part->GetTalbeMember(2)->GetIntMember("a"), Engine::NullReferenceError);
    // "list" is declared last, so a, b and c were already stored when the missing array stopped
    // the fill.
    EXPECT_EQ(part->GetTalbeMember(2)->GetStringMember("c"), "z");

    auto* list = dynamic_cast<ICfgArrayOf<int32_t>*>(part->GetTalbeMember(3)->GetArrayMember("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Length(), 5);
    // The first index converts the elements in order: 1, "2" as 2, 3.5 as 4, and then "q" fails.
    // Three values remain, so index 2 works and index 3 is out of range, although Length still
    // reports the 5 entries of the JSON.
    EXPECT_THROW((*list)[0], Engine::FormatError);
    EXPECT_EQ((*list)[2], 4);
    EXPECT_THROW((*list)[3], Engine::ArgumentOutOfRangeError);
}

TEST_F(ConfigTables, ArraysOfEveryElementKind) {
    Write("Arr", R"({"_meta":{"KeyType":3,"MemberMeta":{"MemberMetas":[
        {"Key":"grid","MetaType":21,"MemberMetas":[{"MetaType":21,"MemberMetas":[{"MetaType":1}]}]},
        {"Key":"rows","MetaType":21,"MemberMetas":[{"MetaType":31,"MemberMetas":[{"Key":"k","MetaType":3}]}]},
        {"Key":"objs","MetaType":21,"MemberMetas":[{"MetaType":41}]},
        {"Key":"flags","MetaType":21,"MemberMetas":[{"MetaType":2}]},
        {"Key":"odd","MetaType":21,"MemberMetas":[{"MetaType":9}]},
        {"Key":"bad","MetaType":21,"MemberMetas":[{"MetaType":41}]}]}},
      "_data":{"r":{"grid":[[1,2.5],[]],"rows":[{"k":"v"},null],"objs":[{"_meta":{"MemberMetas":[{"Key":"q"}]},"_data":{"q":9}}],
                    "flags":[true,false],"odd":[1],"bad":[{"_data":{}}]}}})");
    ICfgTable* r = Manager().getConfigure<std::string>("Arr")->GetTalbeMember("r");
    auto* grid = dynamic_cast<ICfgArrayOf<ICfgArray*>*>(r->GetArrayMember("grid"));
    ASSERT_NE(grid, nullptr);
    auto* row = dynamic_cast<ICfgArrayOf<float>*>((*grid)[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ((*row)[1], 2.5f);
    EXPECT_EQ((*grid)[1]->Length(), 0);

    auto* rows = dynamic_cast<ICfgArrayOf<ICfgTable*>*>(r->GetArrayMember("rows"));
    EXPECT_EQ((*rows)[0]->GetStringMember("k"), "v");
    EXPECT_THROW((*rows)[1]->GetStringMember("k"), Engine::NullReferenceError);

    auto* objs = dynamic_cast<ICfgArrayOf<ICfgObject*>*>(r->GetArrayMember("objs"));
    EXPECT_EQ((*objs)[0]->GetIntMember("q"), 9);

    std::vector<bool> flags;
    for (bool f : *dynamic_cast<ICfgArrayOf<bool>*>(r->GetArrayMember("flags"))) flags.push_back(f);
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));

    EXPECT_EQ(r->GetArrayMember("odd"), nullptr);  // an element code without a kind gives no array
    // An array element without "_meta" fails when the element is read, not when the parent record
    // is filled, which is why the other arrays of r could be read above.
    EXPECT_THROW((*dynamic_cast<ICfgArrayOf<ICfgObject*>*>(r->GetArrayMember("bad")))[0], Engine::FormatError);
}

TEST_F(ConfigTables, ObjectWithoutMetaFailsTheParentFill) {
    Write("Obj", R"({"_meta":{"MemberMeta":{"MemberMetas":[{"Key":"a"},{"Key":"o","MetaType":41},{"Key":"z"}]}},
                    "_data":{"1":{"a":1,"o":{"_data":{}},"z":2}}})");
    ICfgTable* record = Manager().getConfigure<int32_t>("Obj")->GetTalbeMember(1);
    // An object member is built while its parent is filled, so its error surfaces through a read
    // of the unrelated "z". "a" was stored before "o" failed; "z" comes after it and stays
    // missing.
    EXPECT_THROW(record->GetIntMember("z"), Engine::FormatError);
    EXPECT_EQ(record->GetIntMember("a"), 1);
    EXPECT_THROW(record->GetIntMember("z"), Engine::KeyNotFoundError);
}

}  // namespace
