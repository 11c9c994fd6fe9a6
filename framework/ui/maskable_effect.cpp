/*
 * Keeps a renderer inside masked UI drawing with stencil materials that match its place in the
 * hierarchy. The work happens lazily in OnWillRenderObject: a changed depth or a set mIsDirty
 * leads to a rebuild, otherwise the call ends early. The renderer's own materials are remembered
 * before the first swap, so each rebuild starts from them and OnDestroy can hand them back.
 */
#include "framework/ui/maskable_effect.h"

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/mask.h"
#include "engine/ui/stencil_material.h"

namespace Game::UISystem {

VELMORA_DEFINE_TYPE(MaskableEffect, "Game.UISystem.MaskableEffect") {}
VELMORA_DEFINE_TYPE(MaskableObject, "Game.UISystem.MaskableObject") {}

void MaskableEffect::OnWillRenderObject() {
    // A new parent or canvas hierarchy shows as a different depth.
    const int depth = Engine::MaskUtilities::GetStencilDepth(*GetTransform());
    // m_depth starts at -1, so the first call counts as a change.
    if (depth != m_depth) mIsDirty = true;
    // Outside play mode the dirty flag stays set, so the rebuild is put off, not lost.
    if (!mIsDirty || !Engine::Application::IsPlaying()) return;
    if (!mRenderer.Get()) {
        mRenderer = GetSceneObject()->GetComponent<Engine::Renderer>();
        if (!mRenderer.Get()) return;
        // Taken before the first swap. Read later, the list would hold the stencil variants, and a
        // rebuild would stack masks on masks.
        mSharedMats = mRenderer->GetSharedMaterials();
        mMatCount = static_cast<int>(mSharedMats.size());
    }
    // One low bit per mask above: depth 2 gives (1 << 2) - 1 = 3, depth 0 gives 0. The cap at 8
    // keeps the result within a byte, at most 255.
    const auto bits = static_cast<uint8_t>((1 << std::min(depth, 8)) - 1);
    std::vector<Engine::Material*> bases;
    for (const auto& m : mSharedMats) bases.push_back(m.get());
    if (bases.empty()) bases.push_back(mRenderer->FallbackMaterial());
    std::vector<std::shared_ptr<Engine::Material>> masked;
    for (Engine::Material* m : bases)
        if (m)
            masked.push_back(Engine::StencilMaterial::Add(m, bits, Engine::StencilOp::Keep, Engine::CompareFunction::Equal,
                                                      Engine::kColorWriteAll, bits, 0));
    mMaskMats = std::move(masked);  // the previous ones go
    mRenderer->SetSharedMaterials(mMaskMats);
    m_depth = depth;
    mIsDirty = false;
}

// A non-empty mMaskMats means a swap took place, and only then is there something to restore.
void MaskableEffect::OnDestroy() {
    // The renderer gets its own materials back.
    if (Engine::Renderer* r = mRenderer.Get(); r && !mMaskMats.empty()) r->SetSharedMaterials(mSharedMats);
    mMaskMats.clear();
}

void MaskableObject::Awake() {
    // Covers the renderers found at this moment; an object that already has a MaskableEffect keeps
    // it and gets no second one.
    for (Engine::Renderer* r : GetSceneObject()->GetComponentsInChildren<Engine::Renderer>(true))
        if (!r->GetSceneObject()->GetComponent<MaskableEffect>()) r->GetSceneObject()->AddComponent<MaskableEffect>();
}

}  // namespace Game::UISystem
