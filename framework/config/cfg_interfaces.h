#pragma once
// The configuration elements as callers see them: dictionaries of records, tables and objects of
// named members, arrays. Everything is read lazily on first access and kept while the
// configuration stays cached. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "framework/config/cfg_type.h"

namespace GameFramework::ConfigureSystem {

// A string member: nullopt where the data has none (nil in Lua). The text lives as long as the
// configuration it was read from.
using CfgString = std::optional<std::string_view>;

// A key as a script hands it over (an integer, a float or a text) or as the fill functions receive
// it (a member name, a 1-based index, a record key).
using CfgKey = std::variant<int64_t, double, std::string_view>;
// A simple value for __fillConfigureSimpleMember; monostate is nil.
using CfgScalar = std::variant<std::monostate, int32_t, float, bool, std::string_view>;

class ICfgElement {
public:
    virtual ~ICfgElement() = default;
};

class ICfgArray;
class ICfgTable;
class ICfgObject;

// The receiving side of the script protocol: the Lua game's four fill functions, bound to the
// script's own table `self`. Complex values are shared handles that keep their configuration
// alive after the cache drops it. Null handles are nil.
class ICfgFill {
public:
    virtual ~ICfgFill() = default;
    virtual void FillSimpleMember(const CfgKey& key, const CfgScalar& value) = 0;       // __fillConfigureSimpleMember
    virtual void FillArrayMember(const CfgKey& key, std::shared_ptr<ICfgArray> value) = 0;  // __fillConfigureArrayMemeber
    // A table, or a whole dictionary when the manager hands one over.
    virtual void FillTableMember(const CfgKey& key, std::shared_ptr<ICfgElement> value) = 0;  // __fillConfigureTableMemeber
    virtual void FillObjectMember(const CfgKey& key, std::shared_ptr<ICfgObject> value) = 0;  // __fillConfigureObjectMemeber
    // After a whole dump: the script table's "__isDumped" becomes true.
    virtual void MarkDumped() {}
};

template <typename T>
using CfgMembers = std::vector<std::pair<std::string_view, T>>;

// The common member list of tables and objects. Typed accessors throw KeyNotFoundError for a name
// that is not a member of that kind.
class ICfgMemberTable : public ICfgElement {
public:
    virtual int32_t GetIntMember(std::string_view key) = 0;
    virtual CfgMembers<int32_t> GetIntMemberEnumerator() = 0;
    virtual float GetFloatMember(std::string_view key) = 0;
    virtual CfgMembers<float> GetFloatMemberEnumerator() = 0;
    virtual bool GetBoolMember(std::string_view key) = 0;
    virtual CfgMembers<bool> GetBoolMemberEnumerator() = 0;
    virtual CfgString GetStringMember(std::string_view key) = 0;
    virtual CfgMembers<CfgString> GetStringMemberEnumerator() = 0;
    virtual ICfgArray* GetArrayMember(std::string_view key) = 0;
    virtual CfgMembers<ICfgArray*> GetArrayMemberEnumerator() = 0;
    virtual ICfgTable* GetTableMember(std::string_view key) = 0;
    virtual CfgMembers<ICfgTable*> GetTableMemberEnumerator() = 0;
    virtual ICfgObject* GetObjectMember(std::string_view key) = 0;
    virtual CfgMembers<ICfgObject*> GetObjectMemberEnumerator() = 0;
    virtual CfgMembers<CfgType> GetKeyAndMemberTypeEnumerator() = 0;
    virtual void luaGetConfigure(std::string_view key, ICfgFill& fill) = 0;
    virtual void luaDumpConfigure(ICfgFill& fill) = 0;
};

class ICfgTable : public ICfgMemberTable {};
class ICfgObject : public ICfgMemberTable {};

class ICfgArray : public ICfgElement {
public:
    virtual CfgType MemberType() const = 0;
    virtual int32_t Length() const = 0;
    // key is 1-based: key - 1 >= Length calls nothing; keys of 0 or below are out of range.
    virtual void luaGetConfigure(int32_t key, ICfgFill& fill) = 0;
    virtual void luaDumpConfigure(ICfgFill& fill) = 0;
};

// TMember: int32_t, float, bool, CfgString, ICfgArray*, ICfgTable* or ICfgObject*.
template <typename TMember>
class ICfgArrayOf : public ICfgArray {
public:
    // 0-based; ArgumentOutOfRangeError outside the elements.
    virtual TMember operator[](int32_t index) = 0;

    class iterator {
    public:
        iterator(ICfgArrayOf* array, int32_t index) : m_array(array), m_index(index) {}
        TMember operator*() const { return (*m_array)[m_index]; }
        iterator& operator++() { ++m_index; return *this; }
        bool operator!=(const iterator& other) const { return m_index != other.m_index; }

    private:
        ICfgArrayOf* m_array;
        int32_t m_index;
    };
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, Length()); }
};

class ICfgDictionary : public ICfgElement {
public:
    virtual CfgType mKeyType() const = 0;
    virtual int32_t Count() const = 0;
    // Integer keys: text is parsed as a decimal integer, numbers converted to 32 bits; string keys
    // must be text (InvalidCastError otherwise). An absent record is handed over as nil.
    virtual void luaGetConfigure(const CfgKey& key, ICfgFill& fill) = 0;
    // Every record in document order, keyed by its property name as text, each a fresh table.
    virtual void luaDumpConfigure(ICfgFill& fill) = 0;
};

// TKey: int32_t or std::string. Records are looked up without allocating once cached.
template <typename TKey>
class ICfgDictionaryOf : public ICfgDictionary {
public:
    using KeyArg = std::conditional_t<std::is_same_v<TKey, std::string>, std::string_view, int32_t>;
    // Null for a key absent from the data.
    virtual ICfgTable* GetTalbeMember(KeyArg key) = 0;
    ICfgTable* operator[](KeyArg key) { return GetTalbeMember(key); }
};

}  // namespace GameFramework::ConfigureSystem
