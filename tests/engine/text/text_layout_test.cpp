// Text layout with the real font: shaping, line breaking (spaces, CJK, punctuation rules),
// alignment, line spacing and preferred sizes.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/text/font_face.h"
#include "engine/text/text_layout.h"
#include "tests/support/system_font.h"

using namespace Engine;

namespace {

TextSettings Box(float w, float h, TextAnchor a = TextAnchor::UpperLeft) {
    TextSettings s;
    s.fontSize = 20;
    s.rect = Rect(0, 0, w, h);
    s.alignment = a;
    return s;
}

std::vector<int> CharactersPerLine(const TextLayoutResult& r) {
    std::vector<int> counts(static_cast<size_t>(r.lineCount), 0);
    for (const GlyphQuad& g : r.glyphs) ++counts.at(static_cast<size_t>(g.line));
    return counts;
}

TEST(TextLayout, WrapsLatinAtSpacesAndCjkBetweenCharacters) {
    const auto& font = *VelmoraTest::SystemFont();
    const float oneLine = TextLayout::PreferredWidth(font, "hello world", Box(1000, 100));
    const auto latin = TextLayout::Generate(font, "hello world", Box(oneLine - 1, 200));
    EXPECT_EQ(latin.lineCount, 2);
    EXPECT_EQ(CharactersPerLine(latin), (std::vector<int>{5, 5}));  // the space is not drawn
    // Twelve CJK characters of one em each in a box of five ems: 5 + 5 + 2.
    const auto cjk = TextLayout::Generate(font, "欢迎来到维尔莫拉的小镇商店", Box(101, 400));
    EXPECT_EQ(cjk.lineCount, 3);
    // A closing mark never starts a line: "，" stays with the character before it.
    const auto punct = TextLayout::Generate(font, "一二三四五，六七", Box(101, 400));
    EXPECT_EQ(CharactersPerLine(punct), (std::vector<int>{4, 4}));
    // A word longer than the line breaks inside it.
    const auto longWord = TextLayout::Generate(font, "abcdefghijklmnopqrstuvwxyz", Box(60, 400));
    EXPECT_GT(longWord.lineCount, 2);
    // Without wrapping a line stays whole; newlines always break.
    auto noWrap = Box(60, 400);
    noWrap.wrap = false;
    EXPECT_EQ(TextLayout::Generate(font, "abcdefghijklmnop\nq", noWrap).lineCount, 2);
}

TEST(TextLayout, AlignsLinesInTheRectangleAndSpacesThem) {
    const auto& font = *VelmoraTest::SystemFont();
    struct Case {
        TextAnchor anchor;
        float expectX;  // 0 left, 1 centre, 2 right (fraction of the free space, doubled)
        float expectY;  // 0 top, 1 middle, 2 bottom
    };
    const float w = TextLayout::PreferredWidth(font, "Shop", Box(1000, 100));
    for (const Case& c : {Case{TextAnchor::UpperLeft, 0, 0}, Case{TextAnchor::MiddleCenter, 1, 1}, Case{TextAnchor::LowerRight, 2, 2}}) {
        const auto r = TextLayout::Generate(font, "Shop", Box(200, 100, c.anchor));
        ASSERT_FALSE(r.glyphs.empty());
        const float left = r.glyphs.front().position.x;
        EXPECT_NEAR(left, (200 - w) / 2 * c.expectX, 3) << static_cast<int>(c.anchor);
        const float top = r.glyphs.front().position.y + r.glyphs.front().position.height;
        const float free = 100 - r.height;
        EXPECT_NEAR(100 - top, free / 2 * c.expectY + 4, 6) << static_cast<int>(c.anchor);  // "S" starts a few pixels below the line top
    }
    auto spaced = Box(400, 400);
    const float one = TextLayout::Generate(font, "a\nb", spaced).height;
    spaced.lineSpacing = 2;
    const float two = TextLayout::Generate(font, "a\nb", spaced).height;
    EXPECT_NEAR(two - one, FontFace::For(font, 20)->LineHeight(), 0.01);
    EXPECT_NEAR(TextLayout::PreferredHeight(font, "a\nb", Box(400, 10)), one, 0.01);
}

TEST(TextLayout, GlyphsOfOneFontAndSizeShareAnAtlasThatGrows) {
    const auto& font = *VelmoraTest::SystemFont();
    auto face = FontFace::For(font, 48);
    EXPECT_EQ(FontFace::For(font, 48), face);
    const int before = face->Atlas()->Width();
    std::string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 200; ++c) {
        many += static_cast<char>(0xE0 | (c >> 12));
        many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (c & 0x3F));
    }
    TextSettings s = Box(2000, 2000);
    s.fontSize = 48;
    const auto r = TextLayout::Generate(font, many, s);
    EXPECT_GT(face->Atlas()->Width(), before);
    EXPECT_EQ(face->AtlasGeneration() > 0, true);
    for (const GlyphQuad& g : r.glyphs) {  // every uv inside the grown atlas
        EXPECT_GE(g.u0, 0.0f);
        EXPECT_LE(g.u1, 1.0f);
        EXPECT_LT(g.v0, g.v1);
    }
}

TEST(TextLayout, BytesThatAreNoFontAreAFormatError) {
    Font bad("broken", {1, 2, 3, 4});
    EXPECT_THROW(TextLayout::Generate(bad, "x", Box(10, 10)), FormatError);
}

// Editors stand on caret stops: one per character boundary, spaces and line ends included.
TEST(TextLayout, CaretStopsCoverEveryBoundaryAndHitsFindTheNearest) {
    const auto& font = *VelmoraTest::SystemFont();
    const auto one = TextLayout::Generate(font, "ab  c", Box(400, 100));
    ASSERT_EQ(one.carets.size(), 6u);
    for (size_t i = 1; i < one.carets.size(); ++i) {
        EXPECT_GT(one.carets[i].x, one.carets[i - 1].x) << "spaces take room too, at " << i;
        EXPECT_EQ(one.carets[i].line, 0);
    }
    EXPECT_FLOAT_EQ(one.carets.back().x, one.lines[0].right);
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_GT(one.lines[0].top, one.lines[0].bottom);

    // Line breaks: a paragraph's end stop before its break, an empty line's single stop, and a
    // wrapped line's end standing at the next line's start.
    const auto lines = TextLayout::Generate(font, "ab\n\n漢字", Box(400, 200));
    ASSERT_EQ(lines.carets.size(), 7u);
    const int want[] = {0, 0, 0, 1, 2, 2, 2};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(lines.carets[i].line, want[i]) << i;
    EXPECT_FLOAT_EQ(lines.carets[3].x, lines.carets[0].x);
    EXPECT_GT(lines.lines[0].bottom, lines.lines[1].bottom);
    const float oneLine = TextLayout::PreferredWidth(font, "hello world", Box(1000, 100));
    const auto wrapped = TextLayout::Generate(font, "hello world", Box(oneLine - 1, 200));
    EXPECT_EQ(wrapped.carets[6].line, 1);
    EXPECT_FLOAT_EQ(wrapped.carets[6].x, wrapped.carets[0].x);
    EXPECT_EQ(wrapped.carets[5].line, 0);

    // Hits: the nearest stop on the line at that height; above the text the first line, below it the last.
    const auto& c = lines.carets;
    const auto mid = [](const TextLineExtent& l) { return (l.bottom + l.top) / 2; };
    EXPECT_EQ(lines.CaretAt({c[1].x + 0.4f * (c[2].x - c[1].x), mid(lines.lines[0])}), 1);
    EXPECT_EQ(lines.CaretAt({c[1].x + 0.6f * (c[2].x - c[1].x), mid(lines.lines[0])}), 2);
    EXPECT_EQ(lines.CaretAt({1000, mid(lines.lines[0])}), 2);
    EXPECT_EQ(lines.CaretAt({1000, mid(lines.lines[1])}), 3);
    EXPECT_EQ(lines.CaretAt({-50, 1000}), 0);
    EXPECT_EQ(lines.CaretAt({1000, -1000}), 6);
    EXPECT_EQ(TextLayout::Generate(font, "", Box(100, 100)).carets.size(), 1u);
}

}  // namespace
