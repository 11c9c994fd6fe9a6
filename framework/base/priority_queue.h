#pragma once
// Binary max-heap: the greatest element (by the comparer) is on top. Node i >= 1 has parent
// i / 2 and children 2i, 2i + 1; the root 0 has the single child 1.
#include <compare>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/errors.h"

namespace GameFramework::Base {

// Three-way ordering: negative, zero or positive as a is less than, equal to or greater than b.
template <typename T>
struct DefaultComparer {
    int operator()(const T& a, const T& b) const {
        if constexpr (std::three_way_comparable<T>) {
            auto c = a <=> b;
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            return a < b ? -1 : (b < a ? 1 : 0);
        }
    }
};

template <typename T, typename Comparer = DefaultComparer<T>>
class PriorityQueue {
public:
    static constexpr int32_t DefaultCapacity = 16;

    PriorityQueue() : PriorityQueue(DefaultCapacity, Comparer{}) {}
    explicit PriorityQueue(int32_t capacity) : PriorityQueue(capacity, Comparer{}) {}
    explicit PriorityQueue(Comparer comparer) : PriorityQueue(DefaultCapacity, std::move(comparer)) {}
    PriorityQueue(int32_t capacity, Comparer comparer) : comparer(std::move(comparer)) {
        if (capacity < 0) throw Engine::ArgumentOutOfRangeError("capacity must not be negative");
        mCapacity = capacity;
        heap.reserve(static_cast<std::size_t>(capacity));
    }

    int32_t Count() const { return static_cast<int32_t>(heap.size()); }
    // Room before the next growth; doubles when full.
    int32_t Capacity() const { return mCapacity; }

    void Push(T v) {
        if (Count() == mCapacity) {
            // A zero capacity would double to zero: start at one instead.
            mCapacity = mCapacity > 0 ? mCapacity * 2 : 1;
            heap.reserve(static_cast<std::size_t>(mCapacity));
        }
        heap.push_back(std::move(v));
        SiftUp(Count() - 1);
    }

    T Pop() {
        T top = std::move(MutableTop());
        if (heap.size() > 1) {
            heap.front() = std::move(heap.back());
            heap.pop_back();
            SiftDown(0);
        } else {
            heap.pop_back();
        }
        return top;
    }

    const T& Top() const {
        if (heap.empty()) throw Engine::InvalidOperationError("优先队列为空");
        return heap.front();
    }

    void disposeAll() { heap.clear(); }

    // Storage order reversed (index Count - 1 down to 0), not sorted.
    auto begin() const { return heap.rbegin(); }
    auto end() const { return heap.rend(); }

private:
    T& MutableTop() {
        if (heap.empty()) throw Engine::InvalidOperationError("优先队列为空");
        return heap.front();
    }

    void SiftUp(int32_t n) {
        T e = std::move(heap[n]);
        while (n > 0 && comparer(e, heap[n / 2]) > 0) {
            heap[n] = std::move(heap[n / 2]);
            n /= 2;
        }
        heap[n] = std::move(e);
    }

    void SiftDown(int32_t n) {
        T e = std::move(heap[n]);
        int32_t count = Count();
        // Slot n is vacated, so compare against e rather than heap[n] (the root's "child" 0).
        for (int32_t c = 2 * n; c < count; c *= 2) {
            if (c == n) {
                if (c + 1 >= count || comparer(e, heap[c + 1]) >= 0) break;
                ++c;
            } else if (c + 1 < count && comparer(heap[c + 1], heap[c]) > 0) {
                ++c;
            }
            if (comparer(e, heap[c]) >= 0) break;
            heap[n] = std::move(heap[c]);
            n = c;
        }
        heap[n] = std::move(e);
    }

    Comparer comparer;
    std::vector<T> heap;
    int32_t mCapacity = DefaultCapacity;
};

}  // namespace GameFramework::Base
