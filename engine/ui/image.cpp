/*
 * Builds the vertices and uvs of UI images from the element's rectangle and the sprite's place in
 * its texture. The setters store values and raise dirty flags; when the base class next rebuilds,
 * OnPopulateMesh picks the active sprite, fits the rectangle and adds quads or a fan for the
 * chosen type. Layout sizes come from the assigned sprite, while drawing prefers the override.
 * RawImage is the plain case: one quad whose uvs come straight from uvRect.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace Engine {

// Fields registered by pointer bypass the setters, so fillAmount can arrive outside 0 to 1 and is
// clamped again when the mesh is built.
VELMORA_DEFINE_TYPE(Image, "Engine.UI.Image") {
    type.Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillCenter", &Image::fillCenter)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

VELMORA_DEFINE_TYPE(RawImage, "Engine.UI.RawImage") {
    type.Property("uvRect", ValueKind::Vector4, [](const RawImage& r) { return Vector4{r.uvRect.x, r.uvRect.y, r.uvRect.width, r.uvRect.height}; },
                  [](RawImage& r, const Value& v) {
                      const Vector4 u = v.As<Vector4>();
                      r.uvRect = Rect(u.x, u.y, u.z, u.w);
                      r.SetVerticesDirty();
                  });
}

namespace {

struct Corner {
    float x, y, u, v;
};

// Takes the bottom-left and top-right corners and crosses them for the other two; the vertices go
// in as top left, top right, bottom right, bottom left.
void Quad(VertexHelper& vh, Color32 c, Corner bl, Corner tr) {
    const UIVertex q[4] = {UIVertex::Simple({bl.x, tr.y, 0}, c, {bl.u, tr.v}), UIVertex::Simple({tr.x, tr.y, 0}, c, {tr.u, tr.v}),
                           UIVertex::Simple({tr.x, bl.y, 0}, c, {tr.u, bl.v}), UIVertex::Simple({bl.x, bl.y, 0}, c, {bl.u, bl.v})};
    vh.AddUIVertexQuad(q);
}

// Divides the sprite's pixel rectangle by the texture size: a sprite 64 wide at x 128 in a texture
// 256 wide starts at u 0.5 and is 0.25 wide. The texture must not be null; OnPopulateMesh checks
// that first. A size of 0 counts as 1 to avoid dividing by zero.
Rect SpriteUv(const Sprite& s) {
    const auto& t = s.GetTexture();
    const float w = static_cast<float>(std::max(t->Width(), 1)), h = static_cast<float>(std::max(t->Height(), 1));
    const SpriteRect r = s.Rect();
    return Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> value) {
    // The pointer is read before the move empties value. m_held shares ownership, so the sprite
    // lives at least until it is replaced or the image goes away.
    sprite = value.get();
    m_held = std::move(value);
    SetAllDirty();
}

float Image::MinWidth() const {
    const Sprite* s = GetSprite();
    if (!s || (type != ImageType::Sliced && type != ImageType::Tiled)) return 0;
    // The border entries run left, bottom, right, top, so the width takes 0 and 2.
    return (s->Border()[0] + s->Border()[2]) / pixelsPerUnitMultiplier;
}

float Image::MinHeight() const {
    const Sprite* s = GetSprite();
    if (!s || (type != ImageType::Sliced && type != ImageType::Tiled)) return 0;
    return (s->Border()[1] + s->Border()[3]) / pixelsPerUnitMultiplier;
}

float Image::PreferredWidth() const {
    const Sprite* s = GetSprite();
    return s ? s->Rect().width / pixelsPerUnitMultiplier : 0;
}

float Image::PreferredHeight() const {
    const Sprite* s = GetSprite();
    return s ? s->Rect().height / pixelsPerUnitMultiplier : 0;
}

void Image::SetFillAmount(float amount) {
    fillAmount = std::clamp(amount, 0.0f, 1.0f);
    SetVerticesDirty();
}

Sprite* Image::ActiveSprite() const {
    // An unloaded override is passed over. The assigned sprite is returned unchecked, so it may be
    // null or unloaded and the drawing code tests for both.
    if (Sprite* o = overrideSprite.Get(); o && !o->IsUnloaded()) return o;
    return sprite.Get();
}

void Image::SetOverrideSprite(Sprite* value) {
    if (overrideSprite.Get() == value) return;
    overrideSprite = value;
    SetAllDirty();
}

Texture2D* Image::MainTexture() const {
    const Sprite* s = ActiveSprite();
    return s && !s->IsUnloaded() ? s->GetTexture().get() : nullptr;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    const Sprite* s = ActiveSprite();
    if (!s || s->IsUnloaded() || !s->GetTexture()) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    Rect r = GetPixelAdjustedRect();
    const Rect uv = SpriteUv(*s);
    const Color32 c = color.ToColor32();
    const SpriteRect sr = s->Rect();
    // Sliced and tiled images ignore preserveAspect. A 200 by 100 sprite in a 300 by 100 rectangle
    // has aspect 2 against 3, so the width becomes 200 and x moves by 50 to centre it.
    if (preserveAspect && (type == ImageType::Simple || type == ImageType::Filled) && sr.width > 0 && sr.height > 0) {
        const float aspect = sr.width / sr.height;
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r.x += (r.width - w) / 2;
            r.width = w;
        } else {
            const float h = r.width / aspect;
            r.y += (r.height - h) / 2;
            r.height = h;
        }
    }
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
    switch (type) {
        case ImageType::Simple: Quad(vh, c, {x0, y0, u0, v0}, {x1, y1, u1, v1}); break;
        case ImageType::Sliced: {
            // Borders in pixels of the sprite, shown at canvas units (1:1 at the multiplier 1).
            const auto& b = s->Border();
            const float k = 1.0f / std::max(pixelsPerUnitMultiplier, 0.0001f);
            float bl = b[0] * k, bb = b[1] * k, br = b[2] * k, bt = b[3] * k;
            // Too small a rectangle squeezes the borders in proportion.
            if (bl + br > r.width && bl + br > 0) { const float f = r.width / (bl + br); bl *= f, br *= f; }
            // Borders of 20 and 20 in a height of 30 give f = 0.75, so each becomes 15 and the
            // middle row has no height.
            if (bb + bt > r.height && bb + bt > 0) { const float f = r.height / (bb + bt); bb *= f, bt *= f; }
            const float tw = static_cast<float>(s->GetTexture()->Width()), th = static_cast<float>(s->GetTexture()->Height());
            const float xs[4] = {x0, x0 + bl, x1 - br, x1}, ys[4] = {y0, y0 + bb, y1 - bt, y1};
            // The uv cuts stay at the sprite's real border pixels, so squeezed borders show their
            // full picture at a smaller size.
            const float us[4] = {u0, u0 + b[0] / tw, u1 - b[2] / tw, u1}, vs[4] = {v0, v0 + b[1] / th, v1 - b[3] / th, v1};
            for (int yi = 0; yi < 3; ++yi)
                for (int xi = 0; xi < 3; ++xi) {
                    if (xi == 1 && yi == 1 && !fillCenter) continue;
                    if (xs[xi + 1] - xs[xi] <= 0 || ys[yi + 1] - ys[yi] <= 0) continue;
                    Quad(vh, c, {xs[xi], ys[yi], us[xi], vs[yi]}, {xs[xi + 1], ys[yi + 1], us[xi + 1], vs[yi + 1]});
                }
            break;
        }
        case ImageType::Tiled: {
            const float tw = std::max(sr.width / std::max(pixelsPerUnitMultiplier, 0.0001f), 1.0f);
            const float th = std::max(sr.height / std::max(pixelsPerUnitMultiplier, 0.0001f), 1.0f);
            for (float y = y0; y < y1 - 0.001f; y += th)
                for (float x = x0; x < x1 - 0.001f; x += tw) {
                    const float xe = std::min(x + tw, x1), ye = std::min(y + th, y1);
                    // The last tile of a row or column is cut, and its uvs with it: tiles 100 wide
                    // over 250 end with one 50 wide that shows half of the sprite's u range.
                    Quad(vh, c, {x, y, u0, v0}, {xe, ye, u0 + (u1 - u0) * (xe - x) / tw, v0 + (v1 - v0) * (ye - y) / th});
                    if (vh.CurrentVertCount() > 65000) return;  // a tiny tile over a huge rectangle
                }
            break;
        }
        case ImageType::Filled: {
            const float f = std::clamp(fillAmount, 0.0f, 1.0f);
            if (f <= 0) break;
            if (fillMethod == FillMethod::Horizontal) {
                // The uvs are cut by the same fraction as the position, so the picture is
                // uncovered rather than squashed.
                if (fillOrigin == 1) Quad(vh, c, {x1 - (x1 - x0) * f, y0, u1 - (u1 - u0) * f, v0}, {x1, y1, u1, v1});
                else Quad(vh, c, {x0, y0, u0, v0}, {x0 + (x1 - x0) * f, y1, u0 + (u1 - u0) * f, v1});
            } else if (fillMethod == FillMethod::Vertical) {
                if (fillOrigin == 1) Quad(vh, c, {x0, y1 - (y1 - y0) * f, u0, v1 - (v1 - v0) * f}, {x1, y1, u1, v1});
                else Quad(vh, c, {x0, y0, u0, v0}, {x1, y0 + (y1 - y0) * f, u1, v0 + (v1 - v0) * f});
            } else {
                // A fan from the centre, starting at the origin's edge midpoint, swept by the amount.
                const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
                const float startAngle = (270.0f - 90.0f * static_cast<float>(fillOrigin & 3)) * Mathf::Deg2Rad;
                const float sweep = 2.0f * Mathf::PI * f * (fillClockwise ? -1.0f : 1.0f);
                // A full turn takes 64 steps and an amount of 0.25 takes 16.
                const int steps = std::max(1, static_cast<int>(std::ceil(64 * f)));
                auto at = [&](float angle) {
                    // The point where the ray from the centre leaves the rectangle.
                    const float dx = std::cos(angle), dy = std::sin(angle);
                    const float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
                    // The nearer edge decides where the ray leaves. A direction almost parallel to
                    // a pair of edges would divide by nearly 0, so 1e9 takes that pair out of the
                    // min.
                    const float t = std::min(std::abs(dx) > 1e-6f ? hx / std::abs(dx) : 1e9f, std::abs(dy) > 1e-6f ? hy / std::abs(dy) : 1e9f);
                    const float px = cx + dx * t, py = cy + dy * t;
                    return UIVertex::Simple({px, py, 0}, c, {u0 + (u1 - u0) * (px - x0) / (x1 - x0), v0 + (v1 - v0) * (py - y0) / (y1 - y0)});
                };
                // The centre must be vertex 0, since the triangles below name it by that index, so
                // the helper has to be empty here. The rim points follow as 1 to steps + 1.
                vh.AddVert(UIVertex::Simple({cx, cy, 0}, c, {(u0 + u1) / 2, (v0 + v1) / 2}));
                for (int i = 0; i <= steps; ++i) vh.AddVert(at(startAngle + sweep * static_cast<float>(i) / static_cast<float>(steps)));
                for (int i = 0; i < steps; ++i) vh.AddTriangle(0, i + 1, i + 2);
            }
            break;
        }
    }
}

void RawImage::SetTexture(std::shared_ptr<Texture2D> value) {
    // The mesh takes nothing from the texture, so its vertices stay valid when the texture
    // changes.
    m_texture = std::move(value);
    SetMaterialDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    Quad(vh, color.ToColor32(), {r.x, r.y, uvRect.x, uvRect.y}, {r.x + r.width, r.y + r.height, uvRect.x + uvRect.width, uvRect.y + uvRect.height});
}

}  // namespace Engine
