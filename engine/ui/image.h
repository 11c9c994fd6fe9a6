#pragma once
// UI images: a sprite drawn simple (stretched over the rectangle, optionally keeping its aspect),
// sliced (nine parts: the sprite's borders keep their size), tiled (repeated at its own size)
// or filled (a part of it, horizontally, vertically or radially, by fillAmount). RawImage draws
// a texture (a render texture too) with a uv rectangle.
#include <memory>

#include "engine/math/rect.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace Engine {

enum class ImageType : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial360 = 4 };

class Image : public Graphic, public ILayoutElement {
    VELMORA_TYPE(Image, Graphic)
public:
    Sprite* GetSprite() const { return sprite.Get(); }
    void SetSprite(std::shared_ptr<Sprite> value);
    // Drawn instead of the sprite while set (selectables' sprite swap); its owner keeps it alive.
    void SetOverrideSprite(Sprite* value);
    // The override sprite when there is one, else the sprite.
    Sprite* ActiveSprite() const;
    void SetFillAmount(float amount);
    Texture2D* MainTexture() const override;
    // Layout sizes: the sprite's size in canvas units (its pixels over pixelsPerUnitMultiplier);
    // a sliced or tiled image needs at least its borders.
    float MinWidth() const override;
    float PreferredWidth() const override;
    float MinHeight() const override;
    float PreferredHeight() const override;

    Ref<Sprite> sprite;
    Ref<Sprite> overrideSprite;
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;
    bool fillCenter = true;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    float pixelsPerUnitMultiplier = 1.0f;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Sprite> m_held;
};

class RawImage : public Graphic {
    VELMORA_TYPE(RawImage, Graphic)
public:
    void SetTexture(std::shared_ptr<Texture2D> value);
    Texture2D* MainTexture() const override { return m_texture.get(); }

    Rect uvRect{0, 0, 1, 1};

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Texture2D> m_texture;
};

}  // namespace Engine
