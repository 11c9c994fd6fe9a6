#include <gtest/gtest.h>

#include "engine/text/ignore_case.h"
#include "engine/text/utf8.h"

namespace {

using namespace Engine::Text;

TEST(IgnoreCase, SimpleUpperCaseMapping) {
    const std::pair<char32_t, char32_t> cases[] = {
        {U'a', U'A'},       {U'Z', U'Z'},           {U'1', U'1'},           {U'é', U'É'},
        {U'ÿ', U'Ÿ'},       {U'ā', U'Ā'},           {U'Ā', U'Ā'},           {U'ı', U'I'},  // dotless i
        {U'ſ', U'S'},       {U'ς', U'Σ'},           {U'σ', U'Σ'},           {U'я', U'Я'},
        {U'ß', U'ß'},       {U'ǆ', U'Ǆ'},           {U'ǅ', U'Ǆ'},           {U'ａ', U'Ａ'},  // title case; full width
        {U'\U00010428', U'\U00010400'},  // Deseret, beyond the first plane
        {U'日', U'日'},     {0x10FFFF, 0x10FFFF},   {Engine::Utf8::kMalformed + 0xFF, Engine::Utf8::kMalformed + 0xFF},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(SimpleUpperCase(from), to) << std::hex << static_cast<uint32_t>(from);
}

TEST(IgnoreCase, ComparesByCodePoint) {
    EXPECT_TRUE(EqualsIgnoreCase("GameRes/UI.abws", "gameres/ui.ABWS"));
    EXPECT_TRUE(EqualsIgnoreCase("Écran/Été", "écran/ÉTÉ"));
    EXPECT_TRUE(EqualsIgnoreCase("ΣΊΣΥΦΟΣ", "σίσυφος"));
    EXPECT_FALSE(EqualsIgnoreCase("straße", "STRASSE"));  // simple mapping: one character to one
    EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
    EXPECT_LT(CompareIgnoreCase("ab", "abc"), 0);
    EXPECT_GT(CompareIgnoreCase("b", "A"), 0);
    EXPECT_LT(CompareIgnoreCase("z", "é"), 0);  // code point order, after folding
    EXPECT_LT(CompareIgnoreCase("\xEF\xBF\xBF", "\xF0\x90\x80\x80"), 0);  // U+FFFF before U+10000
    // Malformed bytes compare as themselves: equal only to the same bytes, never to a character.
    EXPECT_TRUE(EqualsIgnoreCase("a\xC3", "A\xC3"));
    EXPECT_FALSE(EqualsIgnoreCase("\xC3(", "\xC3\xA9"));  // a cut-short "é" is not "é"
    EXPECT_FALSE(EqualsIgnoreCase("\xC0\xAF", "/"));      // an overlong "/" is not "/"
    EXPECT_FALSE(EqualsIgnoreCase("\xED\xA0\x80", "\xED\xA0\x81"));  // encoded surrogates differ
}

// The comparison skips the bytes two names share before it folds; it must agree with folding both
// whole names, also when they first differ inside a character or at a malformed byte.
TEST(IgnoreCase, AgreesWithFoldingWholeNames) {
    const auto folded = [](std::string_view s) {
        std::u32string out;
        for (std::size_t at = 0; at < s.size();) {
            const auto d = Engine::Utf8::Decode(s, at);
            out.push_back(SimpleUpperCase(d.code));
            at += d.length;
        }
        return out;
    };
    const char* names[] = {"", "a", "A", "ab", "aé", "aÉ", "aê", "a\xC3", "a\xC3\xA9", "a\xC3(", "a\x80\x80",
                           "a\x80\xA9", "aı", "aI", "ai", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x81", "a\xF0\x9F",
                           "\xE6\x97\xA5", "\xE6\x97\xA6", "\xE6\x97", "GameRes/ui.abws", "gameres/UI.ABWS"};
    for (const char* x : names)
        for (const char* y : names) {
            const auto fx = folded(x), fy = folded(y);
            const int expected = fx < fy ? -1 : fx == fy ? 0 : 1;
            EXPECT_EQ(CompareIgnoreCase(x, y), expected) << "'" << x << "' vs '" << y << "'";
        }
}

TEST(IgnoreCase, WildcardsMatchCharacters) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "", true},
        {"?", "", false},
        {"*.abws", "ui.abws", true},
        {"*.ABWS", "ui.abws", true},
        {"*.abws", "ui.abws.bak", false},
        {"?i.*", "ui.abws", true},
        {"?.txt", "é.txt", true},     // one character, two bytes
        {"??.txt", "é.txt", false},
        {"??.txt", "日本.txt", true},  // three bytes each
        {"?.txt", "\U0001F600.txt", true},
        {"É*", "été.abws", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*a*", "bbb", false},
        {"**x", "ax", true},
        {"a?c*", "abc", true},
        {"a?c", "abcd", false},
        {"\xC3?", "\xC3z", true},  // a malformed byte in both matches itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatchIgnoreCase(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(Utf8, DecodesAndRefusesMalformedSequences) {
    struct Case {
        const char* text;
        char32_t code;
        std::size_t length;
    };
    using Engine::Utf8::kMalformed;
    const Case cases[] = {
        {"A", U'A', 1},          {"\xC3\xA9", U'é', 2},           {"\xE6\x97\xA5", U'日', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\xC3", kMalformed + 0xC3, 1},           // cut short
        {"\x80", kMalformed + 0x80, 1},           // stray continuation
        {"\xC1\xBF", kMalformed + 0xC1, 1},       // overlong
        {"\xE0\x80\xAF", kMalformed + 0xE0, 1},   // overlong
        {"\xED\xB0\x80", kMalformed + 0xED, 1},   // surrogate
        {"\xF4\x90\x80\x80", kMalformed + 0xF4, 1},  // beyond U+10FFFF
        {"\xE6\x97(", kMalformed + 0xE6, 1},
    };
    for (const Case& c : cases) {
        const auto d = Engine::Utf8::Decode(c.text, 0);
        EXPECT_EQ(d.code, c.code) << c.text;
        EXPECT_EQ(d.length, c.length) << c.text;
    }
}

}  // namespace
