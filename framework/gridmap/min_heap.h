#pragma once
// Fixed-capacity binary min-heap. Items compare themselves (CompareTo: -1, 0, 1); pointer
// items compare what they point to. Slot 0 is scratch; the heap occupies slots 1 .. count.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace Game::GridMapSystem {

template <typename T>
class MinHeap {
public:
    explicit MinHeap(int capacity) : capacity(capacity > 0 ? capacity : 0), container(static_cast<std::size_t>(this->capacity) + 1) {}

    int GetLength() const noexcept { return count; }
    int Capacity() const noexcept { return capacity; }

    // False (and the item dropped) when full.
    bool AddItem(T item) {
        if (count >= capacity) return false;
        int n = ++count;
        container[n] = std::move(item);
        while (n > 1 && Compare(container[n], container[n / 2]) < 0) {
            std::swap(container[n], container[n / 2]);
            n /= 2;
        }
        return true;
    }

    // The smallest item, or null when empty.
    const T* GetMinItem() const noexcept { return count > 0 ? &container[1] : nullptr; }

    bool DeteleMinItem() {
        if (count == 0) return false;
        if (count > 1) container[1] = std::move(container[count]);
        container[count] = T{};
        --count;
        if (count > 1) {
            int s = 1;
            while (2 * s <= count) {
                int child = 2 * s;
                // Equal children go left.
                if (child + 1 <= count && Compare(container[child], container[child + 1]) > 0) ++child;
                if (Compare(container[child], container[s]) >= 0) break;
                std::swap(container[child], container[s]);
                s = child;
            }
        }
        return true;
    }

    // Empties the heap, keeping its storage.
    void Clear() {
        for (int i = 1; i <= count; ++i) container[i] = T{};
        count = 0;
    }

    // The items in slot order, one log line.
    void ShowHeap() const {
        std::string line;
        for (int i = 1; i <= count; ++i) {
            if (i > 1) line += ' ';
            if constexpr (std::is_pointer_v<T>) line += container[i] ? container[i]->ToString() : "null";
            else line += container[i].ToString();
        }
        Engine::Debug::Log(line);
    }

private:
    static int Compare(const T& a, const T& b) {
        if constexpr (std::is_pointer_v<T>) return a->CompareTo(*b);
        else return a.CompareTo(b);
    }

    int capacity;
    int count = 0;
    std::vector<T> container;
};

}  // namespace Game::GridMapSystem
