#pragma once
// Internals of the routers: an insert-only open-addressing table from event id to a per-id
// record, and a ring-buffer FIFO. Both reuse their storage, so steady-state sends and drains
// do not allocate.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace GameFramework::EventSystem::detail {

// Records are created on first use and never removed; they keep their address for the
// table's lifetime (delivery walks them while handlers may add new ids) and are visited in
// creation order.
template <typename Key, typename Record>
class EventTable {
public:
    Record* Find(const Key& key) const {
        if (mSlots.empty()) return nullptr;
        std::size_t h = Hash(key);
        for (std::size_t i = h & mMask;; i = (i + 1) & mMask) {
            const Slot& s = mSlots[i];
            if (s.record == nullptr) return nullptr;
            if (s.hash == h && s.record->id == key) return s.record;
        }
    }

    Record& GetOrAdd(const Key& key) {
        if (Record* r = Find(key)) return *r;
        if ((mRecords.size() + 1) * 2 > mSlots.size()) Grow();
        mRecords.push_back(std::make_unique<Record>(key));
        Place(mRecords.back().get(), Hash(key));
        return *mRecords.back();
    }

    std::size_t Size() const { return mRecords.size(); }
    // By position in creation order; records added during a visit are reached too.
    Record& At(std::size_t i) const { return *mRecords[i]; }

private:
    struct Slot {
        std::size_t hash = 0;
        Record* record = nullptr;
    };

    static std::size_t Hash(const Key& key) {
        // Fibonacci mixing: small consecutive ids spread over the table.
        return static_cast<std::size_t>(static_cast<uint64_t>(std::hash<Key>{}(key)) * 0x9E3779B97F4A7C15ULL >> 16);
    }
    void Place(Record* r, std::size_t h) {
        std::size_t i = h & mMask;
        while (mSlots[i].record != nullptr) i = (i + 1) & mMask;
        mSlots[i] = {h, r};
    }
    void Grow() {
        std::size_t size = mSlots.empty() ? 16 : mSlots.size() * 2;
        mSlots.assign(size, Slot{});
        mMask = size - 1;
        for (auto& r : mRecords) Place(r.get(), Hash(r->id));
    }

    std::vector<Slot> mSlots;
    std::size_t mMask = 0;
    std::vector<std::unique_ptr<Record>> mRecords;
};

template <typename T>
class RingQueue {
public:
    bool Empty() const { return mCount == 0; }
    std::size_t Size() const { return mCount; }
    void Push(T v) {
        if (mCount == mItems.size()) Grow();
        mItems[(mHead + mCount) & (mItems.size() - 1)] = std::move(v);
        ++mCount;
    }
    T Pop() {
        T v = std::move(mItems[mHead]);
        mItems[mHead] = T{};
        mHead = (mHead + 1) & (mItems.size() - 1);
        --mCount;
        return v;
    }
    void Clear() {
        while (!Empty()) Pop();
        mHead = 0;
    }

private:
    void Grow() {
        std::vector<T> bigger(mItems.empty() ? 16 : mItems.size() * 2);
        for (std::size_t i = 0; i < mCount; ++i) bigger[i] = std::move(mItems[(mHead + i) & (mItems.size() - 1)]);
        mItems = std::move(bigger);
        mHead = 0;
    }
    std::vector<T> mItems;
    std::size_t mHead = 0;
    std::size_t mCount = 0;
};

// An ordered list whose version changes with every insertion or removal, so that a walk
// can tell it was modified under it.
template <typename T>
struct VersionedList {
    std::vector<T> items;
    uint32_t version = 0;

    void Add(T v) {
        items.push_back(v);
        ++version;
    }
    bool RemoveFirst(const T& v) {
        for (auto it = items.begin(); it != items.end(); ++it)
            if (*it == v) {
                items.erase(it);
                ++version;
                return true;
            }
        return false;
    }
    bool Contains(const T& v) const {
        for (const T& x : items)
            if (x == v) return true;
        return false;
    }
};

}  // namespace GameFramework::EventSystem::detail
