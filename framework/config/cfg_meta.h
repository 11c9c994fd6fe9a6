#pragma once
// Metadata: the shape of a configuration's records. Immutable once built and shared by every
// table, array and dictionary read from one file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    CfgType type;  // meta->mType(), kept at hand for the readers
};

namespace detail {
// Names to positions: open addressing over stored hashes; lookups allocate nothing. The names
// themselves stay with the caller, reached through nameAt(position).
class NameIndex {
public:
    static uint32_t Hash(std::string_view name) {
        uint32_t h = 2166136261u;
        for (unsigned char c : name) h = (h ^ c) * 16777619u;
        return h;
    }
    template <typename NameAt>
    int Find(std::string_view name, NameAt nameAt) const {
        if (m_slots.empty()) return -1;
        const uint32_t hash = Hash(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.positionPlusOne == 0) return -1;
            if (slot.hash == hash && Same(nameAt(slot.positionPlusOne - 1), name))
                return static_cast<int>(slot.positionPlusOne - 1);
        }
    }
    // The caller makes sure the name is not present yet.
    void Insert(uint32_t position, std::string_view name) {
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        Place({Hash(name), position + 1});
        ++m_count;
    }
    void Reserve(std::size_t count) {
        while (count * 2 > m_slots.size()) Grow();
    }

    // Member names are short: a plain loop beats a library call.
    static bool Same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

private:
    struct Slot {
        uint32_t hash;
        uint32_t positionPlusOne;  // 0: empty
    };
    void Place(Slot slot) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].positionPlusOne != 0) i = (i + 1) & mask;
        m_slots[i] = slot;
    }
    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, 0});
        for (const Slot& slot : old)
            if (slot.positionPlusOne != 0) Place(slot);
    }
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};
}  // namespace detail

// Member name -> metadata, iterating in declaration order; lookups by name without allocating.
class CfgMemberMetaMap {
public:
    // Throws ArgumentError for a name that is already present.
    void Add(std::string name, CfgMetaPtr meta);

    std::size_t Count() const { return m_members.size(); }
    const CfgMemberMeta& At(std::size_t index) const { return m_members[index]; }
    // -1 when absent.
    int IndexOf(std::string_view name) const {
        return m_index.Find(name, [this](uint32_t i) { return std::string_view(m_members[i].name); });
    }
    const ICfgMeta* Find(std::string_view name) const {
        const int i = IndexOf(name);
        return i < 0 ? nullptr : m_members[static_cast<std::size_t>(i)].meta.get();
    }
    auto begin() const { return m_members.begin(); }
    auto end() const { return m_members.end(); }

private:
    std::vector<CfgMemberMeta> m_members;
    detail::NameIndex m_index;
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
