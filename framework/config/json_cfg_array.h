#pragma once
// Arrays read from JSON: the element list is built on first access. Made in a CfgArena. Internal.
#include <memory>
#include <type_traits>

#include <simdjson.h>

#include "framework/config/cfg_document.h"
#include "framework/config/cfg_interfaces.h"
#include "framework/config/cfg_meta.h"

namespace GameFramework::ConfigureSystem {

template <typename TMember>
class JsonCfgArray final : public ICfgArrayOf<TMember> {
public:
    JsonCfgArray(detail::CfgContext* context, simdjson::dom::array data, const ArrayCfgMeta* meta)
        : m_context(context), mJsonCfgArrayData(data), mMeta(meta),
          m_length(static_cast<int32_t>(data.size())) {}

    CfgType MemberType() const override { return mMeta->mMemberMeta->mType(); }
    int32_t Length() const override { return m_length; }
    TMember operator[](int32_t index) override;
    void luaGetConfigure(int32_t key, ICfgFill& fill) override;
    void luaDumpConfigure(ICfgFill& fill) override;

private:
    static constexpr bool kComplex = std::is_pointer_v<TMember>;
    using Stored = std::conditional_t<kComplex, ICfgElement*,
                                      std::conditional_t<std::is_same_v<TMember, bool>, uint8_t, TMember>>;

    void ReadyMember();
    void Deliver(int64_t key, TMember value, ICfgFill& fill);

    detail::CfgContext* m_context;
    simdjson::dom::array mJsonCfgArrayData;
    const ArrayCfgMeta* mMeta;
    int32_t m_length;
    bool isMemberReadyFlag = false;
    Stored* memberList = nullptr;  // Length slots, the first m_ready of them read
    int32_t m_ready = 0;
};

class JsonCfgArrayHelper {
public:
    // The element type follows the element description's code; codes without one give null.
    static ICfgArray* createJsonCfgArrayBaseMeta(detail::CfgContext* context, simdjson::dom::array data,
                                                 const ArrayCfgMeta* meta);
};

}  // namespace GameFramework::ConfigureSystem
