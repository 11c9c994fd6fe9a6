#pragma once
// Draws a sprite (a rectangle of a texture, sized by its pixels per unit, placed by its pivot)
// on its object's transform, tinted and optionally flipped.
#include <memory>

#include "engine/bundle/asset.h"
#include "engine/math/color.h"
#include "engine/render/renderer.h"

namespace Engine {

class SpriteRenderer : public Renderer {
    VELMORA_TYPE(SpriteRenderer, Renderer)
public:
    Sprite* GetSprite() const { return sprite.Get(); }
    // Keeps the sprite alive for as long as it is set.
    void SetSprite(std::shared_ptr<Sprite> value);

    Ref<Sprite> sprite;
    Ref<Material> material;  // from a template; SetSharedMaterial overrides
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;

    void Emit(DrawList& list, const Camera& camera) override;
    Material* FallbackMaterial() const override;

private:
    std::shared_ptr<Sprite> m_held;
};

}  // namespace Engine
