/*
 * Turns a sprite into one quad of a draw list: Emit sizes it in local units, maps it to the
 * sprite's rectangle in the texture and moves its corners into world space. The sprite is held
 * twice, by the reference Emit reads and by an owning pointer that SetSprite fills. Without a
 * material of their own, all instances share one default.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/core/transform.h"
#include "engine/render/render_system.h"

namespace Engine {

VELMORA_DEFINE_TYPE(SpriteRenderer, "Engine.SpriteRenderer") {
    type.Field("sprite", &SpriteRenderer::sprite)
        .Field("material", &SpriteRenderer::material)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY);
}

void SpriteRenderer::SetSprite(std::shared_ptr<Sprite> value) {
    // The raw pointer is taken before the move below leaves value empty.
    sprite = value.get();
    m_held = std::move(value);
}

Material* SpriteRenderer::FallbackMaterial() const {
    if (Material* m = material.Get()) return m;
    static const std::shared_ptr<Material> sprites = DefaultMaterial("Sprites/Default");
    return sprites.get();
}

void SpriteRenderer::Emit(DrawList& list, const Camera&) {
    const Sprite* s = sprite.Get();
    if (!s || s->IsUnloaded() || !s->GetTexture()) return;
    Texture2D* texture = s->GetTexture().get();
    Material* m = DrawnMaterial();
    const SpriteRect r = s->Rect();
    const float ppu = s->PixelsPerUnit();
    // The pivot is a fraction of the rectangle: 100 x 50 pixels at 100 per unit with pivot 0.5,
    // 0.5 span -0.5 to 0.5 by -0.25 to 0.25.
    const float x0 = -s->PivotX() * r.width / ppu, y0 = -s->PivotY() * r.height / ppu;
    const float x1 = x0 + r.width / ppu, y1 = y0 + r.height / ppu;
    const float tw = static_cast<float>(std::max(texture->Width(), 1)), th = static_cast<float>(std::max(texture->Height(), 1));
    float u0 = r.x / tw, u1 = (r.x + r.width) / tw, v0 = r.y / th, v1 = (r.y + r.height) / th;
    // Swapping uv mirrors the picture inside an unchanged quad, so the corners stay where the
    // pivot put them.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    const Matrix4x4& world = GetTransform()->LocalToWorldMatrix();
    RenderVertex* v = list.AddQuads(KeyFor(m, texture, list, world.GetPosition()), 1);
    const Color32 c = color.ToColor32();
    v[0] = {world.MultiplyPoint3x4({x0, y1, 0}), c, {u0, v1}, {}, {}, {}};
    v[1] = {world.MultiplyPoint3x4({x1, y1, 0}), c, {u1, v1}, {}, {}, {}};
    v[2] = {world.MultiplyPoint3x4({x1, y0, 0}), c, {u1, v0}, {}, {}, {}};
    v[3] = {world.MultiplyPoint3x4({x0, y0, 0}), c, {u0, v0}, {}, {}, {}};
}

}  // namespace Engine
