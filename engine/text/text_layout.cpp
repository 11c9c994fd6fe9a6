/*
 * Turns a string into positioned glyph quads, caret stops and line extents. Build decodes the
 * text, shapes each paragraph and records lines as ranges of its glyphs; Generate then walks those
 * lines to place quads and carets, while the two Preferred functions only measure them. Work is
 * done in pixels with y down and is converted to layout units with y up by dividing by the scale.
 * Characters are counted in code points of the whole text, but a glyph's cluster counts from its
 * paragraph's start, so the two must be added.
 */
#include "engine/text/text_layout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

#include "engine/text/font_face.h"

namespace Engine {
namespace {

// Each malformed piece becomes U+FFFD, and decoding resumes at the byte that broke the sequence:
// E2 82 41 gives U+FFFD and then "A". A sequence cut off by the end of the text is replaced byte
// by byte. Caret and character indices count the entries returned here.
std::vector<uint32_t> Decode(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t cp = b;
        size_t n = 1;
        if (b >= 0xF0 && b < 0xF8) cp = b & 0x07, n = 4;
        else if (b >= 0xE0 && b < 0xF0) cp = b & 0x0F, n = 3;
        else if (b >= 0xC0 && b < 0xE0) cp = b & 0x1F, n = 2;
        else if (b >= 0x80) cp = 0xFFFD;
        if (i + n > s.size()) n = 1, cp = 0xFFFD;
        for (size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                cp = 0xFFFD;
                n = k;
                break;
            }
            cp = cp << 6 | (c & 0x3F);
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Blocks whose characters allow a line break beside them without a space.
bool IsCjk(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}
// No line starts with these...
bool NoBreakBefore(uint32_t c) {
    static const char32_t kClosing[] = U"，。、；：？！）》」』】〉”’…·,.;:?!)]}%";
    // The array includes its terminating zero; testing k keeps that from matching a U+0000 in the
    // text.
    for (char32_t k : kClosing)
        if (k && c == static_cast<uint32_t>(k)) return true;
    return false;
}
// ...and none ends with these.
bool NoBreakAfter(uint32_t c) {
    static const char32_t kOpening[] = U"（《「『【〈“‘([{$";
    for (char32_t k : kOpening)
        if (k && c == static_cast<uint32_t>(k)) return true;
    return false;
}

// One glyph after shaping, in pixels. glyph is the font's glyph index, no longer a code point.
struct Shaped {
    uint32_t glyph;
    uint32_t cluster;  // code point index in the paragraph
    float advance, offsetX, offsetY;
};

// The range is half-open. width leaves out the trailing spaces of a wrapped line, but a
// paragraph's last line keeps them.
struct Line {
    size_t begin, end;  // in the paragraph's shaped glyphs
    float width;
    int paragraphStart;  // code point index of the paragraph in the text
    size_t paragraph;
};

struct Layout {
    std::shared_ptr<FontFace> face;
    std::vector<std::vector<Shaped>> paragraphs;
    std::vector<int> paragraphStarts;
    std::vector<Line> lines;
    size_t characters = 0;  // code points of the whole text
    float scale = 1;
};

// Shapes every paragraph and breaks them into lines no wider than `maxWidth` (pixels) when given.
Layout Build(const Font& font, const std::string& text, const TextSettings& s, float maxWidth) {
    Layout L;
    L.scale = s.scale > 0 ? s.scale : 1;
    // The face is made at the pixel size, so 14 units at scale 1.5 use a 21-pixel face; metrics
    // read from it are pixels too.
    L.face = FontFace::For(font, static_cast<int>(std::lround(static_cast<float>(s.fontSize) * L.scale)));
    const std::vector<uint32_t> cps = Decode(text);
    L.characters = cps.size();
    auto* hbFont = static_cast<hb_font_t*>(L.face->ShapingFont());
    // One shaping buffer per thread, reused (layout runs every frame for changing texts).
    static thread_local hb_buffer_t* buffer = hb_buffer_create();
    size_t start = 0;
    // The <= gives empty text one empty paragraph, and "a\n" a second one after the break. So
    // there is at least one line, which the callers' lines.size() - 1 relies on.
    while (start <= cps.size()) {
        size_t end = start;
        while (end < cps.size() && cps[end] != '\n') ++end;
        std::vector<Shaped> glyphs;
        if (end > start) {
            hb_buffer_clear_contents(buffer);
            // Passing the paragraph as its own array makes the clusters count from its start.
            hb_buffer_add_utf32(buffer, cps.data() + start, static_cast<int>(end - start), 0, static_cast<int>(end - start));
            // Sets direction, script and language from the text; hb_shape needs a direction.
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(hbFont, buffer, nullptr, 0);
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
            glyphs.reserve(n);
            // Positions come in 1/64 pixel: an advance of 640 is 10 pixels.
            for (unsigned i = 0; i < n; ++i)
                glyphs.push_back({info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance) / 64.0f,
                                  static_cast<float>(pos[i].x_offset) / 64.0f, static_cast<float>(pos[i].y_offset) / 64.0f});
        }
        const size_t p = L.paragraphs.size();
        // Break opportunities: after a space, and around CJK characters.
        size_t lineBegin = 0, lastBreak = SIZE_MAX;
        // width runs from lineBegin up to, but not including, glyph g; widthAtBreak is its value
        // at lastBreak.
        float width = 0, widthAtBreak = 0;
        auto cpAt = [&](size_t g) { return cps[start + glyphs[g].cluster]; };
        for (size_t g = 0; g < glyphs.size(); ++g) {
            const uint32_t c = cpAt(g);
            if (g > lineBegin && maxWidth > 0) {
                const uint32_t prev = cpAt(g - 1);
                // The break falls before g. Excluding a space as c keeps a run of spaces at the
                // end of the line it follows.
                const bool opportunity = (prev == ' ' || IsCjk(c) || IsCjk(prev)) && !NoBreakBefore(c) && !NoBreakAfter(prev) && c != ' ';
                if (opportunity) {
                    lastBreak = g;
                    widthAtBreak = width;
                }
                // Spaces may hang over the edge without causing a break. The small tolerance keeps
                // rounding in the summed advances from wrapping a line that just fits.
                if (c != ' ' && width + glyphs[g].advance > maxWidth + 0.01f) {
                    // Without an opportunity on this line the word itself is cut before g. With
                    // 10-pixel glyphs and a limit of 50, "aaa bbb" overflows at the second b,
                    // breaks before the first one and records 40 - 10 = 30 for "aaa".
                    const size_t at = lastBreak != SIZE_MAX && lastBreak > lineBegin ? lastBreak : g;
                    float w = at == lastBreak ? widthAtBreak : width;
                    for (size_t k = at; k > lineBegin && cpAt(k - 1) == ' '; --k) w -= glyphs[k - 1].advance;  // trailing spaces
                    L.lines.push_back({lineBegin, at, w, static_cast<int>(start), p});
                    lineBegin = at;
                    width = 0;
                    // Glyphs between the break and g have already been passed, so their advances
                    // are counted again for the new line.
                    for (size_t k = at; k < g; ++k) width += glyphs[k].advance;
                    lastBreak = SIZE_MAX;
                }
            }
            width += glyphs[g].advance;
        }
        // The rest of the paragraph; an empty paragraph gives a line with begin == end.
        L.lines.push_back({lineBegin, glyphs.size(), width, static_cast<int>(start), p});
        L.paragraphs.push_back(std::move(glyphs));
        L.paragraphStarts.push_back(static_cast<int>(start));
        if (end >= cps.size()) break;
        start = end + 1;
    }
    return L;
}

}  // namespace

TextLayoutResult TextLayout::Generate(const Font& font, const std::string& text, const TextSettings& s,
                                      std::shared_ptr<FontFace>* faceOut) {
    TextLayoutResult result;
    const float scale = s.scale > 0 ? s.scale : 1;
    // A width of 0 turns wrapping off in Build.
    Layout L = Build(font, text, s, s.wrap ? s.rect.width * scale : 0);
    FontFace& face = *L.face;
    const float lineAdvance = face.LineHeight() * s.lineSpacing;
    // With ascender 12, descender -4 and an advance of 20, three lines take 16 + 40 = 56 pixels.
    const float textHeight = face.Ascender() - face.Descender() + lineAdvance * static_cast<float>(L.lines.size() - 1);
    // The anchors are numbered row by row: MiddleRight is 5, so column 2 and row 1.
    const int column = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
    const float rectW = s.rect.width * scale, rectH = s.rect.height * scale;
    // The first baseline, from the rectangle's top (pixels, y down).
    float top = row == 0 ? 0 : row == 1 ? (rectH - textHeight) / 2 : rectH - textHeight;
    float baseline = top + face.Ascender();
    // Rasterise first: a glyph that grows the atlas moves the uv of the glyphs before it.
    for (const auto& paragraph : L.paragraphs)
        for (const Shaped& sg : paragraph) face.Glyph(sg.glyph);
    // Marks a stop not yet placed; caretAt writes only over this value, so the first position
    // found for a character stays.
    constexpr float kUnset = -1e30f;
    result.carets.assign(L.characters + 1, CaretStop{kUnset, 0});
    int lineIndex = 0;
    for (size_t li = 0; li < L.lines.size(); ++li) {
        const Line& line = L.lines[li];
        // A line wider than the rectangle gets a negative x when centred or right-aligned and
        // sticks out: 130 in 100 starts at -15 when centred.
        float x = column == 0 ? 0 : column == 1 ? (rectW - line.width) / 2 : rectW - line.width;
        x = std::round(x);  // whole pixels keep glyphs sharp
        // Only this copy is rounded; baseline keeps its fraction, so rounding errors do not add up
        // over the lines.
        const float by = std::round(baseline);
        result.lines.push_back({s.rect.y + (rectH - (by - face.Descender())) / scale, s.rect.y + (rectH - (by - face.Ascender())) / scale, 0});
        const auto& glyphs = L.paragraphs[line.paragraph];
        const auto caretAt = [&](size_t character, float px) {
            CaretStop& c = result.carets[std::min(character, L.characters)];
            if (c.x == kUnset) c = {s.rect.x + px / scale, lineIndex};
        };
        // An empty paragraph has no glyph to place its caret, so it is placed here.
        if (line.begin == line.end) caretAt(static_cast<size_t>(line.paragraphStart), x);
        for (size_t g = line.begin; g < line.end; ++g) {
            const Shaped& sg = glyphs[g];
            caretAt(static_cast<size_t>(line.paragraphStart) + sg.cluster, x);
            const GlyphInfo& gi = face.Glyph(sg.glyph);
            // Glyphs without pixels, such as spaces, get no quad but still have a caret stop and
            // move the pen.
            if (gi.width > 0) {
                const float left = std::round(x + sg.offsetX) + static_cast<float>(gi.bearingX);
                const float glyphTop = by - sg.offsetY - static_cast<float>(gi.bearingY);
                // To the rectangle's space: y up from its bottom-left, in layout units.
                GlyphQuad q;
                q.position = Rect(s.rect.x + left / scale, s.rect.y + (rectH - glyphTop - static_cast<float>(gi.height)) / scale,
                                  static_cast<float>(gi.width) / scale, static_cast<float>(gi.height) / scale);
                q.u0 = gi.u0, q.v0 = gi.v0, q.u1 = gi.u1, q.v1 = gi.v1;
                q.character = line.paragraphStart + static_cast<int>(sg.cluster);
                q.line = lineIndex;
                result.glyphs.push_back(q);
            }
            x += sg.advance;
        }
        // x has passed the trailing spaces here, which line.width may leave out.
        result.lines.back().right = s.rect.x + x / scale;
        // The last line of a paragraph ends with a stop of its own (before its line break);
        // a wrapped line's end is the next line's start.
        if (li + 1 == L.lines.size() || L.lines[li + 1].paragraph != line.paragraph) {
            const size_t p = line.paragraph;
            // The index is that of the line break itself: in "ab\ncd" the paragraphs start at 0
            // and 3, so the first ends at stop 2 and the last at 5.
            caretAt(p + 1 < L.paragraphStarts.size() ? static_cast<size_t>(L.paragraphStarts[p + 1]) - 1 : L.characters, x);
        }
        result.width = std::max(result.width, line.width / scale);
        baseline += lineAdvance;
        ++lineIndex;
    }
    // Characters inside a cluster (a ligature) share its stop.
    for (size_t i = 0; i < result.carets.size(); ++i)
        if (result.carets[i].x == kUnset) result.carets[i] = i > 0 ? result.carets[i - 1] : CaretStop{s.rect.x, 0};
    face.ApplyAtlas();
    result.lineCount = static_cast<int>(L.lines.size());
    result.height = textHeight / scale;
    if (faceOut) *faceOut = L.face;
    return result;
}

// Lines run from top to bottom, so the first whose bottom is not above the point is taken. A point
// above the text falls on the first line, one below it on the last. Of two equally near stops the
// lower index wins.
int TextLayoutResult::CaretAt(Vector2 point) const {
    if (carets.empty() || lines.empty()) return 0;
    int line = static_cast<int>(lines.size()) - 1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (point.y >= lines[i].bottom) {
            line = static_cast<int>(i);
            break;
        }
    int best = -1;
    for (size_t i = 0; i < carets.size(); ++i)
        if (carets[i].line == line && (best < 0 || std::abs(carets[i].x - point.x) < std::abs(carets[static_cast<size_t>(best)].x - point.x)))
            best = static_cast<int>(i);
    return std::max(best, 0);
}

// With no wrapping each paragraph is one line, so its trailing spaces count towards the width. The
// rectangle is not used.
float TextLayout::PreferredWidth(const Font& font, const std::string& text, const TextSettings& s, std::shared_ptr<FontFace>* faceOut) {
    const Layout L = Build(font, text, s, 0);
    float w = 0;
    for (const Line& line : L.lines) w = std::max(w, line.width);
    if (faceOut) *faceOut = L.face;
    return w / L.scale;
}

// Must keep the same wrap width and height formula as Generate, or measured and drawn heights
// differ; it places and rasterises no glyphs.
float TextLayout::PreferredHeight(const Font& font, const std::string& text, const TextSettings& s, std::shared_ptr<FontFace>* faceOut) {
    const float scale = s.scale > 0 ? s.scale : 1;
    const Layout L = Build(font, text, s, s.wrap ? s.rect.width * scale : 0);
    const FontFace& face = *L.face;
    if (faceOut) *faceOut = L.face;
    return (face.Ascender() - face.Descender() + face.LineHeight() * s.lineSpacing * static_cast<float>(L.lines.size() - 1)) / scale;
}

}  // namespace Engine
