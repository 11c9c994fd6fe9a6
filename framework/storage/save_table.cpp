/*
 * Stores a table as a vector of entries in insertion order plus a hash index from key to vector
 * position. Set keeps the two in step, and Get and Length rely on that. Nil is never stored, so an
 * absent key and a nil value look the same.
 */
#include "framework/storage/save_table.h"

#include <algorithm>

namespace GameFramework::StoreableSystem {

namespace {
const SaveValue kNil;
}  // namespace

bool operator==(const SaveValue& a, const SaveValue& b) {
    if (a.data.index() != b.data.index()) return false;
    if (a.Is<std::shared_ptr<SaveTable>>()) {
        const auto& x = a.Table();
        const auto& y = b.Table();
        if (x == y) return true;
        if (!x || !y || x->Entries().size() != y->Entries().size()) return false;
        // Traversal order and the recorded length are not compared. A key absent from y yields
        // nil, which differs from any stored value.
        for (const auto& [key, value] : x->Entries())
            if (!(y->Get(key) == value)) return false;
        return true;
    }
    return a.data == b.data;
}

void SaveTable::Set(SaveKey key, SaveValue value) {
    auto it = m_index.find(key);
    if (value.IsNil()) {
        if (it == m_index.end()) return;
        const std::size_t at = it->second;
        m_index.erase(it);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
        // Every entry behind the removed one moved down a place, so removal costs time linear in
        // the entries that follow.
        for (std::size_t i = at; i < m_entries.size(); ++i) m_index[m_entries[i].first] = i;
        return;
    }
    if (it != m_index.end()) {
        m_entries[it->second].second = std::move(value);
        return;
    }
    // The index copies the key before the next line moves it away.
    m_index.emplace(key, m_entries.size());
    m_entries.emplace_back(std::move(key), std::move(value));
}

const SaveValue& SaveTable::Get(const SaveKey& key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? kNil : m_entries[it->second].second;
}

int64_t SaveTable::Length() const {
    int64_t n = 0;
    while (m_index.count(SaveKey(n + 1))) ++n;
    return std::max(n, m_length);
}

}  // namespace GameFramework::StoreableSystem
