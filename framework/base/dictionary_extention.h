#pragma once
// Operations on dictionaries (std::unordered_map, std::map, ...), including dictionaries whose
// values are lists or inner dictionaries. A dictionary may be passed as itself or through a
// (possibly null) pointer, smart pointer or optional; the "safe" reads treat null as empty.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/errors.h"
#include "framework/base/nullable.h"

namespace GameFramework::Base {

template <typename D>
using MappedOf = typename detail::Target<D>::mapped_type;

namespace detail {
template <typename D, typename K>
auto& ExistingValue(D& dict, const K& key) {
    auto it = dict.find(key);
    if (it == dict.end()) throw Engine::KeyNotFoundError("The given key was not present in the dictionary.");
    return it->second;
}
}  // namespace detail

inline namespace IDictionaryExtention {

template <typename D, typename Keys>
void RemoveWithKeys(D&& dict, const Keys& keys) {
    auto* d = detail::Deref(dict);
    if (d == nullptr) return;
    for (const auto& k : keys) d->erase(k);
}

template <typename D, typename K>
MappedOf<D> SafeGetValue(D&& dict, const K& key, const MappedOf<D>& retValDefault) {
    auto* d = detail::Deref(dict);
    if (d == nullptr) return retValDefault;
    auto it = d->find(key);
    return it != d->end() ? it->second : retValDefault;
}

// When absent: retValDefault unless it is null, else a new value (not stored).
template <typename D, typename K>
MappedOf<D> SafeGetValueNullNew(D&& dict, const K& key, const MappedOf<D>& retValDefault) {
    auto* d = detail::Deref(dict);
    if (d != nullptr) {
        auto it = d->find(key);
        if (it != d->end()) return it->second;
    }
    return detail::IsNullValue(retValDefault) ? detail::MakeNew<MappedOf<D>>() : retValDefault;
}

template <typename D, typename K>
auto& ForceGetOrAddValue(D& dict, const K& key) {
    auto it = dict.find(key);
    if (it == dict.end()) it = dict.emplace(key, detail::MakeNew<typename D::mapped_type>()).first;
    return it->second;
}

template <typename D, typename K, typename F>
auto& ForceGetOrAddValue(D& dict, const K& key, F&& fucAdd) {
    auto it = dict.find(key);
    if (it == dict.end()) it = dict.emplace(key, fucAdd(key)).first;
    return it->second;
}

template <typename D, typename K, typename V>
void AddOrReplace(D& dict, const K& key, V&& value) {
    dict.insert_or_assign(key, std::forward<V>(value));
}

// The list under key (a list value or a pointer to one), created and stored when absent.
template <typename D, typename K, typename V>
void AddToValueList(D& dict, const K& key, V&& value) {
    auto& slot = ForceGetOrAddValue(dict, key);
    if (detail::IsNullValue(slot)) slot = detail::MakeNew<typename D::mapped_type>();
    detail::Deref(slot)->push_back(std::forward<V>(value));
}

// Removes the first occurrence; with isRemoveValueList an emptied list loses its key.
template <typename D, typename K, typename V>
bool RemoveFromValueList(D& dict, const K& key, const V& value, bool isRemoveValueList) {
    auto it = dict.find(key);
    if (it == dict.end()) return false;
    auto* list = detail::Deref(it->second);
    if (list == nullptr) return false;
    auto pos = std::find(list->begin(), list->end(), value);
    bool removed = pos != list->end();
    if (removed) list->erase(pos);
    if (removed && isRemoveValueList && list->empty()) dict.erase(it);
    return removed;
}

// The key must exist (KeyNotFoundError otherwise).
template <typename D, typename K>
void ClearValueList(D& dict, const K& key) {
    auto* list = detail::Deref(detail::ExistingValue(dict, key));
    if (list != nullptr) list->clear();
}

template <typename D, typename K, typename VK, typename VV>
void AddOrSetToValueDict(D& dict, const K& key, const VK& valKey, VV&& valVal) {
    auto& slot = ForceGetOrAddValue(dict, key);
    if (detail::IsNullValue(slot)) slot = detail::MakeNew<typename D::mapped_type>();
    detail::Deref(slot)->insert_or_assign(valKey, std::forward<VV>(valVal));
}

template <typename D, typename K, typename VK>
bool RemoveFromValueDict(D& dict, const K& key, const VK& valKey, bool isRemoveValueDict) {
    auto it = dict.find(key);
    if (it == dict.end()) return false;
    auto* inner = detail::Deref(it->second);
    if (inner == nullptr) return false;
    bool removed = inner->erase(valKey) > 0;
    if (removed && isRemoveValueDict && inner->empty()) dict.erase(it);
    return removed;
}

template <typename D, typename K>
void ClearValueDict(D& dict, const K& key) {
    auto* inner = detail::Deref(detail::ExistingValue(dict, key));
    if (inner != nullptr) inner->clear();
}

}  // namespace IDictionaryExtention

}  // namespace GameFramework::Base
