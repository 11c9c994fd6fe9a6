#pragma once
// A font at one pixel size: FreeType rasterises its glyphs into a glyph atlas (one texture per
// font and size, grown as needed), HarfBuzz shapes text with it. Faces are shared: For() gives
// the same face for the same font asset and size while either lives.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/bundle/asset.h"

namespace Engine {

struct GlyphInfo {
    // In the atlas: pixels from the top left; uv with v = 0 at the bottom.
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int width = 0, height = 0;
    int bearingX = 0, bearingY = 0;  // from the pen position to the bitmap's top left, y up
};

class FontFace {
public:
    // Throws FormatError when the font's bytes are not a font FreeType reads.
    static std::shared_ptr<FontFace> For(const Font& font, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int PixelSize() const { return m_size; }
    float Ascender() const { return m_ascender; }
    float Descender() const { return m_descender; }  // negative: below the baseline
    float LineHeight() const { return m_lineHeight; }

    // The glyph's place in the atlas, rasterised on first use.
    const GlyphInfo& Glyph(uint32_t glyphIndex);
    const std::shared_ptr<Texture2D>& Atlas() const { return m_atlas; }
    // HarfBuzz's font (hb_font_t*).
    void* ShapingFont() const { return m_hbFont; }
    void* FreeTypeFace() const { return m_face; }
    // Makes pending atlas changes visible to the next draw.
    void ApplyAtlas();
    // Grows with the atlas: meshes made before a growth hold stale uv.
    uint32_t AtlasGeneration() const { return m_generation; }

private:
    FontFace(const Font& font, int pixelSize);
    void Grow();
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;  // FreeType reads them in place
    int m_size;
    void* m_face = nullptr;
    void* m_hbFont = nullptr;
    float m_ascender = 0, m_descender = 0, m_lineHeight = 0;
    std::shared_ptr<Texture2D> m_atlas;
    std::unordered_map<uint32_t, GlyphInfo> m_glyphs;
    int m_shelfX = 1, m_shelfY = 1, m_shelfHeight = 0;
    bool m_dirty = false;
    uint32_t m_generation = 0;
};

}  // namespace Engine
