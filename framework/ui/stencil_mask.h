#pragma once
// Masks that leave their stencil bits set, and the graphic that clears them. A StencilMask masks
// like the toolkit's mask (at most 8 nested below a sorting root canvas) but draws no pop after
// its children: its bits stay set for whatever follows, until a StencilCleaner drawn after the
// masked content zeroes the stencil where it covers.
#include <memory>

#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"

namespace Game::UISystem {

class StencilMask : public Engine::Mask {
    VELMORA_TYPE(StencilMask, Engine::Mask)
public:
    StencilMask() { popStencil = false; }
    Engine::Material* GetModifiedMaterial(Engine::Material* baseMaterial) override;
    Engine::Material* UnmaskMaterial() const override { return nullptr; }
    Engine::Material* mMaskMaterial() const { return m_maskMaterial.get(); }
};

class StencilCleaner : public Engine::Graphic, public Engine::IMaterialModifier {
    VELMORA_TYPE(StencilCleaner, Engine::Graphic)
public:
    // Reference 0, operation zero, comparison always, no colour: it clears what it covers. The
    // previous stencil material is released each time.
    Engine::Material* GetModifiedMaterial(Engine::Material* baseMaterial) override;
    Engine::Material* mMaskMaterial() const { return m_maskMaterial.get(); }
    void OnEnable() override;
    void OnDisable() override;
    // Enabled cleaners (material helpers skip the search when there are none).
    static int LiveCount();

private:
    std::shared_ptr<Engine::Material> m_maskMaterial;
};

}  // namespace Game::UISystem
