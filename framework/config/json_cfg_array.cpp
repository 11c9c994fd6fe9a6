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
    isMemberReadyFlag = true;
    memberList.reserve(static_cast<std::size_t>(m_length));
    const ICfgMeta* elementMeta = mMeta->mMemberMeta.get();
    for (element value : mJsonCfgArrayData) {
        if constexpr (std::is_same_v<TMember, int32_t>) {
            memberList.push_back(detail::ToInt32(value, kElement));
        } else if constexpr (std::is_same_v<TMember, float>) {
            memberList.push_back(detail::ToFloat(value, kElement));
        } else if constexpr (std::is_same_v<TMember, bool>) {
            memberList.push_back(detail::ToBool(value, kElement) ? 1 : 0);
        } else if constexpr (std::is_same_v<TMember, CfgString>) {
            memberList.push_back(detail::ToText(value, kElement, m_document->converted));
        } else if constexpr (std::is_same_v<TMember, ICfgArray*>) {
            if (value.type() != element_type::ARRAY)
                throw Engine::InvalidCastError("A configuration array element is not an array");
            memberList.push_back(JsonCfgArrayHelper::createJsonCfgArrayBaseMeta(
                m_document, detail::AsArray(value), static_cast<const ArrayCfgMeta*>(elementMeta)));
        } else if constexpr (std::is_same_v<TMember, ICfgTable*>) {
            std::optional<element> data;
            if (value.type() == element_type::OBJECT) data = value;
            else if (value.type() != element_type::NULL_VALUE)
                throw Engine::InvalidCastError("A configuration array element is not an object");
            memberList.push_back(
                std::make_unique<JsonCfgTable>(m_document, data, static_cast<const TableCfgMeta*>(elementMeta)));
        } else {
            if (value.type() == element_type::NULL_VALUE) memberList.push_back(nullptr);
            else memberList.push_back(std::make_unique<JsonCfgObject>(m_document, value));
        }
    }
}

template <typename TMember>
TMember JsonCfgArray<TMember>::operator[](int32_t index) {
    ReadyMember();
    if (index < 0 || static_cast<std::size_t>(index) >= memberList.size())
        throw Engine::ArgumentOutOfRangeError("Index " + std::to_string(index) +
                                              " is outside the configuration array of length " +
                                              std::to_string(m_length));
    const Stored& stored = memberList[static_cast<std::size_t>(index)];
    if constexpr (kComplex) return static_cast<TMember>(stored.get());
    else if constexpr (std::is_same_v<TMember, bool>) return stored != 0;
    else return stored;
}

template <typename TMember>
void JsonCfgArray<TMember>::Deliver(int64_t key, TMember value, ICfgFill& fill) {
    if constexpr (std::is_same_v<TMember, CfgString>) fill.FillSimpleMember(key, value ? CfgScalar(*value) : CfgScalar());
    else if constexpr (!kComplex) fill.FillSimpleMember(key, value);
    else if constexpr (std::is_same_v<TMember, ICfgArray*>) fill.FillArrayMember(key, m_document->Share(value));
    else if constexpr (std::is_same_v<TMember, ICfgTable*>) fill.FillTableMember(key, m_document->Share<ICfgElement>(value));
    else fill.FillObjectMember(key, m_document->Share(value));
}

template <typename TMember>
void JsonCfgArray<TMember>::luaGetConfigure(int32_t key, ICfgFill& fill) {
    if (int64_t{key} - 1 >= m_length) return;
    if (key <= 0)
        throw Engine::ArgumentOutOfRangeError("Configuration array keys start at 1, got " + std::to_string(key));
    Deliver(key, (*this)[key - 1], fill);
}

template <typename TMember>
void JsonCfgArray<TMember>::luaDumpConfigure(ICfgFill& fill) {
    ReadyMember();
    for (int32_t i = 0; i < m_length; ++i) Deliver(int64_t{i} + 1, (*this)[i], fill);
}

template class JsonCfgArray<int32_t>;
template class JsonCfgArray<float>;
template class JsonCfgArray<bool>;
template class JsonCfgArray<CfgString>;
template class JsonCfgArray<ICfgArray*>;
template class JsonCfgArray<ICfgTable*>;
template class JsonCfgArray<ICfgObject*>;

std::unique_ptr<ICfgArray> JsonCfgArrayHelper::createJsonCfgArrayBaseMeta(detail::CfgDocument* document,
                                                                           simdjson::dom::array data,
                                                                           const ArrayCfgMeta* meta) {
    const CfgType code = meta->mMemberMeta->mType();
    if (IsCfgIntegerCode(code)) return std::make_unique<JsonCfgArray<int32_t>>(document, data, meta);
    switch (code) {
    case CfgType_Float: return std::make_unique<JsonCfgArray<float>>(document, data, meta);
    case CfgType_Bool: return std::make_unique<JsonCfgArray<bool>>(document, data, meta);
    case CfgType_String: return std::make_unique<JsonCfgArray<CfgString>>(document, data, meta);
    case CfgType_Array: return std::make_unique<JsonCfgArray<ICfgArray*>>(document, data, meta);
    case CfgType_Table: return std::make_unique<JsonCfgArray<ICfgTable*>>(document, data, meta);
    case CfgType_Object: return std::make_unique<JsonCfgArray<ICfgObject*>>(document, data, meta);
    default: return nullptr;
    }
}

}  // namespace GameFramework::ConfigureSystem
