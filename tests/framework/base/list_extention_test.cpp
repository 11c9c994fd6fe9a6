/*
 * Tests list helpers for reading, removing, appending, slicing, random picking and walking. The
 * tolerant ones answer a null list or a bad index with a default or false, while the forcing and
 * slicing ones throw with a fixed message. Random picks draw on the shared engine generator, so
 * those tests seed it first to be repeatable. Walking takes a callback, which may stop it early,
 * and an optional predicate that skips items or, with a message, turns a rejected item into an
 * error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/random.h"
#include "framework/base/list_extention.h"

using namespace GameFramework::Base;
using Ints = std::vector<int>;

// The reads come first because the removals then shrink the same list step by step until it is
// empty.
TEST(ListExtention, NullTolerantReadsAndRemovals) {
    Ints list{10, 20, 30};
    Ints* none = nullptr;
    struct Case {
        int index;
        int expected;
    };
    for (Case c : {Case{0, 10}, Case{2, 30}, Case{3, -1}, Case{-1, -1}}) {
        EXPECT_EQ(SafeGetAt(list, c.index, -1), c.expected) << c.index;
        EXPECT_EQ(SafeGetAt(none, c.index, -1), -1);
    }
    EXPECT_EQ(GetFirstOrDefault(list, -1), 10);
    EXPECT_EQ(GetLastOrDefault(list, -1), 30);
    EXPECT_EQ(GetFirstOrDefault(Ints{}, -1), -1);
    EXPECT_EQ(GetLastOrDefault(none, -1), -1);

    std::vector<std::string*> names;
    // Without a default argument, a pointer element that is not there reads as nullptr.
    EXPECT_EQ(SafeGetTRefByIndex(names, 0), nullptr);

    EXPECT_FALSE(SafeRemoveAt(list, 3));
    EXPECT_FALSE(SafeRemoveAt(none, 0));
    // Removing index 1 closes the gap: {10, 20, 30} becomes {10, 30}.
    EXPECT_TRUE(SafeRemoveAt(list, 1));
    EXPECT_EQ(list, (Ints{10, 30}));
    EXPECT_EQ(SafePopLast(list, -1), 30);
    EXPECT_EQ(SafePopLast(list, -1), 10);
    // The list is empty by now, so the default comes back instead of an element.
    EXPECT_EQ(SafePopLast(list, -1), -1);
    EXPECT_EQ(SafePopLast(none, -1), -1);
}

// "Possible" means that both the list and the value are non-null, and the result tells whether the
// item was added.
TEST(ListExtention, AddIfPossibleSkipsNullValuesAndLists) {
    auto shared = std::make_shared<int>(1);
    std::vector<std::shared_ptr<int>> list;
    EXPECT_TRUE(AddIfPossible(list, shared));
    EXPECT_FALSE(AddIfPossible(list, std::shared_ptr<int>()));
    int x = 0;
    std::vector<int*> raw;
    EXPECT_FALSE(AddIfPossible(raw, static_cast<int*>(nullptr)));
    EXPECT_TRUE(AddIfPossible(raw, &x));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(raw.size(), 1u);
    std::unique_ptr<Ints> absent;
    EXPECT_FALSE(AddIfPossible(absent, 5));
    Ints plain;
    EXPECT_TRUE(AddIfPossible(plain, 0));  // plain values are never null
    EXPECT_EQ(plain, Ints{0});
}

// Works on an owning pointer and on a raw one that merely refers to a list on the stack, which
// must be emptied but not deleted.
TEST(ListExtention, SafeDestroyClearsAndNullsTheReference) {
    auto owned = std::make_unique<Ints>(Ints{1, 2});
    SafeDestroy(owned);
    EXPECT_EQ(owned, nullptr);
    SafeDestroy(owned);  // already null: nothing

    Ints kept{1, 2, 3};
    Ints* ref = &kept;
    SafeDestroy(ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_TRUE(kept.empty());  // the list itself is cleared, as others may still see it
}

// An index equal to the size grows the list by one. Larger or negative indexes throw, so no gap
// can appear.
TEST(ListExtention, ForceAccessAppendsAtTheEndOnly) {
    Ints list{1, 2};
    EXPECT_EQ(GetValueAtForce(list, 1), 2);
    // The result is a reference into the list, so assigning to it fills the element just appended.
    GetValueAtForce(list, 2) = 9;  // index == count: a new default element
    EXPECT_EQ(list, (Ints{1, 2, 9}));
    SetValueAtForce(list, 0, 7);
    SetValueAtForce(list, 3, 8);
    EXPECT_EQ(list, (Ints{7, 2, 9, 8}));

    struct Bad {
        int index;
        const char* message;
    };
    // The list has four items here, so 4 would still append and 5 is the first index too far.
    for (Bad b : {Bad{-1, "index < 0"}, Bad{5, "index must be end(last + 1)"}}) {
        try {
            GetValueAtForce(list, b.index);
            ADD_FAILURE() << b.index;
        } catch (const Engine::ArgumentOutOfRangeError& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
        EXPECT_THROW(SetValueAtForce(list, b.index, 0), Engine::ArgumentOutOfRangeError);
    }
    // The failed calls must not have grown the list.
    EXPECT_EQ(list.size(), 4u);
}

// Both bounds are inclusive. An end of -1 or one past the list is taken as the last index.
TEST(ListExtention, CreateSubList) {
    const Ints five{0, 1, 2, 3, 4};
    struct Case {
        int start, end;
        Ints expected;
    };
    // On five items, 1 to -1 becomes 1 to 4 and 3 to 99 becomes 3 to 4. Equal bounds give one
    // item.
    const Case ok[] = {{1, -1, {1, 2, 3, 4}}, {0, 0, {0}}, {2, 3, {2, 3}}, {3, 99, {3, 4}}, {4, 4, {4}}};
    for (const Case& c : ok) EXPECT_EQ(CreateSubList(five, c.start, c.end), c.expected) << c.start << ".." << c.end;

    struct Bad {
        const Ints* list;
        int start, end;
        std::string message;
    };
    const Ints empty;
    // The end is resolved before the order check: an empty or null list has last index -1, so
    // start 0 is already past it, and start 5 is past 4. A negative start passes the order check
    // (-2 < 1) and fails the range check, whose message quotes the arguments. An end of -2 is not
    // read as "to the end".
    const Bad bad[] = {
        {&five, 3, 2, "startIndex > endIndex"},
        {&empty, 0, -1, "startIndex > endIndex"},
        {nullptr, 0, 0, "startIndex > endIndex"},
        {&five, 5, -1, "startIndex > endIndex"},
        {&five, -2, 1, "argument error. startIndex (-2), endIndex(1), length(5), return null"},
        {&five, -3, -2, "argument error. startIndex (-3), endIndex(-2), length(5), return null"},
    };
    for (const Bad& b : bad) {
        try {
            CreateSubList(b.list, b.start, b.end);
            ADD_FAILURE() << b.start << ".." << b.end;
        } catch (const Engine::ArgumentError& e) {
            EXPECT_EQ(e.what(), b.message);
        }
    }
}

// A count of zero or less gives no list at all rather than an empty one, and a count at or above
// the size gives the full list.
TEST(ListExtention, RandomSelectKeepsListOrder) {
    const Ints five{1, 2, 3, 4, 5};
    EXPECT_FALSE(RandomSelect(five, 0).has_value());
    EXPECT_FALSE(RandomSelect(five, -3).has_value());
    EXPECT_EQ(*RandomSelect(five, 5), five);
    EXPECT_EQ(*RandomSelect(five, 9), five);

    Engine::Random::InitState(11);
    // Six slots let the values 1 to 5 index the array directly, leaving slot 0 unused.
    int counts[6] = {};
    for (int round = 0; round < 3000; ++round) {
        Ints pick = *RandomSelect(five, 2);
        ASSERT_EQ(pick.size(), 2u);
        // Strictly rising values prove two things at once: the list order is kept and no element
        // is picked twice.
        ASSERT_LT(pick[0], pick[1]);
        for (int v : pick) ++counts[v];
    }
    // 3000 rounds * 2 / 5 = 1200 expected picks per value.
    for (int v = 1; v <= 5; ++v) EXPECT_NEAR(counts[v], 1200, 150) << v;  // each element chosen 2/5 of the time

    // Seeding again with the same number must reproduce the same pick.
    Engine::Random::InitState(3);
    Ints first = *RandomSelect(five, 3);
    Engine::Random::InitState(3);
    EXPECT_EQ(*RandomSelect(five, 3), first);
}

// Callbacks come in several forms: with or without the index, and returning bool or nothing.
TEST(ListExtention, TraverseStopsAtFalseAndHonoursThePredicate) {
    Ints list{1, 2, 3, 4};
    std::vector<int> calls;
    Traverse(list, [&](int& v, int i) {
        // Packs value and index into one number: 1 at index 0 gives 10, 2 at index 1 gives 21.
        calls.push_back(v * 10 + i);
        return i < 1;
    });
    EXPECT_EQ(calls, (std::vector<int>{10, 21}));  // false on the second item stops

    calls.clear();
    TraverseReverse(list, [&](int& v) { calls.push_back(v); });
    EXPECT_EQ(calls, (std::vector<int>{4, 3, 2, 1}));

    calls.clear();
    ItemPredicate<int> even = [](const int& v) { return v % 2 == 0; };
    Traverse(list, [&](int& v) { calls.push_back(v); }, even);
    EXPECT_EQ(calls, (std::vector<int>{2, 4}));  // rejected items are skipped

    try {
        // With a message given, the first rejected item, 1, throws instead of being skipped.
        Traverse(list, [&](int&) {}, even, "odd item");
        ADD_FAILURE();
    } catch (const Engine::Exception& e) {
        EXPECT_STREQ(e.what(), "odd item");
    }

    Ints* none = nullptr;
    Traverse(none, [&](int&) { ADD_FAILURE(); });
    // An empty std::function is refused by name up front, so the caller does not get
    // std::bad_function_call from inside the walk.
    std::function<bool(int&, int)> missing;
    try {
        Traverse(list, missing);
        ADD_FAILURE();
    } catch (const ArgumentNullParamError& e) {
        EXPECT_EQ(e.ParamName(), "traverseFunc");
    }
    EXPECT_THROW(TraverseReverse(list, missing), Engine::ArgumentNullError);

    // Items can be changed in place.
    Traverse(list, [](int& v) { v *= 2; });
    // The callback takes its item by reference, so the doubling lands in the list itself.
    EXPECT_EQ(list, (Ints{2, 4, 6, 8}));
}
