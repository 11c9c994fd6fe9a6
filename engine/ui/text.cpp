/*
 * Measures a string for the layout system and turns it into coloured glyph quads. Both paths pick
 * a font through GetFont, gather their inputs in GenerationSettings and hand m_face to TextLayout,
 * which MainTexture and MeshIsStale then read. Preferred sizes are cached with the inputs they
 * came from, and the mesh remembers the scale and atlas generation it was built with.
 */
#include "engine/ui/text.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/text/font_face.h"
#include "engine/ui/canvas.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Text, "Engine.UI.Text") {
    type.Property("text", ValueKind::String, [](const Text& t) { return t.text; },
                  [](Text& t, const Value& v) { t.SetText(v.As<std::string>()); })
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("horizontalOverflow", &Text::horizontalOverflow);
}

namespace {
std::shared_ptr<Font>& DefaultFontSlot() {
    static std::shared_ptr<Font> font;
    return font;
}
}  // namespace

void Text::SetDefaultFont(std::shared_ptr<Font> font) { DefaultFontSlot() = std::move(font); }
const std::shared_ptr<Font>& Text::DefaultFont() { return DefaultFontSlot(); }

void Text::SetText(const std::string& value) {
    if (value == text) return;
    text = value;
    SetVerticesDirty();
    SetLayoutDirty();
}

Font* Text::GetFont() const {
    // An unloaded font counts as none, so the default takes over; the result is null when that is
    // missing too.
    if (Font* f = font.Get(); f && !f->IsUnloaded()) return f;
    return DefaultFont().get();
}

void Text::SetFont(std::shared_ptr<Font> value) {
    // The raw pointer is taken before the move, which leaves value empty. m_held then shares
    // ownership of the font for as long as it is set here.
    font = value.get();
    m_held = std::move(value);
    SetAllDirty();
}

void Text::SetFontSize(int size) {
    if (size == fontSize) return;
    fontSize = size;
    SetVerticesDirty();
    SetLayoutDirty();
}

float Text::CanvasScale() const {
    const Canvas* c = GetCanvas();
    // The root canvas's factor is used, so a text under a nested canvas follows the root.
    return c ? c->RootCanvas()->scaleFactor : 1.0f;
}

TextSettings Text::GenerationSettings(Rect rect) const {
    TextSettings s;
    s.fontSize = fontSize;
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    s.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    s.rect = rect;
    s.scale = CanvasScale();
    return s;
}

// Serves both sizes, each with its own cache. Without a font it returns 0 and leaves the cache as
// it was.
float Text::Measure(MeasuredSize& cache, bool height) const {
    Font* f = GetFont();
    if (!f) return 0.0f;
    const TextSettings s = GenerationSettings(GetPixelAdjustedRect());
    // The width never wraps: the rectangle and the spacing do not matter to it.
    const float width = height && s.wrap ? s.rect.width : 0;
    const float spacing = height ? s.lineSpacing : 0;
    if (cache.valid && cache.font == f->GetInstanceID() && cache.fontSize == s.fontSize && cache.scale == s.scale &&
        cache.lineSpacing == spacing && cache.wrap == (height && s.wrap) && cache.width == width && cache.text == text)
        return cache.value;
    cache.value = height ? TextLayout::PreferredHeight(*f, text, s, &m_face) : TextLayout::PreferredWidth(*f, text, s, &m_face);
    cache.text = text;
    cache.font = f->GetInstanceID();
    cache.fontSize = s.fontSize;
    cache.scale = s.scale;
    cache.lineSpacing = spacing;
    cache.wrap = height && s.wrap;
    cache.width = width;
    cache.valid = true;
    return cache.value;
}

float Text::PreferredWidth() const { return Measure(m_preferredWidth, false); }
float Text::PreferredHeight() const { return Measure(m_preferredHeight, true); }

// Null until a measurement or a mesh build has set the face.
Texture2D* Text::MainTexture() const { return m_face ? m_face->Atlas().get() : nullptr; }

bool Text::MeshIsStale() const {
    // The quads hold texture coordinates from the atlas as it was when they were built, so a new
    // generation calls for a rebuild, as does a new scale.
    return CanvasScale() != m_builtScale || (m_face && m_face->AtlasGeneration() != m_builtGeneration);
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    // Recorded before the early return; otherwise an empty text would keep a differing scale and
    // be reported stale again and again.
    m_builtScale = CanvasScale();
    Font* f = GetFont();
    if (!f || text.empty()) return;
    TextLayoutResult layout;
    try {
        layout = TextLayout::Generate(*f, text, GenerationSettings(GetPixelAdjustedRect()), &m_face);
    } catch (const std::exception& e) {
        Debug::LogError("Text on \"" + GetSceneObject()->GetName() + "\": " + e.what());
        return;
    }
    // Read after Generate, which sets m_face and may itself change the atlas.
    m_builtGeneration = m_face->AtlasGeneration();
    const Color32 c = color.ToColor32();
    UIVertex* v = vh.AddQuads(layout.glyphs.size());
    for (const GlyphQuad& g : layout.glyphs) {
        const Rect& p = g.position;
        const float x1 = p.x + p.width, y1 = p.y + p.height;
        // Y points up, so the top edge is y + height: a glyph at (10, 20) sized 8 by 12 has its
        // top left at (10, 32) and its bottom right at (18, 20).
        v[0].position = {p.x, y1, 0}, v[0].uv0 = {g.u0, g.v1, 0, 0};
        v[1].position = {x1, y1, 0}, v[1].uv0 = {g.u1, g.v1, 0, 0};
        v[2].position = {x1, p.y, 0}, v[2].uv0 = {g.u1, g.v0, 0, 0};
        v[3].position = {p.x, p.y, 0}, v[3].uv0 = {g.u0, g.v0, 0, 0};
        for (int i = 0; i < 4; ++i) v[i].color = c;
        v += 4;
    }
}

}  // namespace Engine
