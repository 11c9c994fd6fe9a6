#pragma once
// Non-UI renderers inside masked UI (particles, sprites under a StencilMask) that respect the
// mask: just before its renderer draws, a MaskableEffect swaps the renderer's materials for
// stencil variants that draw only where every mask above has set its bit. MaskableObject puts
// one on every renderer of its subtree.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace Game::UISystem {

class MaskableEffect : public Engine::Behaviour, public Engine::RenderHooks {
    VELMORA_TYPE(MaskableEffect, Engine::Behaviour)
public:
    Engine::Ref<Engine::Renderer> mRenderer;
    std::vector<std::shared_ptr<Engine::Material>> mSharedMats;  // the renderer's own, taken once
    std::vector<std::shared_ptr<Engine::Material>> mMaskMats;
    int mMatCount = 0;
    bool mIsDirty = true;

    // The toolkit's request to recalculate masking (a mask above changed).
    void RecalculateMasking() {
        if (IsActiveAndEnabled()) mIsDirty = true;
    }
    void OnEnable() override { mIsDirty = true; }
    void OnWillRenderObject() override;
    void OnDestroy() override;

private:
    int m_depth = -1;  // the stencil depth the materials were made for
};

class MaskableObject : public Engine::Behaviour {
    VELMORA_TYPE(MaskableObject, Engine::Behaviour)
public:
    void Awake() override;
};

}  // namespace Game::UISystem
