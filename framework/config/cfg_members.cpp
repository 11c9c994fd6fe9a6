/*
 * Reads the members of a configuration table or object from parsed JSON and serves them by name.
 * The public methods first call ReadyMember, which runs a single fill that writes one slot per
 * member, at the member's position in the list. Getters, enumerators and the two lua methods then
 * work from those slots. Nested tables and objects are made in the same context and fill
 * themselves on their own first access. An object value, unlike a table, brings its member list
 * along in the JSON.
 */
#include "framework/config/cfg_members.h"

#include "engine/core/errors.h"
#include "framework/config/cfg_convert.h"
#include "framework/config/json_cfg_array.h"
#include "framework/config/json_table_cfg_meta_helper.h"

namespace GameFramework::ConfigureSystem {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Gives -1 where CfgTypeHelper::KindOf would throw: code 6 gives Int32, while 8 and 51 give -1, so
// an unnamed code does not stop the fill.
int8_t KindOfCode(CfgType code) {
    if (IsCfgIntegerCode(code)) return static_cast<int8_t>(CfgValueKind::Int32);
    switch (code) {
    case CfgType_Float: return static_cast<int8_t>(CfgValueKind::Float);
    case CfgType_Bool: return static_cast<int8_t>(CfgValueKind::Bool);
    case CfgType_String: return static_cast<int8_t>(CfgValueKind::String);
    case CfgType_Array: return static_cast<int8_t>(CfgValueKind::Array);
    case CfgType_Table: return static_cast<int8_t>(CfgValueKind::Table);
    case CfgType_Object: return static_cast<int8_t>(CfgValueKind::Object);
    default: return -1;
    }
}

std::string Quoted(std::string_view name) { return "member \"" + std::string(name) + "\""; }

}  // namespace

// Runs at most once, because ReadyMember sets its flag before calling. After an exception there is
// no second try.
template <typename Interface>
void BaseCfgMembers<Interface>::fillMemberFromPersistentData() {
    const std::size_t count = m_members->Count();
    // Allocated ahead of the data check, so that later calls still have a slot per member to look
    // at when that check throws.
    m_slots = m_context->arena.NewArray<detail::CfgSlot>(count);
    if (count == 0) return;
    if (!mJsonTableData)
        throw Engine::NullReferenceError("Configuration table has no data to read " + Quoted(m_members->At(0).name) +
                                         " from");
    simdjson::dom::object object = detail::AsObject(*mJsonTableData);
    // Records usually list their members in declaration order: try the next field first.
    auto cursor = object.begin();
    const auto end = object.end();
    // The cursor moves only on a match. With members a, b, c and data holding a and c, b misses
    // and leaves the cursor on c, which then hits directly. A key unknown to the member list stops
    // the cursor there, and later members are found through at_key.
    auto lookup = [&](std::string_view name, element& out) {
        if (cursor != end && detail::NameIndex::Same(cursor.key(), name)) {
            out = cursor.value();
            ++cursor;
            return true;
        }
        return object.at_key(name).get(out) == simdjson::SUCCESS;
    };

    for (std::size_t i = 0; i < count; ++i) {
        const CfgMemberMeta& member = m_members->At(i);
        detail::CfgSlot& slot = m_slots[i];
        slot.kind = KindOfCode(member.type);
        element value;
        const bool found = lookup(member.name, value);
        // found is tested first because value refers to nothing after a failed lookup.
        const bool isNull = found && value.type() == element_type::NULL_VALUE;
        switch (slot.kind) {
        case static_cast<int8_t>(CfgValueKind::Int32):
            // A missing number becomes 0 and counts as present, so GetIntMember returns 0 instead
            // of throwing. A JSON null counts as found and goes to the converter.
            slot.number.i = found ? detail::ToInt32(value, member.name) : 0;
            slot.present = true;
            break;
        case static_cast<int8_t>(CfgValueKind::Float):
            slot.number.f = found ? detail::ToFloat(value, member.name) : 0.0f;
            slot.present = true;
            break;
        case static_cast<int8_t>(CfgValueKind::Bool):
            slot.number.b = found ? detail::ToBool(value, member.name) : false;
            slot.present = true;
            break;
        case static_cast<int8_t>(CfgValueKind::String): {
            CfgString text;
            if (found) text = detail::ToText(value, member.name, m_context->arena);
            slot.textNull = !text;
            slot.number.text = text ? text->data() : nullptr;
            slot.textLength = text ? static_cast<uint32_t>(text->size()) : 0;
            slot.present = true;
            break;
        }
        case static_cast<int8_t>(CfgValueKind::Array):
            // An array has no default: a missing or null one ends the whole fill, and the members
            // after it stay unrecorded.
            if (!found || isNull)
                throw Engine::NullReferenceError("Configuration array " + Quoted(member.name) + " is missing");
            if (value.type() != element_type::ARRAY)
                throw Engine::InvalidCastError("Configuration " + Quoted(member.name) + " is not an array");
            slot.number.complex = JsonCfgArrayHelper::createJsonCfgArrayBaseMeta(
                m_context, detail::AsArray(value), static_cast<const ArrayCfgMeta*>(member.meta.get()));
            slot.present = true;
            break;
        case static_cast<int8_t>(CfgValueKind::Table): {
            std::optional<element> data;
            if (found && !isNull) {
                if (value.type() != element_type::OBJECT)
                    throw Engine::InvalidCastError("Configuration " + Quoted(member.name) + " is not an object");
                data = value;
            }
            // Made even without data, so GetTableMember still returns a table. Reading from that
            // table then throws, unless its member list is empty.
            slot.number.complex = m_context->arena.New<JsonCfgTable>(m_context, data,
                                                              static_cast<const TableCfgMeta*>(member.meta.get()));
            slot.present = true;
            break;
        }
        case static_cast<int8_t>(CfgValueKind::Object):
            if (found && !isNull) {
                // The constructor reads "_meta" at once, so an object without it fails this fill,
                // while its members wait for their first access.
                slot.number.complex = m_context->arena.New<JsonCfgObject>(m_context, value);
                slot.present = true;
            }
            break;
        default: break;
        }
        // Reached only if reading the member threw nothing. A missing object and a code without a
        // kind get here with present still false: listed by name and type, but not found by the
        // getters.
        slot.recorded = true;
    }
}

// Matches the kind as well as the name and converts nothing: asking for an int member as a float
// throws the same error as an unknown name.
template <typename Interface>
const detail::CfgSlot& BaseCfgMembers<Interface>::Find(std::string_view key, CfgValueKind kind, const char* kindName) {
    ReadyMember();
    const int index = m_members->IndexOf(key);
    if (index >= 0) {
        const detail::CfgSlot& slot = m_slots[static_cast<std::size_t>(index)];
        if (slot.present && slot.kind == static_cast<int8_t>(kind)) return slot;
    }
    throw Engine::KeyNotFoundError("The configuration has no " + std::string(kindName) + " " + Quoted(key));
}

// read picks one field of the union, so it is called only after the kind check. Results come in
// declaration order.
template <typename Interface>
template <typename T, typename Read>
CfgMembers<T> BaseCfgMembers<Interface>::Enumerate(CfgValueKind kind, Read read) {
    ReadyMember();
    CfgMembers<T> result;
    for (std::size_t i = 0; i < m_members->Count(); ++i) {
        const detail::CfgSlot& slot = m_slots[i];
        if (slot.present && slot.kind == static_cast<int8_t>(kind)) result.emplace_back(m_members->At(i).name, read(slot));
    }
    return result;
}

namespace {
// Tests textNull first, since null and empty text both have length 0 and must stay distinct.
CfgString TextOf(const detail::CfgSlot& s) {
    return s.textNull ? CfgString() : CfgString(std::string_view(s.number.text, s.textLength));
}
}  // namespace

// Also answers for codes 4 to 7, whose slots have kind Int32 too.
template <typename I>
int32_t BaseCfgMembers<I>::GetIntMember(std::string_view key) {
    return Find(key, CfgValueKind::Int32, "int").number.i;
}
template <typename I>
float BaseCfgMembers<I>::GetFloatMember(std::string_view key) {
    return Find(key, CfgValueKind::Float, "float").number.f;
}
template <typename I>
bool BaseCfgMembers<I>::GetBoolMember(std::string_view key) {
    return Find(key, CfgValueKind::Bool, "bool").number.b;
}
template <typename I>
CfgString BaseCfgMembers<I>::GetStringMember(std::string_view key) {
    return TextOf(Find(key, CfgValueKind::String, "string"));
}
// The downcast from ICfgElement relies on Find having matched the kind under which the fill stored
// an array. The table and object getters rely on the same rule.
template <typename I>
ICfgArray* BaseCfgMembers<I>::GetArrayMember(std::string_view key) {
    return static_cast<ICfgArray*>(Find(key, CfgValueKind::Array, "array").number.complex);
}
template <typename I>
ICfgTable* BaseCfgMembers<I>::GetTableMember(std::string_view key) {
    return static_cast<ICfgTable*>(Find(key, CfgValueKind::Table, "table").number.complex);
}
// Throws for an object absent from the data, where GetTableMember would return a table.
template <typename I>
ICfgObject* BaseCfgMembers<I>::GetObjectMember(std::string_view key) {
    return static_cast<ICfgObject*>(Find(key, CfgValueKind::Object, "object").number.complex);
}

template <typename I>
CfgMembers<int32_t> BaseCfgMembers<I>::GetIntMemberEnumerator() {
    return Enumerate<int32_t>(CfgValueKind::Int32, [](const detail::CfgSlot& s) { return s.number.i; });
}
template <typename I>
CfgMembers<float> BaseCfgMembers<I>::GetFloatMemberEnumerator() {
    return Enumerate<float>(CfgValueKind::Float, [](const detail::CfgSlot& s) { return s.number.f; });
}
template <typename I>
CfgMembers<bool> BaseCfgMembers<I>::GetBoolMemberEnumerator() {
    return Enumerate<bool>(CfgValueKind::Bool, [](const detail::CfgSlot& s) { return s.number.b; });
}
template <typename I>
CfgMembers<CfgString> BaseCfgMembers<I>::GetStringMemberEnumerator() {
    return Enumerate<CfgString>(CfgValueKind::String, TextOf);
}
template <typename I>
CfgMembers<ICfgArray*> BaseCfgMembers<I>::GetArrayMemberEnumerator() {
    return Enumerate<ICfgArray*>(CfgValueKind::Array,
                                 [](const detail::CfgSlot& s) { return static_cast<ICfgArray*>(s.number.complex); });
}
template <typename I>
CfgMembers<ICfgTable*> BaseCfgMembers<I>::GetTableMemberEnumerator() {
    return Enumerate<ICfgTable*>(CfgValueKind::Table,
                                 [](const detail::CfgSlot& s) { return static_cast<ICfgTable*>(s.number.complex); });
}
// Leaves out objects absent from the data, though GetKeyAndMemberTypeEnumerator still lists them.
template <typename I>
CfgMembers<ICfgObject*> BaseCfgMembers<I>::GetObjectMemberEnumerator() {
    return Enumerate<ICfgObject*>(CfgValueKind::Object,
                                  [](const detail::CfgSlot& s) { return static_cast<ICfgObject*>(s.number.complex); });
}

// Gives the declared code, not the kind: a member of code 4 appears as 4 although its value is
// held as Int32.
template <typename I>
CfgMembers<CfgType> BaseCfgMembers<I>::GetKeyAndMemberTypeEnumerator() {
    ReadyMember();
    CfgMembers<CfgType> result;
    for (std::size_t i = 0; i < m_members->Count(); ++i)
        if (m_slots[i].recorded) result.emplace_back(m_members->At(i).name, m_members->At(i).type);
    return result;
}

// Expects a recorded slot belonging to key. Such a slot is present for every kind from Int32 to
// Table, so the getters, which look the key up again, find it. Only Object has to test present
// itself.
template <typename I>
void BaseCfgMembers<I>::Deliver(std::string_view key, const detail::CfgSlot& slot, ICfgFill& fill) {
    switch (slot.kind) {
    case static_cast<int8_t>(CfgValueKind::Int32): fill.FillSimpleMember(key, GetIntMember(key)); break;
    case static_cast<int8_t>(CfgValueKind::Float): fill.FillSimpleMember(key, GetFloatMember(key)); break;
    case static_cast<int8_t>(CfgValueKind::Bool): fill.FillSimpleMember(key, GetBoolMember(key)); break;
    case static_cast<int8_t>(CfgValueKind::String): {
        CfgString text = GetStringMember(key);
        fill.FillSimpleMember(key, text ? CfgScalar(*text) : CfgScalar());
        break;
    }
    case static_cast<int8_t>(CfgValueKind::Array): fill.FillArrayMember(key, m_context->Share(GetArrayMember(key))); break;
    case static_cast<int8_t>(CfgValueKind::Table):
        fill.FillTableMember(key, m_context->Share<ICfgElement>(GetTableMember(key)));
        break;
    case static_cast<int8_t>(CfgValueKind::Object):
        // An object absent from the data reaches the script as nil: a record without its
        // optional object must still be readable and dumpable.
        fill.FillObjectMember(key, slot.present ? m_context->Share(GetObjectMember(key)) : nullptr);
        break;
    // Reached for kind -1: a dump throws at a member of code 8, after the members before it were
    // delivered.
    default: throw Engine::InvalidOperationError("Some Impossible Error");
    }
}

template <typename I>
void BaseCfgMembers<I>::luaGetConfigure(std::string_view key, ICfgFill& fill) {
    ReadyMember();
    const int index = m_members->IndexOf(key);
    // An unknown name, or a member that a failed fill did not finish, answers with an empty scalar
    // instead of an exception.
    if (index < 0 || !m_slots[static_cast<std::size_t>(index)].recorded) {
        fill.FillSimpleMember(key, CfgScalar());
        return;
    }
    Deliver(key, m_slots[static_cast<std::size_t>(index)], fill);
}

template <typename I>
void BaseCfgMembers<I>::luaDumpConfigure(ICfgFill& fill) {
    ReadyMember();
    for (std::size_t i = 0; i < m_members->Count(); ++i)
        if (m_slots[i].recorded) Deliver(m_members->At(i).name, m_slots[i], fill);
}

// The template bodies are in this source file, so other sources link against these two
// instantiations. A further interface needs its own line.
template class BaseCfgMembers<ICfgTable>;
template class BaseCfgMembers<ICfgObject>;

namespace {
const ObjectCfgMeta* ReadObjectMeta(detail::CfgContext* context, simdjson::dom::element value) {
    if (value.type() != element_type::OBJECT)
        throw Engine::InvalidCastError("A configuration object value is not a JSON object");
    element meta;
    if (detail::AsObject(value).at_key("_meta").get(meta) != simdjson::SUCCESS ||
        meta.type() == element_type::NULL_VALUE)
        throw Engine::FormatError("A configuration object value has no \"_meta\"");
    auto shared = JsonTableCfgMetaHelper::GetObjectMetaFromJson(meta);
    // The returned raw pointer owns nothing, so the context must hold the metadata before shared
    // goes out of scope.
    context->arena.Keep(shared);
    return shared.get();
}

// A missing or null "_data" is no error here, but the object then throws on first access if it has
// members. A "_data" of 5 throws at once.
std::optional<element> ReadObjectData(simdjson::dom::element value) {
    if (value.type() != element_type::OBJECT)
        throw Engine::InvalidCastError("A configuration object value is not a JSON object");
    element data;
    if (detail::AsObject(value).at_key("_data").get(data) != simdjson::SUCCESS ||
        data.type() == element_type::NULL_VALUE)
        return std::nullopt;
    if (data.type() != element_type::OBJECT)
        throw Engine::InvalidCastError("The \"_data\" of a configuration object is not a JSON object");
    return data;
}
}  // namespace

// C++ leaves the order of the two helper calls open, so each checks for itself that value is an
// object.
JsonCfgObject::JsonCfgObject(detail::CfgContext* context, simdjson::dom::element value)
    : JsonCfgObject(context, ReadObjectMeta(context, value), ReadObjectData(value)) {}

// meta must have a member list: in the placeholder ObjectCfgMeta it is null, and the first access
// would dereference it.
JsonCfgObject::JsonCfgObject(detail::CfgContext* context, const ObjectCfgMeta* meta,
                             std::optional<simdjson::dom::element> data)
    : BaseCfgObject(context, meta->mObjectSubMetas.get(), data), mMeta(meta) {}

}  // namespace GameFramework::ConfigureSystem
