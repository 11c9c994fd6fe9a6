/*
 * Turns the parsed JSON description of a configuration into a tree of immutable metadata objects.
 * The public entry points check the outer shape and then recurse: ReadMemberList walks the members
 * of a table, ReadArrayMeta takes the element description of an array, and SubMeta picks one of
 * the two or builds a leaf from the "MetaType" code. The name of the member being read travels
 * down only to word errors. A fault at any depth is thrown, so a caller gets a complete tree or
 * none.
 */
#include "framework/config/json_table_cfg_meta_helper.h"


#include "engine/core/errors.h"
#include "framework/config/cfg_document.h"
#include "framework/config/cfg_convert.h"

namespace GameFramework::ConfigureSystem {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

simdjson::dom::object RequireObject(element value, const char* what) {
    if (value.type() != element_type::OBJECT)
        throw Engine::FormatError(std::string("Configuration metadata: ") + what + " is not a JSON object");
    return detail::AsObject(value);
}

// Errors name the member whose description is at fault (none at the top).
std::string Of(std::string_view member) { return member.empty() ? std::string() : " of member \"" + std::string(member) + "\""; }
std::string Context(std::string_view member) {
    return member.empty() ? "Configuration metadata: " : "Configuration metadata, member \"" + std::string(member) + "\": ";
}

// A missing member reads as the type's default (0).
int32_t ReadCode(simdjson::dom::object object, const char* name, std::string_view member) {
    element value;
    if (object.at_key(name).get(value) != simdjson::SUCCESS) return 0;
    int64_t code = 0;
    // An integer outside int32 goes the slow way like a value of another type: 3000000000 is above
    // 2147483647, so the cast is skipped and ToInt32Slow decides.
    if (value.get(code) == simdjson::SUCCESS && code >= INT32_MIN && code <= INT32_MAX) return static_cast<int32_t>(code);
    return detail::ToInt32Slow(value, "\"" + std::string(name) + "\"" + Of(member));  // converts, or names the member
}

simdjson::dom::array RequireMemberMetas(simdjson::dom::object description, std::string_view member) {
    element value;
    // An explicit null counts as missing. An empty array passes, since a table may have no
    // members; ReadArrayMeta rejects it itself.
    if (description.at_key("MemberMetas").get(value) != simdjson::SUCCESS || value.type() == element_type::NULL_VALUE)
        throw Engine::FormatError(Context(member) + "\"MemberMetas\" is missing");
    if (value.type() != element_type::ARRAY)
        throw Engine::FormatError(Context(member) + "\"MemberMetas\" is not an array");
    return detail::AsArray(value);
}

CfgMemberMetaMap ReadMemberList(element metaJObject, std::string_view member);
std::shared_ptr<const ArrayCfgMeta> ReadArrayMeta(element metaJObject, std::string_view member);

// Recurses through ReadArrayMeta and ReadMemberList, so the depth follows the JSON. A nested
// object gets metadata without a member list, even when its description has "MemberMetas"; only
// GetObjectMetaFromJson reads one. Codes that match no case become primitive metadata carrying
// that code.
CfgMetaPtr SubMeta(element description, int32_t code, std::string_view member) {
    switch (code) {
    case CfgType_Array: return ReadArrayMeta(description, member);
    case CfgType_Table: return std::make_shared<const TableCfgMeta>(ReadMemberList(description, member));
    case CfgType_Object: return std::make_shared<const ObjectCfgMeta>();
    case CfgType_Dictionary: throw Engine::FormatError("SubMeta Must Not Dictionary");
    default: return std::make_shared<const PrimitiveCfgMeta>(static_cast<CfgType>(code));
    }
}

CfgMemberMetaMap ReadMemberList(element metaJObject, std::string_view member) {
    CfgMemberMetaMap members;
    for (element description : RequireMemberMetas(RequireObject(metaJObject, "a table description"), member)) {
        auto object = RequireObject(description, "a member description");
        element keyValue;
        // Text that ToText converts may live in this arena, so it has to outlast key within the
        // pass; the map gets its own std::string copy.
        detail::CfgArena converted(64);
        std::optional<std::string_view> key;
        if (object.at_key("Key").get(keyValue) == simdjson::SUCCESS) key = detail::ToText(keyValue, "\"Key\"", converted);
        if (!key) throw Engine::ArgumentNullError(Context(member) + "a member description has no \"Key\"");
        members.Add(std::string(*key), SubMeta(description, ReadCode(object, "MetaType", *key), *key));
    }
    return members;
}

// The first entry of "MemberMetas" describes the elements, and later entries are not read. The
// entry's own "Key" is not looked at either, so errors in it name the member that holds the array.
std::shared_ptr<const ArrayCfgMeta> ReadArrayMeta(element metaJObject, std::string_view member) {
    auto metas = RequireMemberMetas(RequireObject(metaJObject, "an array description"), member);
    element first;
    if (metas.at(0).get(first) != simdjson::SUCCESS)
        throw Engine::FormatError(Context(member) + "the array description has an empty \"MemberMetas\"");
    const int32_t code = ReadCode(RequireObject(first, "an element description"), "MetaType", member);
    return std::make_shared<const ArrayCfgMeta>(SubMeta(first, code, member));
}

}  // namespace

std::shared_ptr<const DictionaryCfgMeta> JsonTableCfgMetaHelper::GetDictionaryMetaFromJson(element metaJObject) {
    auto object = RequireObject(metaJObject, "\"_meta\"");
    element memberMeta;
    if (object.at_key("MemberMeta").get(memberMeta) != simdjson::SUCCESS)
        throw Engine::FormatError("Configuration metadata: \"MemberMeta\" is missing");
    // The members are read before the key type is checked, so when both are wrong the member error
    // is the one thrown.
    auto tableMeta = GetTableMetaFromJson(memberMeta);
    const int32_t keyType = ReadCode(object, "KeyType", {});
    if (keyType != CfgType_Int && keyType != CfgType_String)
        throw Engine::FormatError("The Key Of Dictionary Must String Or Int");
    return std::make_shared<const DictionaryCfgMeta>(static_cast<CfgType>(keyType), std::move(tableMeta));
}

std::shared_ptr<const TableCfgMeta> JsonTableCfgMetaHelper::GetTableMetaFromJson(element metaJObject) {
    return std::make_shared<const TableCfgMeta>(ReadMemberList(metaJObject, {}));
}

std::shared_ptr<const ObjectCfgMeta> JsonTableCfgMetaHelper::GetObjectMetaFromJson(element metaJObject) {
    return std::make_shared<const ObjectCfgMeta>(ReadMemberList(metaJObject, {}));
}

std::shared_ptr<const ArrayCfgMeta> JsonTableCfgMetaHelper::GetArrayMetaFromJson(element metaJObject) {
    return ReadArrayMeta(metaJObject, {});
}

}  // namespace GameFramework::ConfigureSystem
