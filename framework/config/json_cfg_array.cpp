/*
 * Turns a JSON array into typed elements and delivers them to C++ by index from 0 and to scripts
 * by key from 1. The helper picks the template instance from the type code in the element
 * description. The first access converts the whole list into arena memory, and later reads use
 * that list. Nested arrays, tables and objects are created during that pass, with nested arrays
 * leaving their own elements until they are accessed.
 */
#include "framework/config/json_cfg_array.h"

#include "engine/core/errors.h"
#include "framework/config/cfg_convert.h"
#include "framework/config/cfg_members.h"

namespace GameFramework::ConfigureSystem {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr std::string_view kElement = "an array element";

}  // namespace

template <typename TMember>
void JsonCfgArray<TMember>::ReadyMember() {
    if (isMemberReadyFlag) return;
    // Set before the loop, so conversion is attempted once. If an element throws, later calls
    // don't retry and work with the elements read so far.
    isMemberReadyFlag = true;
    memberList = m_context->arena.NewArray<Stored>(static_cast<std::size_t>(m_length));
    const ICfgMeta* elementMeta = mMeta->mMemberMeta.get();
    for (element value : mJsonCfgArrayData) {
        // m_length comes from simdjson's size(), which saturates for huge arrays while iteration
        // goes on; stopping here keeps writes inside the allocated slots.
        if (m_ready == m_length) break;
        Stored& item = memberList[m_ready];
        if constexpr (std::is_same_v<TMember, int32_t>) {
            item = detail::ToInt32(value, kElement);
        } else if constexpr (std::is_same_v<TMember, float>) {
            item = detail::ToFloat(value, kElement);
        } else if constexpr (std::is_same_v<TMember, bool>) {
            item = detail::ToBool(value, kElement) ? 1 : 0;
        } else if constexpr (std::is_same_v<TMember, CfgString>) {
            item = detail::ToText(value, kElement, m_context->arena);
        } else if constexpr (std::is_same_v<TMember, ICfgArray*>) {
            // A JSON null is refused here, unlike in the table and object branches.
            if (value.type() != element_type::ARRAY)
                throw Engine::InvalidCastError("A configuration array element is not an array");
            // The cast relies on the instance having been chosen by the array type code, whose
            // description is an ArrayCfgMeta.
            item = JsonCfgArrayHelper::createJsonCfgArrayBaseMeta(m_context, detail::AsArray(value),
                                                                  static_cast<const ArrayCfgMeta*>(elementMeta));
        } else if constexpr (std::is_same_v<TMember, ICfgTable*>) {
            // A null element becomes a table without data, not a null pointer.
            std::optional<element> data;
            if (value.type() == element_type::OBJECT) data = value;
            else if (value.type() != element_type::NULL_VALUE)
                throw Engine::InvalidCastError("A configuration array element is not an object");
            item = m_context->arena.New<JsonCfgTable>(m_context, data, static_cast<const TableCfgMeta*>(elementMeta));
        } else {
            // Here null does become a null pointer, and any other JSON value is handed to
            // JsonCfgObject without a type check.
            item = value.type() == element_type::NULL_VALUE ? nullptr
                                                            : m_context->arena.New<JsonCfgObject>(m_context, value);
        }
        // Counted only after the conversion succeeded: if the third element throws, m_ready stays
        // 2, and indexes 0 and 1 remain readable.
        ++m_ready;
    }
}

template <typename TMember>
TMember JsonCfgArray<TMember>::operator[](int32_t index) {
    ReadyMember();
    // Checked against m_ready rather than m_length, so a slot that was never filled can't be
    // returned.
    if (index < 0 || index >= m_ready)
        throw Engine::ArgumentOutOfRangeError("Index " + std::to_string(index) +
                                              " is outside the configuration array of length " +
                                              std::to_string(m_length));
    const Stored& stored = memberList[index];
    // Complex elements are stored as ICfgElement*; the downcast is valid because ReadyMember put
    // exactly this instance's kind into the list.
    if constexpr (kComplex) return static_cast<TMember>(stored);
    else if constexpr (std::is_same_v<TMember, bool>) return stored != 0;
    else return stored;
}

// Chooses the fill function from the element type at compile time. A null string goes out as an
// empty scalar, and arena pointers go through Share because the fill functions take shared_ptr.
template <typename TMember>
void JsonCfgArray<TMember>::Deliver(int64_t key, TMember value, ICfgFill& fill) {
    if constexpr (std::is_same_v<TMember, CfgString>) fill.FillSimpleMember(key, value ? CfgScalar(*value) : CfgScalar());
    else if constexpr (!kComplex) fill.FillSimpleMember(key, value);
    else if constexpr (std::is_same_v<TMember, ICfgArray*>) fill.FillArrayMember(key, m_context->Share(value));
    else if constexpr (std::is_same_v<TMember, ICfgTable*>) fill.FillTableMember(key, m_context->Share<ICfgElement>(value));
    else fill.FillObjectMember(key, m_context->Share(value));
}

template <typename TMember>
void JsonCfgArray<TMember>::luaGetConfigure(int32_t key, ICfgFill& fill) {
    // A key past the end returns without calling a fill function, while 0 and below throw. With
    // length 3, key 3 reads index 2 and key 4 is ignored. Widening to 64 bits keeps the
    // subtraction from overflowing at the smallest int32_t.
    if (int64_t{key} - 1 >= m_length) return;
    if (key <= 0)
        throw Engine::ArgumentOutOfRangeError("Configuration array keys start at 1, got " + std::to_string(key));
    Deliver(key, (*this)[key - 1], fill);
}

template <typename TMember>
void JsonCfgArray<TMember>::luaDumpConfigure(ICfgFill& fill) {
    ReadyMember();
    // Scripts see index 0 as key 1, the same numbering luaGetConfigure accepts.
    for (int32_t i = 0; i < m_length; ++i) Deliver(int64_t{i} + 1, (*this)[i], fill);
}

// The member functions are defined in this .cpp, so only the instances listed here can be linked.
// A new element type needs a line here, a case in the helper below and suitable branches in
// ReadyMember and Deliver.
template class JsonCfgArray<int32_t>;
template class JsonCfgArray<float>;
template class JsonCfgArray<bool>;
template class JsonCfgArray<CfgString>;
template class JsonCfgArray<ICfgArray*>;
template class JsonCfgArray<ICfgTable*>;
template class JsonCfgArray<ICfgObject*>;

ICfgArray* JsonCfgArrayHelper::createJsonCfgArrayBaseMeta(detail::CfgContext* context, simdjson::dom::array data,
                                                           const ArrayCfgMeta* meta) {
    const CfgType code = meta->mMemberMeta->mType();
    // All integer codes share int32_t storage; MemberType still reports the code from the
    // description.
    if (IsCfgIntegerCode(code)) return context->arena.New<JsonCfgArray<int32_t>>(context, data, meta);
    switch (code) {
    case CfgType_Float: return context->arena.New<JsonCfgArray<float>>(context, data, meta);
    case CfgType_Bool: return context->arena.New<JsonCfgArray<bool>>(context, data, meta);
    case CfgType_String: return context->arena.New<JsonCfgArray<CfgString>>(context, data, meta);
    case CfgType_Array: return context->arena.New<JsonCfgArray<ICfgArray*>>(context, data, meta);
    case CfgType_Table: return context->arena.New<JsonCfgArray<ICfgTable*>>(context, data, meta);
    case CfgType_Object: return context->arena.New<JsonCfgArray<ICfgObject*>>(context, data, meta);
    default: return nullptr;
    }
}

}  // namespace GameFramework::ConfigureSystem
