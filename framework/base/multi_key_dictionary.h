#pragma once
// Two-level dictionary: T1 -> (T2 -> T3).
#include <unordered_map>

namespace GameFramework::Base {

template <typename T1, typename T2, typename T3>
class MultiKeyDictionary : public std::unordered_map<T1, std::unordered_map<T2, T3>> {
public:
    using Inner = std::unordered_map<T2, T3>;

    // The inner dictionary of key, created empty on first access (as the outer operator[]).
    using std::unordered_map<T1, Inner>::operator[];

    bool ContainsKey(const T1& key1, const T2& key2) const {
        auto it = this->find(key1);
        return it != this->end() && it->second.find(key2) != it->second.end();
    }
};

}  // namespace GameFramework::Base
