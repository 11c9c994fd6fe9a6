/*
 * Checks that plain structs, described once by a list of named fields, turn into JSON and back
 * without loss. Each struct names its fields in a define block, and the reader, the writer and the
 * type registry all work from that list. The first tests cover written text, round trips and
 * tolerant reading; the later ones cover errors that name the exact member, reads that fail
 * without side effects, and access through a TypeInfo instead of a C++ type. The defaulted
 * equality operators let a test compare whole records.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/records/record_json.h"

namespace Test {

using namespace Engine;

// The shapes of the map file's records: nested records, lists, float and integer vectors.
struct TransformData {
    Vector3 position;
    Quaternion rotation;
    // Not zero by default, so a record read without this member keeps a scale of one.
    Vector3 localScale = Vector3::One();
    VELMORA_RECORD_TYPE(TransformData)
    friend bool operator==(const TransformData&, const TransformData&) = default;
};
// The strings are the member names in the JSON, and the order of the calls is the order in which
// members are written.
VELMORA_DEFINE_RECORD(TransformData, "Test.TransformData") {
    type.Field("position", &TransformData::position)
        .Field("rotation", &TransformData::rotation)
        .Field("localScale", &TransformData::localScale);
}

struct OverrideData {
    std::string path;
    TransformData transformData;
    VELMORA_RECORD_TYPE(OverrideData)
    friend bool operator==(const OverrideData&, const OverrideData&) = default;
};
VELMORA_DEFINE_RECORD(OverrideData, "Test.OverrideData") {
    type.Field("path", &OverrideData::path).Field("transformData", &OverrideData::transformData);
}

struct GridGroupSaveData {
    // An integer vector: written without a decimal point, and a fraction such as 0.5 is refused on
    // reading.
    Vector3Int position;
    VELMORA_RECORD_TYPE(GridGroupSaveData)
    friend bool operator==(const GridGroupSaveData&, const GridGroupSaveData&) = default;
};
VELMORA_DEFINE_RECORD(GridGroupSaveData, "Test.GridGroupSaveData") { type.Field("position", &GridGroupSaveData::position); }

struct ObjectData {
    std::string uniqueId;
    std::string assetName;
    std::vector<OverrideData> overrides;
    // The default differs from zero so that a read which lost the initializer would show.
    int id = -1;
    int layerIndex = 0;
    GridGroupSaveData gridGroupSaveData;
    VELMORA_RECORD_TYPE(ObjectData)
    friend bool operator==(const ObjectData&, const ObjectData&) = default;
};
VELMORA_DEFINE_RECORD(ObjectData, "Test.ObjectData") {
    type.Field("uniqueId", &ObjectData::uniqueId)
        .Field("assetName", &ObjectData::assetName)
        .Field("overrides", &ObjectData::overrides)
        .Field("id", &ObjectData::id)
        .Field("layerIndex", &ObjectData::layerIndex)
        .Field("gridGroupSaveData", &ObjectData::gridGroupSaveData);
}

// The values have a gap, so writing an enumerator's position instead of its value would not
// round-trip.
enum class Mode { Off = 0, On = 7 };

// Every other kind a field can have.
struct Kinds {
    bool flag = false;
    int64_t big = 0;
    // Holds 0 to 255; reading 256 is an error and does not wrap to 0.
    uint8_t small = 0;
    Mode mode = Mode::Off;
    double precise = 0;
    Vector2 v2;
    Vector4 v4;
    Vector2Int cell;
    Color tint;
    // The elements of vector<bool> are proxies, not bool objects, so a list reader cannot fill
    // them through a bool reference as it could for other types.
    std::vector<bool> flags;
    std::vector<std::vector<int>> rows;
    VELMORA_RECORD_TYPE(Kinds)
    friend bool operator==(const Kinds&, const Kinds&) = default;
};
VELMORA_DEFINE_RECORD(Kinds, "Test.Kinds") {
    type.Field("flag", &Kinds::flag)
        .Field("big", &Kinds::big)
        .Field("small", &Kinds::small)
        .Field("mode", &Kinds::mode)
        .Field("precise", &Kinds::precise)
        .Field("v2", &Kinds::v2)
        .Field("v4", &Kinds::v4)
        .Field("cell", &Kinds::cell)
        .Field("tint", &Kinds::tint)
        .Field("flags", &Kinds::flags)
        .Field("rows", &Kinds::rows);
}

// A derived record lists its base's fields first.
struct IData {
    std::string status;
};
struct UserData : IData {
    bool isNew = false;
    std::string token;
    VELMORA_RECORD_TYPE(UserData)
};
VELMORA_DEFINE_RECORD(UserData, "Test.UserData") {
    // The member status belongs to the base, so &UserData::status is a pointer to a member of
    // IData, and Field has to accept that for a UserData record. IData itself is not registered.
    type.Field("status", &UserData::status).Field("isNew", &UserData::isNew).Field("token", &UserData::token);
}

namespace {

// A sample in which each field of ObjectData differs from its default, so a field dropped on the
// way shows up in a comparison.
ObjectData House() {
    ObjectData o;
    o.uniqueId = "b-1";
    o.assetName = "house";
    o.overrides.push_back({"roof/chimney", {{0.1f, 2.0f, -3.5f}, {0, 0, 0.70710677f, 0.70710677f}, {1, 1, 1}}});
    o.id = 1001;
    o.layerIndex = 2;
    o.gridGroupSaveData.position = {-5, 23, 0};
    return o;
}

TEST(Records, WriteMembersByNameInDeclarationOrder) {
    // Floats keep a decimal part (2.0) and use the shortest digits that identify the float (0.1),
    // while integers have none (-5).
    EXPECT_EQ(Records::ToJson(House()),
              R"({"uniqueId":"b-1","assetName":"house","overrides":[{"path":"roof/chimney","transformData":)"
              R"({"position":{"x":0.1,"y":2.0,"z":-3.5},"rotation":{"x":0.0,"y":0.0,"z":0.70710677,"w":0.70710677},)"
              R"("localScale":{"x":1.0,"y":1.0,"z":1.0}}}],"id":1001,"layerIndex":2,)"
              R"("gridGroupSaveData":{"position":{"x":-5,"y":23,"z":0}}})");
    UserData user;
    user.status = "1";
    user.token = "t";
    EXPECT_EQ(Records::ToJson(user), R"({"status":"1","isNew":false,"token":"t"})");
}

TEST(Records, RoundTripsEveryKind) {
    // The values follow the declaration order of Kinds. The big one needs more than 32 bits, small
    // is at its maximum, and rows contains an empty inner list.
    Kinds k{true, -(int64_t{1} << 60), 255, Mode::On, 0.1, {1.5f, -2}, {1, 2, 3, 4}, {-7, 9}, {0.25f, 0.5f, 0.75f, 1},
            {true, false, true}, {{1, 2}, {}, {3}}};
    const std::string text = Records::ToJson(k);
    EXPECT_EQ(Records::FromJson<Kinds>(text), k);
    // Writing the record again has to give the same text, so nothing drifts over repeated saves.
    EXPECT_EQ(Records::ToJson(Records::FromJson<Kinds>(text)), text);
    EXPECT_EQ(Records::FromJson<ObjectData>(Records::ToJson(House())), House());
    // The second argument asks for indented output, four spaces per level.
    EXPECT_NE(Records::ToJson(k, true).find("\n    \"flag\": true"), std::string::npos);
}

TEST(Records, ReadingToleratesOrderMissingAndUnknownMembers) {
    const auto o = Records::FromJson<ObjectData>(
        R"({"extra":{"deep":[1,2]},"gridGroupSaveData":{"position":{"y":4}},"assetName":"tree",)"
        R"("overrides":[{"transformData":{"rotation":{"w":0.5}}},null]})");
    // Built by hand from defaults plus what the text names: y 4 alone gives {0, 4, 0}, and the
    // list has two entries because null still takes a place.
    ObjectData expected;
    expected.assetName = "tree";
    expected.gridGroupSaveData.position = {0, 4, 0};
    expected.overrides.resize(2);
    expected.overrides[0].transformData.rotation = {0, 0, 0, 0.5f};
    EXPECT_EQ(o, expected);  // id keeps -1, the null entry is a default record, localScale stays one
    // A null for a list, a string or a nested record leaves the default, just as a missing member
    // does.
    const auto empty = Records::FromJson<ObjectData>(R"({"overrides":null,"uniqueId":null,"gridGroupSaveData":null})");
    EXPECT_EQ(empty, ObjectData{});
}

TEST(Records, WrongTypesNameTheMember) {
    // Each message starts with the path to the member, including list indexes. The limits come
    // from the field's type: 3000000000 is above the int maximum of 2147483647, and 1e39 is above
    // the largest float, about 3.4e38.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"x"})", R"(ObjectData.id: expected an integer, got "x")"},
        {R"({"id":1.5})", "ObjectData.id: expected an integer, got 1.5"},
        {R"({"id":3000000000})", "ObjectData.id: 3000000000 is out of range [-2147483648, 2147483647]"},
        {R"({"layerIndex":true})", "ObjectData.layerIndex: expected an integer, got true"},
        {R"({"uniqueId":7})", "ObjectData.uniqueId: expected a string, got 7"},
        {R"({"overrides":{}})", "ObjectData.overrides: expected an array, got {}"},
        {R"({"overrides":[{},{"transformData":{"position":{"x":"a"}}}]})",
         R"(ObjectData.overrides[1].transformData.position.x: expected a number, got "a")"},
        {R"({"gridGroupSaveData":{"position":{"z":0.5}}})", "ObjectData.gridGroupSaveData.position.z: expected an integer, got 0.5"},
        {R"({"gridGroupSaveData":[]})", "ObjectData.gridGroupSaveData: expected an object, got []"},
        {R"({"overrides":[{"transformData":{"localScale":{"x":1e39}}}]})",
         "ObjectData.overrides[0].transformData.localScale.x: 1e+39 is out of the range of a float"},
        {"[1]", "ObjectData: expected an object, got [1]"},
        {R"({"id":)", "ObjectData: not JSON: "},
    };
    for (const auto& [json, message] : cases) {
        try {
            Records::FromJson<ObjectData>(json);
            ADD_FAILURE() << json;
        } catch (const FormatError& e) {
            // Finding the message at position 0 means the text begins with it. The last case
            // relies on this, as the JSON parser's own wording follows the colon.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(Records::FromJson<Kinds>(R"({"small":256})"), FormatError);
    // A number does not pass for a bool, even 1.
    EXPECT_THROW(Records::FromJson<Kinds>(R"({"flags":[true,1]})"), FormatError);
}

TEST(Records, AFailedReadChangesNothing) {
    ObjectData o = House();
    // The assetName is valid and comes before the bad id, so it would stick if members were stored
    // as they are read.
    EXPECT_THROW(Records::FromJsonOverwrite<ObjectData>(R"({"assetName":"shed","id":"x"})", o), FormatError);
    EXPECT_EQ(o, House());
    Records::FromJsonOverwrite<ObjectData>(R"({"assetName":"shed"})", o);
    // Only the members present in the text change; id keeps 1001 from House.
    EXPECT_EQ(o.assetName, "shed");
    EXPECT_EQ(o.id, 1001);
}

TEST(Records, NumbersJsonCannotHoldAreRefusedByMember) {
    ObjectData o = House();
    // JSON has no notation for NaN or infinity, so writing has to fail, and the error gives the
    // same kind of path as a failed read.
    o.overrides[0].transformData.position.y = std::numeric_limits<float>::quiet_NaN();
    try {
        Records::ToJson(o);
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "ObjectData.overrides[0].transformData.position.y: nan cannot be written as JSON");
    }
    Kinds k;
    k.precise = std::numeric_limits<double>::infinity();
    EXPECT_THROW(Records::ToJson(k), FormatError);
    // With this one value put back the record can be written, so the infinity alone caused the
    // refusal.
    k.precise = 0;
    EXPECT_NO_THROW(Records::ToJson(k));
}

TEST(Records, AreTypesOfTheOneRegistry) {
    const TypeInfo* type = TypeRegistry::Find("Test.ObjectData");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->IsRecord());
    // The same object, not an equal one: lookup by name and lookup by C++ type share one TypeInfo.
    EXPECT_EQ(type, &ObjectData::StaticType());
    std::vector<std::string> names;
    // The Lua type follows from the field's C++ type: int becomes integer, and a vector of records
    // becomes the record's name with [].
    for (const FieldInfo* f : type->AllFields()) names.push_back(f->name + ":" + f->luaType);
    EXPECT_EQ(names, (std::vector<std::string>{"uniqueId:string", "assetName:string", "overrides:CS.Test.OverrideData[]",
                                               "id:integer", "layerIndex:integer",
                                               "gridGroupSaveData:CS.Test.GridGroupSaveData"}));
    // Here the type is known only at run time, so the record travels in a std::any that holds the
    // concrete struct.
    std::any loaded = Records::FromJson(*type, R"({"id":5})");
    EXPECT_EQ(std::any_cast<ObjectData>(loaded).id, 5);
    EXPECT_EQ(Records::ToJson(*type, loaded), Records::ToJson(std::any_cast<ObjectData>(loaded)));
    // The any holds an int, which does not match the type passed along with it.
    EXPECT_THROW(Records::ToJson(*type, std::any(5)), ArgumentError);
    // Transform is in the registry but is not a record, so being registered is not enough.
    EXPECT_THROW(Records::FromJson(*TypeRegistry::Find("Engine.Transform"), "{}"), ArgumentError);
}

}  // namespace
}  // namespace Test
