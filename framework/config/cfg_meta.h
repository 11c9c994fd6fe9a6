#pragma once
// Metadata: the shape of a configuration's records. Immutable once built and shared by every
// table, array and dictionary read from one file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/config/cfg_type.h"

namespace GameFramework::ConfigureSystem {

class ICfgMeta {
public:
    virtual ~ICfgMeta() = default;
    virtual CfgType mType() const = 0;
};

using CfgMetaPtr = std::shared_ptr<const ICfgMeta>;

struct CfgMemberMeta {
    std::string name;
    CfgMetaPtr meta;
};

// Member name -> metadata, iterating in declaration order; lookups by name without allocating.
class CfgMemberMetaMap {
public:
    // Throws ArgumentError for a name that is already present.
    void Add(std::string name, CfgMetaPtr meta);

    std::size_t Count() const { return m_members.size(); }
    const CfgMemberMeta& At(std::size_t index) const { return m_members[index]; }
    // -1 when absent.
    int IndexOf(std::string_view name) const {
        auto it = m_index.find(name);
        return it == m_index.end() ? -1 : static_cast<int>(it->second);
    }
    const ICfgMeta* Find(std::string_view name) const {
        const int i = IndexOf(name);
        return i < 0 ? nullptr : m_members[static_cast<std::size_t>(i)].meta.get();
    }
    auto begin() const { return m_members.begin(); }
    auto end() const { return m_members.end(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::vector<CfgMemberMeta> m_members;
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> m_index;
};

class PrimitiveCfgMeta final : public ICfgMeta {
public:
    explicit PrimitiveCfgMeta(CfgType type) : m_type(type) {}
    CfgType mType() const override { return m_type; }

private:
    CfgType m_type;
};

class ArrayCfgMeta final : public ICfgMeta {
public:
    explicit ArrayCfgMeta(CfgMetaPtr memberMeta) : mMemberMeta(std::move(memberMeta)) {}
    CfgType mType() const override { return CfgType_Array; }
    const CfgMetaPtr mMemberMeta;
};

class TableCfgMeta final : public ICfgMeta {
public:
    explicit TableCfgMeta(CfgMemberMetaMap subMetas) : mTableSubMetas(std::move(subMetas)) {}
    CfgType mType() const override { return CfgType_Table; }
    const CfgMemberMetaMap mTableSubMetas;
};

class ObjectCfgMeta final : public ICfgMeta {
public:
    // The placeholder for an object member: object values describe themselves.
    ObjectCfgMeta() : mDetailFlag(false) {}
    explicit ObjectCfgMeta(CfgMemberMetaMap subMetas)
        : mDetailFlag(true), mObjectSubMetas(std::make_unique<const CfgMemberMetaMap>(std::move(subMetas))) {}
    CfgType mType() const override { return CfgType_Object; }
    const bool mDetailFlag;
    const std::unique_ptr<const CfgMemberMetaMap> mObjectSubMetas;  // null unless mDetailFlag
};

class DictionaryCfgMeta final : public ICfgMeta {
public:
    DictionaryCfgMeta(CfgType keyType, std::shared_ptr<const TableCfgMeta> memberTableMeta)
        : mKeyType(keyType), mMemberTalbeMeta(std::move(memberTableMeta)) {}
    CfgType mType() const override { return CfgType_Dictionary; }
    const CfgType mKeyType;
    const std::shared_ptr<const TableCfgMeta> mMemberTalbeMeta;
};

}  // namespace GameFramework::ConfigureSystem
