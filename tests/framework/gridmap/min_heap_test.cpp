/*
 * Checks that the fixed-size MinHeap hands out its items in ascending order, refuses items when
 * full, and settles ties in a fixed way. Items are ordered through CompareTo, by key alone, so the
 * id can show which of two equal items came out first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/math/random.h"
#include "framework/gridmap/min_heap.h"

namespace {

using Game::GridMapSystem::MinHeap;

struct Item {
    int key = 0;
    char id = '?';
    int CompareTo(const Item& o) const { return key > o.key ? 1 : (key < o.key ? -1 : 0); }
    std::string ToString() const { return std::to_string(key) + id; }
};

std::vector<int> Drain(MinHeap<Item>& heap) {
    std::vector<int> out;
    // The key is copied before the deletion, because the pointer leads into the heap. The loop
    // ends when the empty heap returns null.
    while (const Item* top = heap.GetMinItem()) {
        out.push_back(top->key);
        EXPECT_TRUE(heap.DeteleMinItem());
    }
    return out;
}

TEST(MinHeapTest, DrainsInOrderForManySeeds) {
    for (int seed = 1; seed <= 20; ++seed) {
        Engine::RandomGenerator rng(seed);
        MinHeap<Item> heap(64);
        std::vector<int> keys;
        for (int i = 0; i < 64; ++i) {
            keys.push_back(rng.Range(0, 20));  // many duplicates
            ASSERT_TRUE(heap.AddItem({keys.back()}));
        }
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(Drain(heap), keys) << "seed " << seed;
    }
}

TEST(MinHeapTest, FullHeapDropsNewItemsAndEmptyHeapRefuses) {
    MinHeap<Item> heap(3);
    EXPECT_EQ(heap.GetMinItem(), nullptr);
    EXPECT_FALSE(heap.DeteleMinItem());
    EXPECT_TRUE(heap.AddItem({5}));
    EXPECT_TRUE(heap.AddItem({7}));
    EXPECT_TRUE(heap.AddItem({6}));
    // A full heap makes no room by pushing out a larger item.
    EXPECT_FALSE(heap.AddItem({1}));  // dropped, even though it is the smallest
    EXPECT_EQ(heap.GetLength(), 3);
    EXPECT_EQ(Drain(heap), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(heap.GetLength(), 0);
}

TEST(MinHeapTest, TiesKeepTheEarlierParentAndGoLeft) {
    MinHeap<Item> heap(8);
    heap.AddItem({1, 'a'});
    heap.AddItem({1, 'b'});  // an equal parent stops the sift
    EXPECT_EQ(heap.GetMinItem()->id, 'a');

    MinHeap<Item> sift(8);
    for (Item i : {Item{0, 'x'}, Item{5, 'l'}, Item{5, 'r'}, Item{9, 'z'}}) sift.AddItem(i);
    // The heap holds x, l, r, z. With x gone, z takes the root and sinks; l and r are equal, so
    // the left one rises.
    sift.DeteleMinItem();  // z moves up and meets two equal children
    EXPECT_EQ(sift.GetMinItem()->id, 'l');
}

TEST(MinHeapTest, PointerItemsCompareWhatTheyPointTo) {
    Item a{3, 'a'}, b{1, 'b'}, c{2, 'c'};
    // The order follows the keys 1, 2, 3 and not the addresses of the items.
    MinHeap<Item*> heap(4);
    for (Item* p : {&a, &b, &c}) heap.AddItem(p);
    EXPECT_EQ(*heap.GetMinItem(), &b);
    heap.DeteleMinItem();
    EXPECT_EQ(*heap.GetMinItem(), &c);
}

}  // namespace
