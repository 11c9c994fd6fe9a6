/*
 * Checks the regex wrapper by its results: match values, groups found by name and number, searches
 * over UTF-8 text, and the error for a pattern that does not compile.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/text/regex.h"

using Engine::Regex;

TEST(RegexTest, MatchesGroupsNamesAndUnicode) {
    Regex version("^(?<major>[0-9])\\.([0-9]{1,2})\\.([0-9]{1,2})");
    auto m = version.Match("1.12.3-beta");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Value(), "1.12.3");
    EXPECT_EQ(m->Value(version.GroupNumber("major")), "1");
    EXPECT_EQ(m->Value(3), "3");
    EXPECT_FALSE(version.IsMatch("v1.2.3"));
    EXPECT_EQ(version.GroupNumber("missing"), -1);

    Regex word("\\w+");
    // é and ö must count as word characters; if they did not, both words would split and give more
    // than three matches.
    auto all = word.Matches("héllo wörld 12");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].Value(), "wörld");
    EXPECT_EQ(Regex("x*").Matches("ab").size(), 3u);  // empty matches advance by one character
    EXPECT_TRUE(Regex("ABC", Regex::IgnoreCase).IsMatch("xabcx"));
}

TEST(RegexTest, BadPatternNamesItsOffset) {
    try {
        Regex bad("a(b");
        FAIL();
    } catch (const Engine::ArgumentError& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid pattern 'a(b' at offset 3"), std::string::npos);
    }
}
