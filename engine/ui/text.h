#pragma once
// A UI text: laid out in its rectangle by the engine's text layout (HarfBuzz shaping, line
// breaking, alignment, line spacing), drawn from the font's glyph atlas at the canvas's scale.
// Its mesh is one quad per visible glyph: 4 vertices (top-left, top-right, bottom-right,
// bottom-left), so the vertex stream has 6 per glyph in the order top-left, top-right,
// bottom-right, bottom-right, bottom-left, top-left.
#include <memory>
#include <string>

#include "engine/text/text_layout.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace Engine {

class FontFace;

enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };

class Text : public Graphic, public ILayoutElement {
    VELMORA_TYPE(Text, Graphic)
public:
    // The font texts use when they have none (a font asset registered by the game at start-up).
    static void SetDefaultFont(std::shared_ptr<Font> font);
    static const std::shared_ptr<Font>& DefaultFont();

    const std::string& GetText() const { return text; }
    void SetText(const std::string& value);
    Font* GetFont() const;
    void SetFont(std::shared_ptr<Font> value);
    void SetFontSize(int size);

    // Its layout sizes: the width without wrapping, the height at the rectangle's width. Each is
    // measured again only when what it depends on changed (text, font, size, spacing, wrapping,
    // the canvas's scale; the height also the width).
    float MinWidth() const override { return 0; }
    float PreferredWidth() const override;
    float MinHeight() const override { return 0; }
    float PreferredHeight() const override;
    // The settings the layout uses at the given rectangle.
    TextSettings GenerationSettings(Rect rect) const;

    Texture2D* MainTexture() const override;

    std::string text;
    Ref<Font> font;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool MeshIsStale() const override;

private:
    // What a preferred size was measured from, and the result.
    struct MeasuredSize {
        std::string text;
        uint32_t font = 0;
        int fontSize = 0;
        float lineSpacing = 0, scale = 0, width = 0;
        bool wrap = false, valid = false;
        float value = 0;
    };
    float Measure(MeasuredSize& cache, bool height) const;
    float CanvasScale() const;
    mutable MeasuredSize m_preferredWidth, m_preferredHeight;
    std::shared_ptr<Font> m_held;
    mutable std::shared_ptr<FontFace> m_face;
    float m_builtScale = 0;
    uint32_t m_builtGeneration = 0;
};

}  // namespace Engine
