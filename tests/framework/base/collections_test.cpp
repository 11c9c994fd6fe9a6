/*
 * Exercises helpers over sequences, stacks and dictionaries, passing containers by value, by raw
 * or shared pointer, or as an optional. A null container reads as an empty one, so lookups fall
 * back to a default instead of failing. Writes to nested containers create the inner list or
 * dictionary on first use, and removals can drop it again once it is empty. Clearing is stricter:
 * a missing key throws. Steps within a test build on the same containers, so their order matters.
 */
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stack>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/base/dictionary_extention.h"
#include "framework/base/enumerable_extention.h"
#include "framework/base/multi_key_dictionary.h"

using namespace GameFramework::Base;

// The same calls are made on filled, empty and null containers, so each way of holding one has to
// be accepted by the templates.
TEST(EnumerableExtention, NullFormsReadAsEmpty) {
    std::vector<int> values{3, 1, 2};
    std::vector<int>* nullPtr = nullptr;
    std::shared_ptr<std::vector<int>> nullShared;
    std::optional<std::vector<int>> noList;
    std::list<int> linked{7};

    EXPECT_TRUE(HasContentT(values));
    EXPECT_TRUE(HasContentT(&values));
    EXPECT_TRUE(HasContentT(linked));
    EXPECT_FALSE(HasContentT(nullPtr));
    EXPECT_FALSE(HasContentT(nullShared));
    EXPECT_FALSE(HasContentT(noList));
    EXPECT_FALSE(HasContentT(std::set<int>{}));
    EXPECT_TRUE(HasContent(values));
    EXPECT_FALSE(HasContent(nullShared));
    EXPECT_TRUE(ContainsValueT(values, 2));
    EXPECT_FALSE(ContainsValueT(nullPtr, 2));
    EXPECT_TRUE(ExistContent(linked, 7));
    EXPECT_FALSE(ExistContent(values, 9));
    EXPECT_TRUE(IsIndexValid(values, 2));
    EXPECT_FALSE(IsIndexValid(noList, 0));

    int sum = 0;
    ForeachIfPossible(values, [&](int v) { sum += v; });
    // Were the callback run for the null list, the factor 100 would show in the sum, which must
    // stay 3 + 1 + 2 = 6.
    ForeachIfPossible(nullPtr, [&](int v) { sum += 100 * v; });
    EXPECT_EQ(sum, 6);
}

// Compares "the first element" with "the sole element" on zero, one and two items and on a null
// sequence.
TEST(EnumerableExtention, FirstAndOnly) {
    std::vector<std::string> none, one{"a"}, two{"a", "b"};
    std::string got;
    struct Case {
        const std::vector<std::string>* seq;
        bool firstOk;
        bool onlyOk;
        std::string value;
    };
    // The two flags differ just for the two-item list: it has a first element but not an only one.
    // The default "d" is written when there is nothing to read.
    const Case cases[] = {{&none, false, false, "d"}, {&one, true, true, "a"}, {&two, true, false, "a"}, {nullptr, false, false, "d"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetFirstOrDefault(c.seq, got, std::string("d")), c.firstOk);
        EXPECT_EQ(got, c.value);
        EXPECT_EQ(GetOnlyOrDefault(c.seq, got, std::string("d")), c.onlyOk);
        // The output is assigned even when the call returns false, so got never keeps a value from
        // the previous case.
        EXPECT_EQ(got, c.value);  // a second element still yields the first
        EXPECT_EQ(GetFirstOrDefault(c.seq, "d"), c.value);
        EXPECT_EQ(GetOnlyOrDefault(c.seq, "d", true), c.value);
    }
}

// Popping or peeking an empty stack, which is undefined on std::stack itself, yields the element
// type's zero value here: nullptr for pointers, 0 for int.
TEST(StackExtention, SafePopAndPeak) {
    std::stack<int*> stack;
    int a = 1;
    stack.push(&a);
    // Peeking leaves the element in place, as the pop that follows still finds it.
    EXPECT_EQ(SafePeak(stack), &a);
    EXPECT_EQ(SafePop(stack), &a);
    EXPECT_EQ(SafePop(stack), nullptr);
    EXPECT_EQ(SafePeak(stack), nullptr);
    std::stack<int>* none = nullptr;
    EXPECT_EQ(SafePop(none), 0);
}

// Separates reads that leave the dictionary unchanged from forced ones that store what they
// return.
TEST(DictionaryExtention, ReadsAndForcedWrites) {
    std::unordered_map<std::string, int> d{{"a", 1}, {"b", 2}, {"c", 3}};
    std::map<std::string, int>* none = nullptr;
    EXPECT_EQ(SafeGetValue(d, "a", -1), 1);
    EXPECT_EQ(SafeGetValue(d, "z", -1), -1);
    EXPECT_EQ(SafeGetValue(none, "a", -1), -1);

    std::unordered_map<int, std::shared_ptr<std::string>> objects{{1, std::make_shared<std::string>("one")}};
    auto fallback = std::make_shared<std::string>("fallback");
    EXPECT_EQ(*SafeGetValueNullNew(objects, 1, nullptr), "one");
    // A given fallback is returned as the same object, not as a copy. A new one is made when the
    // fallback is null too.
    EXPECT_EQ(SafeGetValueNullNew(objects, 2, fallback), fallback);
    auto fresh = SafeGetValueNullNew(objects, 2, nullptr);
    ASSERT_NE(fresh, nullptr);  // a new object, not stored
    EXPECT_EQ(*fresh, "");
    EXPECT_EQ(objects.count(2), 0u);

    // The missing key is inserted with the value type's default, here 0.
    EXPECT_EQ(ForceGetOrAddValue(d, "n"), 0);
    EXPECT_EQ(d.at("n"), 0);
    int factoryCalls = 0;
    auto factory = [&](const std::string& k) {
        ++factoryCalls;
        return static_cast<int>(k.size());
    };
    EXPECT_EQ(ForceGetOrAddValue(d, "long", factory), 4);
    EXPECT_EQ(ForceGetOrAddValue(d, "long", factory), 4);
    // The second call finds the stored 4, so the factory ran once for two requests.
    EXPECT_EQ(factoryCalls, 1);
    AddOrReplace(d, "a", 10);
    AddOrReplace(d, "q", 11);
    EXPECT_EQ(d.at("a"), 10);
    EXPECT_EQ(d.at("q"), 11);
    // Keys that are not present are skipped without an error.
    RemoveWithKeys(d, std::vector<std::string>{"a", "b", "missing"});
    EXPECT_EQ(d.count("a") + d.count("b"), 0u);
    EXPECT_EQ(d.count("c"), 1u);
}

// Covers dictionaries whose values are lists or dictionaries. The final flag of the remove calls
// says whether a key goes away once its inner container is empty.
TEST(DictionaryExtention, ValueListsAndDicts) {
    std::unordered_map<int, std::vector<std::string>> lists;
    AddToValueList(lists, 1, "x");
    AddToValueList(lists, 1, "y");
    AddToValueList(lists, 1, "x");
    EXPECT_EQ(lists[1], (std::vector<std::string>{"x", "y", "x"}));
    EXPECT_TRUE(RemoveFromValueList(lists, 1, std::string("x"), true));
    EXPECT_EQ(lists[1], (std::vector<std::string>{"y", "x"}));  // first occurrence only
    // A missing key and a missing value both return false, and neither throws.
    EXPECT_FALSE(RemoveFromValueList(lists, 2, std::string("x"), true));
    EXPECT_FALSE(RemoveFromValueList(lists, 1, std::string("zz"), true));
    // The flag is set, but "x" is still in the list, so key 1 stays. The next call empties the
    // list with the flag off.
    EXPECT_TRUE(RemoveFromValueList(lists, 1, std::string("y"), true));
    EXPECT_TRUE(RemoveFromValueList(lists, 1, std::string("x"), false));
    EXPECT_EQ(lists.count(1), 1u);  // kept: not asked to remove the emptied list
    AddToValueList(lists, 1, "z");
    EXPECT_TRUE(RemoveFromValueList(lists, 1, std::string("z"), true));
    EXPECT_EQ(lists.count(1), 0u);

    // Lists held by pointer are created on first use too.
    std::map<std::string, std::shared_ptr<std::vector<int>>> shared;
    AddToValueList(shared, "k", 5);
    ASSERT_NE(shared["k"], nullptr);
    EXPECT_EQ(*shared["k"], std::vector<int>{5});
    // Clearing empties the inner list but keeps the key and its pointer.
    ClearValueList(shared, "k");
    EXPECT_TRUE(shared["k"]->empty());
    EXPECT_THROW(ClearValueList(lists, 42), Engine::KeyNotFoundError);

    std::unordered_map<std::string, std::unordered_map<int, float>> dicts;
    AddOrSetToValueDict(dicts, "a", 1, 1.5f);
    // The second write to the same inner key replaces 1.5 with 2.5.
    AddOrSetToValueDict(dicts, "a", 1, 2.5f);
    AddOrSetToValueDict(dicts, "a", 2, 3.5f);
    EXPECT_EQ(dicts["a"].at(1), 2.5f);
    // Key 2 still holds 3.5 after this, so "a" survives until that entry is removed as well.
    EXPECT_TRUE(RemoveFromValueDict(dicts, "a", 1, true));
    EXPECT_FALSE(RemoveFromValueDict(dicts, "a", 1, true));
    EXPECT_FALSE(RemoveFromValueDict(dicts, "b", 1, true));
    EXPECT_TRUE(RemoveFromValueDict(dicts, "a", 2, true));
    EXPECT_EQ(dicts.count("a"), 0u);
    AddOrSetToValueDict(dicts, "c", 1, 1.0f);
    ClearValueDict(dicts, "c");
    EXPECT_TRUE(dicts.at("c").empty());
    EXPECT_THROW(ClearValueDict(dicts, "nope"), Engine::KeyNotFoundError);

    auto owned = std::make_unique<std::unordered_map<int, int>>();
    (*owned)[1] = 2;
    // Besides releasing the dictionary, the call sets the caller's pointer to null.
    SafeDestroy(owned);
    EXPECT_EQ(owned, nullptr);
}

// Indexing by the first key creates an empty inner dictionary, so a first key can exist without
// any second key. ContainsKey therefore needs both keys to match.
TEST(MultiKeyDictionary, InnerDictionariesOnDemand) {
    MultiKeyDictionary<std::string, int, std::string> d;
    EXPECT_FALSE(d.ContainsKey("a", 1));
    EXPECT_TRUE(d["a"].empty());
    EXPECT_EQ(d.size(), 1u);  // created and stored by the access
    d["a"][1] = "x";
    EXPECT_TRUE(d.ContainsKey("a", 1));
    EXPECT_FALSE(d.ContainsKey("a", 2));
    EXPECT_FALSE(d.ContainsKey("b", 1));
}
