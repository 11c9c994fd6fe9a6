/*
 * Shares faces by font and pixel size, and rasterises a glyph into the face's atlas when it is
 * first asked for. For looks a face up in a weak cache or builds it from font bytes that all sizes
 * share. Glyph packs the bitmap onto shelves in the atlas, calling Grow while there is no room,
 * and remembers its place. New pixels wait for ApplyAtlas, so it belongs after the last Glyph call
 * of a draw. Growth also rewrites the stored uv and raises the generation, which tells holders of
 * copied uv that theirs are stale.
 */
#include "engine/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/core/errors.h"

namespace Engine {
namespace {

FT_Library Library() {
    // If the start throws, the static stays unset and the next call tries again.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l)) throw IOError("cannot start FreeType");
        return l;
    }();
    return library;
}

std::map<std::pair<uint32_t, int>, std::weak_ptr<FontFace>>& Faces() {
    // Never deleted, so it stays usable while other statics are destroyed; the weak entries let a
    // face die with its last user.
    static auto* faces = new std::map<std::pair<uint32_t, int>, std::weak_ptr<FontFace>>();
    return *faces;
}

// One copy of a font's bytes for all its sizes, alive while a face uses it (the asset may go first).
std::shared_ptr<const std::vector<uint8_t>> BytesOf(const Font& font) {
    static auto* cache = new std::map<uint32_t, std::weak_ptr<const std::vector<uint8_t>>>();
    auto& slot = (*cache)[font.GetInstanceID()];
    if (auto bytes = slot.lock()) return bytes;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(font.Bytes());
    slot = bytes;
    return bytes;
}

constexpr int kFirstAtlasSize = 256;
constexpr int kMaxAtlasSize = 4096;

}  // namespace

std::shared_ptr<FontFace> FontFace::For(const Font& font, int pixelSize) {
    // Clamped before the key is made, so sizes 600 and 512 share one face.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto& faces = Faces();
    const auto key = std::make_pair(font.GetInstanceID(), pixelSize);
    if (auto it = faces.find(key); it != faces.end())
        if (auto face = it->second.lock()) return face;
    std::shared_ptr<FontFace> face(new FontFace(font, pixelSize));
    faces[key] = face;
    return face;
}

FontFace::FontFace(const Font& font, int pixelSize) : m_bytes(BytesOf(font)), m_size(pixelSize) {
    FT_Face face = nullptr;
    const auto& bytes = *m_bytes;
    if (bytes.empty() || FT_New_Memory_Face(Library(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face))
        throw FormatError("font " + font.GetName() + ": not a font FreeType can read");
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    m_face = face;
    m_hbFont = hb_ft_font_create_referenced(face);
    // Hinting is off here as it is in Glyph, so shaped advances fit the outlines that are drawn.
    hb_ft_font_set_load_flags(static_cast<hb_font_t*>(m_hbFont), FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
    // FreeType gives these metrics in 1/64 pixel: 1216 becomes 19.
    m_ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    m_descender = static_cast<float>(face->size->metrics.descender) / 64.0f;
    m_lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    m_atlas = std::make_shared<Texture2D>(font.GetName() + " " + std::to_string(pixelSize),
                                          kFirstAtlasSize, kFirstAtlasSize, std::vector<uint8_t>(kFirstAtlasSize * kFirstAtlasSize * 4, 0));
    // White glyphs: the alpha is the coverage, so vertex colours tint them.
    auto& px = m_atlas->MutablePixels();
    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
}

FontFace::~FontFace() {
    hb_font_destroy(static_cast<hb_font_t*>(m_hbFont));  // releases its reference to the face
    // The face must go before m_bytes does, since FreeType reads that memory for as long as the
    // face is open; members are released only after this body.
    FT_Done_Face(static_cast<FT_Face>(m_face));
}

void FontFace::Grow() {
    const int size = m_atlas->Width() * 2;
    if (size > kMaxAtlasSize) throw InvalidOperationError("the glyph atlas of " + m_atlas->GetName() + " is full");
    const int old = m_atlas->Width();
    m_atlas->Resize(size, size);
    auto& px = m_atlas->MutablePixels();
    for (int y = 0; y < size; ++y)
        for (int x = (y < old ? old : 0); x < size; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
        }
    // Same pixels, bigger texture: the uv of the glyphs so far shrink by half.
    const float h = static_cast<float>(size);
    for (auto& [index, g] : m_glyphs) {
        g.u0 /= 2, g.u1 /= 2;
        // v counts from the bottom while the old pixels keep their distance from the top, so that
        // distance is what halves: row 64 of 256 has v 0.75 and gets 0.875 in 512.
        g.v0 = 1.0f - (1.0f - g.v0) / 2, g.v1 = 1.0f - (1.0f - g.v1) / 2;
    }
    (void)h;
    m_dirty = true;
    ++m_generation;
}

// A glyph that fails to load or has no pixels, such as a space, is cached too, with its uv left at
// zero, so it is not tried again. The returned reference stays valid as the map gains entries, but
// a later Grow changes the uv in it.
const GlyphInfo& FontFace::Glyph(uint32_t glyphIndex) {
    if (auto it = m_glyphs.find(glyphIndex); it != m_glyphs.end()) return it->second;
    auto face = static_cast<FT_Face>(m_face);
    GlyphInfo g;
    if (!FT_Load_Glyph(face, glyphIndex, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.bearingX = face->glyph->bitmap_left;
        g.bearingY = face->glyph->bitmap_top;
        if (g.width > 0 && g.height > 0) {
            // Shelf packing with a pixel of space around each glyph (no bleeding under filtering).
            while (true) {
                const int size = m_atlas->Width();
                // A full row starts a new shelf: at size 256, x 250 and width 10 need 261, so x
                // returns to 1 and y moves below the tallest glyph of the old shelf.
                if (m_shelfX + g.width + 1 > size) {
                    m_shelfY += m_shelfHeight + 1;
                    m_shelfX = 1;
                    m_shelfHeight = 0;
                }
                if (m_shelfY + g.height + 1 <= size && g.width + 2 <= size) break;
                Grow();
            }
            const int size = m_atlas->Width();
            auto& px = m_atlas->MutablePixels();
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x)
                    px[(static_cast<size_t>(m_shelfY + y) * size + m_shelfX + x) * 4 + 3] = bm.buffer[y * bm.pitch + x];
            const float s = static_cast<float>(size);
            g.u0 = static_cast<float>(m_shelfX) / s;
            g.u1 = static_cast<float>(m_shelfX + g.width) / s;
            g.v0 = 1.0f - static_cast<float>(m_shelfY + g.height) / s;  // bottom edge
            g.v1 = 1.0f - static_cast<float>(m_shelfY) / s;             // top edge
            m_shelfX += g.width + 1;
            m_shelfHeight = std::max(m_shelfHeight, g.height);
            m_dirty = true;
        }
    }
    return m_glyphs.emplace(glyphIndex, g).first->second;
}

void FontFace::ApplyAtlas() {
    if (!m_dirty) return;
    m_atlas->Apply();
    m_dirty = false;
}

}  // namespace Engine
