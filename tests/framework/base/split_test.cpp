#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "framework/base/string_extention.h"

using GameFramework::Base::StringExtention::SplitByString;
using Parts = std::vector<std::string>;

TEST(SplitByString, OneCharacterSplitsPlainly) {
    struct Case {
        std::string text, sep;
        Parts parts;
    };
    const Case cases[] = {
        {"a.b", ".", {"a", "b"}},              // '.' is not "any character" here
        {"a..b.", ".", {"a", "", "b", ""}},     // empty pieces kept
        {"", ",", {""}},
        {"abc", "|", {"abc"}},
        {"甲，乙，丙", "，", {"甲", "乙", "丙"}},  // one character of three bytes
        {"1*2", "*", {"1", "2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitByString(c.text, c.sep), c.parts) << c.text << " by " << c.sep;
}

TEST(SplitByString, LongerSeparatorsArePatterns) {
    struct Case {
        std::string text, pattern;
        Parts parts;
    };
    const Case cases[] = {
        {"a::b::c", "::", {"a", "b", "c"}},
        {"a1b22c333", "\\d+", {"a", "b", "c", ""}},
        {"x, y,z ,w", "\\s*,\\s*", {"x", "y", "z", "w"}},
        {"no match", "--", {"no match"}},
        {"a-b_c", "(-|_)", {"a", "-", "b", "_", "c"}},  // captured separators are kept
        {"a1b", "(?<digit>\\d)", {"a", "1", "b"}},
        {"ab", "(x)?b", {"a", ""}},                      // a group that took no part is left out
        {"abc", "", {"", "a", "b", "c", ""}},            // empty matches split between characters
        {"甲乙", "", {"", "甲", "乙", ""}},                // ... between characters, not bytes
        {"baaac", "a*", {"", "b", "", "c", ""}},
        {"a||b", "||", {"", "a", "|", "|", "b", ""}},    // "||" is a pattern of empty alternatives
        {"a٣b", "\\d", {"a", "b"}},                      // Unicode digits count as \d
    };
    for (const Case& c : cases) EXPECT_EQ(SplitByString(c.text, c.pattern), c.parts) << c.text << " by " << c.pattern;
}

TEST(SplitByString, InvalidPatternIsAnArgumentError) {
    try {
        SplitByString("abc", "(a");
        ADD_FAILURE();
    } catch (const Engine::ArgumentError& e) {
        EXPECT_NE(std::string(e.what()).find("(a"), std::string::npos);
    }
    // Broken UTF-8 in the text does not stop the split.
    EXPECT_EQ(SplitByString("a\xff::b", "::"), (Parts{"a\xff", "b"}));
}
