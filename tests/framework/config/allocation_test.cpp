// Reading a record that was read before allocates nothing: counted with a replaced operator new.
#include "config_fixture.h"

#include "tests/framework/config/allocation_counter.h"

namespace {

using namespace GameFramework::ConfigureSystem;

class ConfigAllocation : public ConfigTest::ConfigFixture {};

// Touches a member of each kind in both records and adds them up, so that no read can be dropped.
// Record a gives 1 + 2 + 1, 38 for the string's length, 6 for the list, then 4 and 5: 57 in all.
long ReadEverything(ICfgDictionaryOf<std::string>& dictionary) {
    long sum = 0;
    for (const char* key : {"a", "b"}) {
        ICfgTable* record = dictionary.GetTalbeMember(key);
        sum += record->GetIntMember("n") + static_cast<long>(record->GetFloatMember("f")) + record->GetBoolMember("b");
        sum += static_cast<long>(record->GetStringMember("s")->size());
        // The cast relies on the list's element description, MetaType 0, being read as int32_t.
        auto* list = static_cast<ICfgArrayOf<int32_t>*>(record->GetArrayMember("list"));
        for (int32_t v : *list) sum += v;
        sum += record->GetTableMember("sub")->GetIntMember("x");
        sum += record->GetObjectMember("o")->GetIntMember("y");
    }
    return sum;
}

TEST_F(ConfigAllocation, SecondAccessAllocatesNothing) {
    // Record b leaves out f and b, so reads of absent members are counted as well.
    Write("Alloc", R"({"_meta":{"KeyType":3,"MemberMeta":{"MemberMetas":[
        {"Key":"n"},{"Key":"f","MetaType":1},{"Key":"b","MetaType":2},{"Key":"s","MetaType":3},
        {"Key":"list","MetaType":21,"MemberMetas":[{"MetaType":0}]},
        {"Key":"sub","MetaType":31,"MemberMetas":[{"Key":"x"}]},{"Key":"o","MetaType":41}]}},
      "_data":{"a":{"n":1,"f":2,"b":true,"s":"a long string that does not fit inline","list":[1,2,3],"sub":{"x":4},
                    "o":{"_meta":{"MemberMetas":[{"Key":"y"}]},"_data":{"y":5}}},
               "b":{"n":1,"s":"","list":[],"sub":{"x":1},"o":{"_meta":{"MemberMetas":[{"Key":"y"}]},"_data":{"y":1}}}}})");
    auto dictionary = Manager().getConfigure<std::string>("Alloc");
    // This pass may allocate while it reads the records for the first time; the count is taken
    // only after it.
    const long first = ReadEverything(*dictionary);
    const long before = AllocationCounter::count.load();
    const long second = ReadEverything(*dictionary);
    EXPECT_EQ(AllocationCounter::count.load() - before, 0);
    // Equal sums show that the pass without allocations still read the same data.
    EXPECT_EQ(first, second);
}

}  // namespace
