#pragma once
// Lays text out in a rectangle: HarfBuzz shapes each paragraph, lines break at spaces and between
// CJK characters (not before closing or after opening punctuation) when wrapping is on, and lines
// are aligned in the rectangle with the line spacing. Measuring and drawing use the same layout,
// so what is measured is what is drawn.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace Engine {

class Font;
class FontFace;

enum class TextAnchor : int32_t {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

struct TextSettings {
    int fontSize = 14;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;            // break lines that are wider than the rectangle
    Rect rect{0, 0, 100, 100};   // the layout rectangle, y up
    float scale = 1.0f;          // pixels per layout unit (a canvas's scale: glyphs stay sharp)
};

struct GlyphQuad {
    Rect position;             // in the rectangle's space, y up
    float u0, v0, u1, v1;      // v0: bottom
    int character;             // index of its first character (UTF-8 code point count)
    int line;                  // from 0 at the top
};

// Where a caret stands before a character (or after the last): editors place carets, selections
// and hits on these, spaces and line ends included.
struct CaretStop {
    float x;   // in the rectangle's space
    int line;  // from 0 at the top
};

struct TextLineExtent {
    float bottom, top;  // in the rectangle's space, y up: descender to ascender
    float right;        // after its last character, trailing spaces included
};

struct TextLayoutResult {
    std::vector<GlyphQuad> glyphs;
    int lineCount = 0;
    float width = 0;   // of the widest line
    float height = 0;  // of all lines
    std::vector<CaretStop> carets;       // one per character boundary: character count + 1
    std::vector<TextLineExtent> lines;   // one per line

    // The caret boundary nearest to a point of the rectangle's space (its line by height, then
    // the nearest stop on it); 0 for an empty layout.
    int CaretAt(Vector2 point) const;
};

class TextLayout {
public:
    // Throws FormatError when the font cannot be read.
    static TextLayoutResult Generate(const Font& font, const std::string& text, const TextSettings& settings,
                                     std::shared_ptr<FontFace>* faceOut = nullptr);
    // The size the text needs without wrapping (width) and with the rectangle's width (height).
    // `faceOut` keeps the sized face alive for the caller (measuring again needs no new face).
    static float PreferredWidth(const Font& font, const std::string& text, const TextSettings& settings,
                                std::shared_ptr<FontFace>* faceOut = nullptr);
    static float PreferredHeight(const Font& font, const std::string& text, const TextSettings& settings,
                                 std::shared_ptr<FontFace>* faceOut = nullptr);
};

}  // namespace Engine
