/*
 * Checks the arithmetic that fits an index, a count and a length together, mostly through tables
 * of inputs and expected results. In these calls -1 is a special value: as a count or an end it
 * means no limit or up to the end, and as a returned last index it means there is none. Bad input
 * ends in one of three ways: a plain false or zero result, a logged line, or an exception whose
 * text is compared exactly. Tests that count log lines create the capture before the first call,
 * so the lines expected are those of that test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "framework/base/array_extention.h"
#include "framework/base/param_error.h"
#include "tests/framework/base/log_capture.h"

using namespace GameFramework::Base;

TEST(ArrayExtention, CountLimits) {
    struct AddCase {
        int cur, add, max, expected;
    };
    // The result is the room left, cut to what was asked: 10 of 12 used leaves 2 of the 5 wanted.
    // A list already over its limit (15 of 12) gives 0, not -3.
    const AddCase adds[] = {{10, 5, -1, 5}, {10, 5, 12, 2}, {12, 5, 12, 0}, {15, 5, 12, 0}, {0, 3, 10, 3}};
    for (AddCase c : adds)
        EXPECT_EQ(GetValidAddRangeCount(c.cur, c.add, c.max), c.expected) << c.cur << " " << c.add << " " << c.max;

    EXPECT_TRUE(IsCanAdd(3, 4));
    EXPECT_FALSE(IsCanAdd(4, 4));
    EXPECT_TRUE(IsCanAdd(1000, c_CountNoLimit));
    EXPECT_TRUE(IsValidMaxLengthSet(-1, true));
    EXPECT_TRUE(IsValidMaxLengthSet(0, true));
    EXPECT_FALSE(IsValidMaxLengthSet(-2, false));
    // Unlike a maximum length, where 0 is accepted, a count to operate on may be -1 but not 0.
    EXPECT_TRUE(IsValidOperateCount(-1, true));
    EXPECT_FALSE(IsValidOperateCount(0, false));
    // The unary plus turns each lambda into a plain function pointer, giving the braced list a
    // single element type.
    for (auto check : {+[] { IsValidMaxLengthSet(-2, true); }, +[] { IsValidOperateCount(0, true); },
                       +[] { GetValidCount(5, -7); }}) {
        try {
            check();
            ADD_FAILURE();
        } catch (const ArgumentParamError& e) {
            EXPECT_STREQ(e.what(), "param not in range");
            // The three functions report the same parameter name, whatever their own argument is
            // called.
            EXPECT_EQ(e.ParamName(), "insertCount");
            EXPECT_STREQ(e.TypeName(), "ArgumentError");
        }
    }
    EXPECT_TRUE(IsIndexValue_Valid(0));
    EXPECT_TRUE(IsIndexValue_InValid(c_InvalidIndex));
}

TEST(ArrayExtention, IndexValidityLogsWhenAsked) {
    GameFramework::Testing::ErrorLogCapture log;
    EXPECT_TRUE(IsIndexValid(3, 0, true));
    EXPECT_TRUE(IsIndexValid(3, 2, true));
    EXPECT_FALSE(IsIndexValid(3, 3, false));
    // The rejected index 3 above passed false for logging, so nothing has been written yet.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(IsIndexValid(3, -1, true));
    EXPECT_FALSE(IsIndexValid(3, 3, true));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"index -1, out of range [0, 3)", "index 3, out of range [0, 3)"}));
}

TEST(ArrayExtention, LastIndexAndValidCounts) {
    GameFramework::Testing::ErrorLogCapture log;
    struct Case {
        int length, index, count, last, validCount;
    };
    // With length 10, index 2 and count 3 the last index is 2 + 3 - 1 = 4. Count -1 runs to index
    // 9, which is 8 items. Index 8 with count 5 would reach 12, so it is cut to 9 and leaves 2
    // items. An index outside the array gives -1 and 0.
    const Case cases[] = {
        {10, 2, 3, 4, 3},     {10, 2, -1, 9, 8}, {10, 8, 5, 9, 2},  {10, 9, 1, 9, 1},
        {10, 0, 2000000000, 9, 10},  // no overflow past the clamp
        {10, 10, 1, -1, 0},   {10, -1, 1, -1, 0}, {0, 0, -1, -1, 0},
    };
    for (Case c : cases) {
        EXPECT_EQ(TryGetValidLastIndex(c.length, c.index, c.count), c.last) << c.length << " " << c.index << " " << c.count;
        EXPECT_EQ(GetValidCount(c.length, c.index, c.count), c.validCount) << c.length << " " << c.index << " " << c.count;
    }
    EXPECT_EQ(log.lines.size(), 6u);  // the three invalid indexes, each asked twice
    try {
        // Below -1 a count has no meaning and throws, even though the index is valid.
        TryGetValidLastIndex(10, 0, -2);
        ADD_FAILURE();
    } catch (const Engine::ArgumentOutOfRangeError& e) {
        EXPECT_STREQ(e.what(), "count = -2 shoule be [0, ] || == -1");
    }
    // Without an index, the count is cut to the length, and -1 takes the full length.
    EXPECT_EQ(GetValidCount(0, 5), 0);
    EXPECT_EQ(GetValidCount(8, 5), 5);
    EXPECT_EQ(GetValidCount(3, 5), 3);
    EXPECT_EQ(GetValidCount(8, -1), 8);
}

TEST(ArrayExtention, ArrayQueriesAndSubArrays) {
    std::vector<int> values{4, 5, 6};
    const std::vector<int>* none = nullptr;
    EXPECT_TRUE(ContainsValue(values, 5));
    EXPECT_FALSE(ContainsValue(values, 7));
    EXPECT_FALSE(ContainsValue(none, 5));
    EXPECT_FALSE(ContainsValue(std::vector<int>{}, 5));
    EXPECT_TRUE(IsEndIndex(values, 2));
    EXPECT_FALSE(IsEndIndex(values, 1));
    // A null array has no end index, so -1 must not match as "length 0 minus 1".
    EXPECT_FALSE(IsEndIndex(none, -1));
    EXPECT_TRUE(IsIndexValid(values, 0));
    EXPECT_FALSE(IsIndexValid(values, 3));
    EXPECT_FALSE(IsIndexValid(none, 0));

    std::array<uint8_t, 6> bytes{1, 2, 3, 4, 5, 6};
    // The third argument is an inclusive end index, not a length: 0 to 1 yields two bytes, and -1
    // means the last one.
    EXPECT_EQ(CreateSubArray(bytes, 2, -1), (std::vector<uint8_t>{3, 4, 5, 6}));
    EXPECT_EQ(CreateSubArray(bytes, 0, 1), (std::vector<uint8_t>{1, 2}));
    EXPECT_THROW(CreateSubArray(bytes, 4, 2), Engine::ArgumentError);
    // An empty source has no valid start, so even the "up to the end" form throws.
    EXPECT_THROW(CreateSubArray(std::vector<uint8_t>{}, 0, -1), Engine::ArgumentError);
}
