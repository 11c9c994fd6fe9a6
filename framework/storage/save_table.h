#pragma once
// A Lua table as the save files hold it: integer and string keys in traversal order, values nil,
// boolean, integer, float, string or a nested table. The Lua side converts to and from this tree.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace GameFramework::StoreableSystem {

class SaveTable;

using SaveKey = std::variant<int64_t, std::string>;

struct SaveValue {
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<SaveTable>>;
    Storage data;

    SaveValue() = default;
    SaveValue(bool v) : data(v) {}
    SaveValue(int v) : data(int64_t{v}) {}
    SaveValue(int64_t v) : data(v) {}
    SaveValue(double v) : data(v) {}
    SaveValue(std::string v) : data(std::move(v)) {}
    SaveValue(const char* v) : data(std::string(v)) {}
    SaveValue(std::shared_ptr<SaveTable> v) : data(std::move(v)) {}

    bool IsNil() const { return data.index() == 0; }
    template <typename T> bool Is() const { return std::holds_alternative<T>(data); }
    template <typename T> const T& As() const { return std::get<T>(data); }
    const std::shared_ptr<SaveTable>& Table() const { return std::get<std::shared_ptr<SaveTable>>(data); }
};

bool operator==(const SaveValue& a, const SaveValue& b);  // tables by content

class SaveTable {
public:
    static std::shared_ptr<SaveTable> New() { return std::make_shared<SaveTable>(); }

    // Setting nil removes the key; a new key goes last in traversal order.
    void Set(SaveKey key, SaveValue value);
    // Nil when absent.
    const SaveValue& Get(const SaveKey& key) const;
    // The length of the sequence part: n where keys 1..n are set and n + 1 is not, or the length
    // set for a sequence with holes when that is longer (Lua's # of {1, nil, 3} is 3).
    int64_t Length() const;
    void SetLength(int64_t length) { m_length = length; }
    const std::vector<std::pair<SaveKey, SaveValue>>& Entries() const { return m_entries; }

private:
    struct KeyHash {
        std::size_t operator()(const SaveKey& key) const noexcept { return std::hash<SaveKey>{}(key); }
    };
    std::vector<std::pair<SaveKey, SaveValue>> m_entries;
    std::unordered_map<SaveKey, std::size_t, KeyHash> m_index;
    int64_t m_length = 0;
};

}  // namespace GameFramework::StoreableSystem
