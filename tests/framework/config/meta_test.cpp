/*
 * Turns small JSON descriptions into configuration metadata and checks the resulting tree, the
 * errors for descriptions that are refused, and the type questions CfgTypeHelper answers. Each
 * text is parsed into a Parsed, whose root goes to JsonTableCfgMetaHelper; the tests then walk the
 * returned metadata by name, by position and by dynamic_cast to the expected kind. No
 * configuration data is read here: a description that passes, such as one with the undefined code
 * 8, can still fail once a member is read through it.
 */
#include <gtest/gtest.h>

#include <simdjson.h>

#include "engine/core/errors.h"
#include "framework/config/cfg_type.h"
#include "framework/config/json_table_cfg_meta_helper.h"

namespace {

using namespace GameFramework::ConfigureSystem;

struct Parsed {
    // A simdjson element points into memory owned by its parser, so the parser has to live as long
    // as root and must not parse a second text while root is in use.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // value() throws simdjson's own error for text that is not JSON, so a typing mistake in a
    // literal ends the test instead of passing for a metadata error.
    explicit Parsed(const std::string& json) { root = parser.parse(json).value(); }
};

TEST(CfgMeta, DictionaryDefaultsAndMemberKinds) {
    // The numbers are CfgType codes: 1 is float, 2 bool, 3 string, 4 a UTC date-time, 21 an array,
    // 31 a table and 41 an object.
    Parsed p(R"({"MemberMeta":{"MemberMetas":[
        {"Key":"id"},
        {"Key":"when","MetaType":4},
        {"Key":"odd","MetaType":8},
        {"Key":"grid","MetaType":21,"MemberMetas":[{"MetaType":21,"MemberMetas":[{"MetaType":3}]}]},
        {"Key":"first","MetaType":21,"MemberMetas":[{"MetaType":1},{"MetaType":3},{"MetaType":2}]},
        {"Key":"sub","MetaType":31,"MemberMetas":[{"Key":"a","MetaType":2}]},
        {"Key":"obj","MetaType":41,"MemberMetas":[{"Key":"ignored"}]}]}})");
    auto meta = JsonTableCfgMetaHelper::GetDictionaryMetaFromJson(p.root);
    EXPECT_EQ(meta->mKeyType, CfgType_Int);  // no "KeyType"
    const auto& members = meta->mMemberTalbeMeta->mTableSubMetas;
    ASSERT_EQ(members.Count(), 7u);
    EXPECT_EQ(members.At(0).name, "id");
    EXPECT_EQ(members.Find("id")->mType(), CfgType_Int);  // no "MetaType"
    EXPECT_EQ(members.Find("when")->mType(), CfgType_UTC_DateTime);
    EXPECT_EQ(members.Find("odd")->mType(), static_cast<CfgType>(8));  // accepted here

    // Each nested description adds one ArrayCfgMeta, so 21 within 21 around 3 is unwrapped twice
    // before the string element type appears.
    auto* grid = dynamic_cast<const ArrayCfgMeta*>(members.Find("grid"));
    ASSERT_TRUE(grid);
    auto* inner = dynamic_cast<const ArrayCfgMeta*>(grid->mMemberMeta.get());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->mMemberMeta->mType(), CfgType_String);

    auto* first = dynamic_cast<const ArrayCfgMeta*>(members.Find("first"));
    // An array has one element type: of the listed codes 1, 3 and 2 the first counts, giving
    // float.
    EXPECT_EQ(first->mMemberMeta->mType(), CfgType_Float);

    auto* sub = dynamic_cast<const TableCfgMeta*>(members.Find("sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->mTableSubMetas.Find("a")->mType(), CfgType_Bool);

    auto* object = dynamic_cast<const ObjectCfgMeta*>(members.Find("obj"));
    ASSERT_TRUE(object);
    // The list under an object member is ignored, because an object brings its own description
    // along with its data. The absent list is null, not empty.
    EXPECT_FALSE(object->mDetailFlag);
    EXPECT_EQ(object->mObjectSubMetas, nullptr);
}

TEST(CfgMeta, StringKeysAndObjectSelfDescription) {
    Parsed p(R"({"KeyType":3,"MemberMeta":{"MemberMetas":[]}})");
    EXPECT_EQ(JsonTableCfgMetaHelper::GetDictionaryMetaFromJson(p.root)->mKeyType, CfgType_String);
    Parsed o(R"({"MemberMetas":[{"Key":"b","MetaType":"2"},{"Key":"a"}]})");
    // Unlike a dictionary's description, an object's has no "MemberMeta" wrapper: the member list
    // sits directly under the root.
    auto object = JsonTableCfgMetaHelper::GetObjectMetaFromJson(o.root);
    EXPECT_TRUE(object->mDetailFlag);
    ASSERT_EQ(object->mObjectSubMetas->Count(), 2u);
    EXPECT_EQ(object->mObjectSubMetas->At(0).name, "b");  // declaration order, not name order
    EXPECT_EQ(object->mObjectSubMetas->At(0).meta->mType(), CfgType_Bool);  // "MetaType" text converts
}

TEST(CfgMeta, Failures) {
    struct Case {
        const char* json;
        const char* type;
        const char* message;
    };
    // Messages name the enclosing member where there is one: the nameless entry inside "s" is
    // reported against "s", the one at the top against no member. 4294967296 is 2^32, which would
    // become 0, the code for int, if it were narrowed before the range check.
    const Case cases[] = {
        {R"({"KeyType":1,"MemberMeta":{"MemberMetas":[]}})", "FormatError", "The Key Of Dictionary Must String Or Int"},
        {R"({"KeyType":3,"MemberMeta":{"MemberMetas":[{"Key":"d","MetaType":51}]}})", "FormatError",
         "SubMeta Must Not Dictionary"},
        {R"({"MemberMeta":{"MemberMetas":[{"Key":"a","MetaType":21,"MemberMetas":[{"MetaType":51}]}]}})", "FormatError",
         "SubMeta Must Not Dictionary"},
        {R"({"MemberMeta":{"MemberMetas":[{"Key":"a"},{"Key":"a","MetaType":1}]}})", "ArgumentError",
         "Duplicate member \"a\" in configuration metadata"},
        {R"({"MemberMeta":{"MemberMetas":[{"MetaType":1}]}})", "ArgumentNullError",
         "Configuration metadata: a member description has no \"Key\""},
        {R"({"MemberMeta":{"MemberMetas":[{"Key":"s","MetaType":31,"MemberMetas":[{"MetaType":1}]}]}})",
         "ArgumentNullError", "Configuration metadata, member \"s\": a member description has no \"Key\""},
        {R"({"MemberMeta":{"MemberMetas":[{"Key":"a","MetaType":31}]}})", "FormatError",
         "Configuration metadata, member \"a\": \"MemberMetas\" is missing"},
        {R"({"MemberMeta":{"MemberMetas":[{"Key":"a","MetaType":21,"MemberMetas":[]}]}})", "FormatError",
         "Configuration metadata, member \"a\": the array description has an empty \"MemberMetas\""},
        {R"({"MemberMeta":{"MemberMetas":[{"Key":"a","MetaType":21,"MemberMetas":{}}]}})", "FormatError",
         "Configuration metadata, member \"a\": \"MemberMetas\" is not an array"},
        {R"({"MemberMeta":{"MemberMetas":[{"Key":"a","MetaType":"x"}]}})", "FormatError",
         "Cannot convert \"x\" to Int32 for \"MetaType\" of member \"a\""},
        {R"({"MemberMeta":{"MemberMetas":[{"Key":"a","MetaType":4294967296}]}})", "ArgumentOutOfRangeError",
         "Value 4294967296 is outside the range of Int32 for \"MetaType\" of member \"a\""},
        {R"({"KeyType":3})", "FormatError", "Configuration metadata: \"MemberMeta\" is missing"},
        {R"({"KeyType":"3x","MemberMeta":{"MemberMetas":[]}})", "FormatError", "Cannot convert \"3x\" to Int32 for \"KeyType\""},
    };
    for (const Case& c : cases) {
        Parsed p(c.json);
        try {
            JsonTableCfgMetaHelper::GetDictionaryMetaFromJson(p.root);
            // ADD_FAILURE records the failure and lets the loop go on, so one run reports each
            // text that was wrongly accepted.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const Engine::Exception& e) {
            EXPECT_STREQ(e.TypeName(), c.type) << c.json;
            EXPECT_STREQ(e.what(), c.message) << c.json;
        }
    }
}

TEST(CfgTypeHelper, Compatibility) {
    auto& helper = CfgTypeHelper::Instance();
    EXPECT_TRUE(helper.IsTypeCompatible<int32_t>(CfgType_DayOfWeek));
    EXPECT_TRUE(helper.IsTypeCompatible<int32_t>(CfgType_Int));
    EXPECT_FALSE(helper.IsTypeCompatible<float>(CfgType_Int));
    EXPECT_TRUE(helper.IsTypeCompatible<std::string>(CfgType_String));
    EXPECT_TRUE(helper.IsTypeCompatible<ICfgTable>(CfgType_Table));
    EXPECT_FALSE(helper.IsTypeCompatible<ICfgTable>(CfgType_Object));
    // Codes without an entry throw instead of answering false, as the dictionary code and the
    // undefined 9 do, so this call cannot be used to probe arbitrary codes.
    EXPECT_THROW(helper.IsTypeCompatible<int32_t>(CfgType_Dictionary), Engine::KeyNotFoundError);
    EXPECT_THROW(helper.IsTypeCompatible<int32_t>(static_cast<CfgType>(9)), Engine::KeyNotFoundError);
    EXPECT_TRUE(helper.IsCfgPrimitiveType(CfgType_TimeSpan));
    EXPECT_FALSE(helper.IsCfgPrimitiveType(CfgType_Array));
    EXPECT_TRUE(helper.IsCfgComplexType(CfgType_Object));
    EXPECT_FALSE(helper.IsCfgComplexType(CfgType_Dictionary));
    EXPECT_FALSE(CfgTypeHelper::IsTypeCanUnique<float>());
    EXPECT_TRUE(CfgTypeHelper::IsTypeCanUnique<int32_t>());
    EXPECT_TRUE(CfgTypeHelper::IsTypeCanUnique<std::string>());
}

}  // namespace
