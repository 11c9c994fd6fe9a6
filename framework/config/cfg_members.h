#pragma once
// Tables and objects read from JSON: one member fill on first access, then lookups by name that
// allocate nothing. Internal to the configuration system.
#include <memory>

#include <simdjson.h>

#include "framework/config/cfg_document.h"
#include "framework/config/cfg_interfaces.h"
#include "framework/config/cfg_meta.h"

namespace GameFramework::ConfigureSystem {

namespace detail {
// One member's value; its name and code are the member list's.
struct CfgSlot {
    union {
        int32_t i;
        float f;
        bool b;
        const char* text;
        ICfgElement* complex;  // made in the same context
    } number{};
    uint32_t textLength = 0;
    int8_t kind = -1;       // CfgValueKind of the code, -1 for codes without one
    bool recorded = false;  // listed by GetKeyAndMemberTypeEnumerator
    bool present = false;   // holds a value of its kind
    bool textNull = false;
};
}  // namespace detail

// The shared behaviour of tables and objects over a member list and a JSON object (possibly
// absent). A fill that fails part-way keeps what it read; the rest reports key-not-found.
// Made in a CfgArena: never destroyed one by one.
template <typename Interface>
class BaseCfgMembers : public Interface {
public:
    int32_t GetIntMember(std::string_view key) override;
    CfgMembers<int32_t> GetIntMemberEnumerator() override;
    float GetFloatMember(std::string_view key) override;
    CfgMembers<float> GetFloatMemberEnumerator() override;
    bool GetBoolMember(std::string_view key) override;
    CfgMembers<bool> GetBoolMemberEnumerator() override;
    CfgString GetStringMember(std::string_view key) override;
    CfgMembers<CfgString> GetStringMemberEnumerator() override;
    ICfgArray* GetArrayMember(std::string_view key) override;
    CfgMembers<ICfgArray*> GetArrayMemberEnumerator() override;
    ICfgTable* GetTableMember(std::string_view key) override;
    CfgMembers<ICfgTable*> GetTableMemberEnumerator() override;
    ICfgObject* GetObjectMember(std::string_view key) override;
    CfgMembers<ICfgObject*> GetObjectMemberEnumerator() override;
    CfgMembers<CfgType> GetKeyAndMemberTypeEnumerator() override;
    void luaGetConfigure(std::string_view key, ICfgFill& fill) override;
    void luaDumpConfigure(ICfgFill& fill) override;

protected:
    BaseCfgMembers(detail::CfgContext* context, const CfgMemberMetaMap* members,
                   std::optional<simdjson::dom::element> data)
        : m_context(context), m_members(members), mJsonTableData(data) {}

    void ReadyMember() {
        if (isMemberReadyFlag) return;
        isMemberReadyFlag = true;
        fillMemberFromPersistentData();
    }
    void fillMemberFromPersistentData();

    detail::CfgContext* m_context;
    const CfgMemberMetaMap* m_members;
    std::optional<simdjson::dom::element> mJsonTableData;  // a JSON object, or none

private:
    const detail::CfgSlot& Find(std::string_view key, CfgValueKind kind, const char* kindName);
    template <typename T, typename Read>
    CfgMembers<T> Enumerate(CfgValueKind kind, Read read);
    void Deliver(std::string_view key, const detail::CfgSlot& slot, ICfgFill& fill);

    bool isMemberReadyFlag = false;
    detail::CfgSlot* m_slots = nullptr;
};

using BaseCfgTable = BaseCfgMembers<ICfgTable>;
using BaseCfgObject = BaseCfgMembers<ICfgObject>;

class JsonCfgTable final : public BaseCfgTable {
public:
    // data: the record's JSON object, or none (readying then fails: there is nothing to read).
    JsonCfgTable(detail::CfgContext* context, std::optional<simdjson::dom::element> data, const TableCfgMeta* meta)
        : BaseCfgTable(context, &meta->mTableSubMetas, data), mMeta(meta) {}
    const TableCfgMeta* mMeta;
};

class JsonCfgObject final : public BaseCfgObject {
public:
    // value: an object with "_meta" (its member list) and "_data"; FormatError without "_meta".
    JsonCfgObject(detail::CfgContext* context, simdjson::dom::element value);
    const ObjectCfgMeta* mMeta;  // kept alive by the context

private:
    JsonCfgObject(detail::CfgContext* context, const ObjectCfgMeta* meta, std::optional<simdjson::dom::element> data);
};

}  // namespace GameFramework::ConfigureSystem
