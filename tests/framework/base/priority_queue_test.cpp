/*
 * Checks the order, growth, failure and enumeration of PriorityQueue through its public calls.
 * Small fixed inputs pin exact results, while random batches are compared with a sorted copy of
 * the same values. The last test swaps in a custom comparer and then looks at the storage order
 * that iteration exposes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/random.h"
#include "framework/base/priority_queue.h"

using GameFramework::Base::PriorityQueue;

TEST(PriorityQueue, PopsGreatestFirstAndFailsWhenEmpty) {
    PriorityQueue<int> q;
    for (int v : {1, 5, 3}) q.Push(v);
    EXPECT_EQ(q.Top(), 5);
    EXPECT_EQ(q.Pop(), 5);
    EXPECT_EQ(q.Pop(), 3);
    EXPECT_EQ(q.Pop(), 1);
    EXPECT_EQ(q.Count(), 0);
    // Caught by hand because the message text is compared too, not just the error type.
    try {
        q.Top();
        FAIL() << "Top on an empty queue must fail";
    } catch (const Engine::InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "优先队列为空");
    }
    EXPECT_THROW(q.Pop(), Engine::InvalidOperationError);
}

TEST(PriorityQueue, GrowsByDoubling) {
    PriorityQueue<int> q(16);
    for (int i = 0; i < 16; ++i) q.Push(i);
    EXPECT_EQ(q.Capacity(), 16);
    // The sixteen slots are full, so this seventeenth item forces the step from 16 to 32.
    q.Push(16);
    EXPECT_EQ(q.Capacity(), 32);
    EXPECT_EQ(q.Count(), 17);
    EXPECT_EQ(q.Top(), 16);

    PriorityQueue<int> zero(0);  // no room to double: starts at one
    zero.Push(7);
    zero.Push(9);
    EXPECT_EQ(zero.Count(), 2);
    EXPECT_EQ(zero.Pop(), 9);
    EXPECT_THROW(PriorityQueue<int>(-1), Engine::ArgumentOutOfRangeError);
}

TEST(PriorityQueue, DrainsInOrderForRandomInputs) {
    Engine::RandomGenerator g(5);
    for (int size : {1, 2, 3, 4, 5, 8, 17, 100, 1000}) {
        PriorityQueue<int> q(4);
        std::vector<int> values;
        for (int i = 0; i < size; ++i) {
            // At most 101 distinct values exist here, so the batch of 1000 must contain repeats.
            values.push_back(g.Range(-50, 50));  // duplicates on purpose
            q.Push(values.back());
        }
        std::sort(values.begin(), values.end(), std::greater<>());
        std::vector<int> drained;
        while (q.Count() > 0) drained.push_back(q.Pop());
        EXPECT_EQ(drained, values) << "size " << size;
    }
}

TEST(PriorityQueue, CustomComparerEnumerationAndDispose) {
    // A min-queue by distance, as path finding uses it.
    auto closer = [](const std::pair<float, int>& a, const std::pair<float, int>& b) {
        // A positive result lets the first argument out earlier, so the smaller distance wins: 0.5
        // pops before 2.0.
        return a.first < b.first ? 1 : (a.first > b.first ? -1 : 0);
    };
    PriorityQueue<std::pair<float, int>, decltype(closer)> q(closer);
    q.Push({3.5f, 1});
    q.Push({0.5f, 2});
    q.Push({2.0f, 3});
    EXPECT_EQ(q.Pop().second, 2);
    EXPECT_EQ(q.Pop().second, 3);

    PriorityQueue<std::string> s;
    // After b, d, a the heap is [d, b, a]; c enters at index 3 and swaps with its parent b at
    // index 1.
    for (const char* v : {"b", "d", "a", "c"}) s.Push(v);
    // Storage order reversed: heap is [d, c, a, b] after these pushes.
    std::vector<std::string> seen(s.begin(), s.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "c", "d"}));
    s.disposeAll();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.begin(), s.end());
}
