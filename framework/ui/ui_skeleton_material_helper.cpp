/*
 * Applies one material to the skeleton graphics in a subtree and remembers their instance ids, so
 * that the late update can compare and apply again only after a change.
 */
#include "framework/ui/ui_skeleton_material_helper.h"

#include "engine/core/scene_object.h"

namespace Game::UISystem {

VELMORA_DEFINE_TYPE(UISkeletonMaterialHelper, "Game.UISystem.UISkeletonMaterialHelper") {
    type.Field("useMaterial", &UISkeletonMaterialHelper::useMaterial);
}

void UISkeletonMaterialHelper::SetUseMaterial(std::shared_ptr<Engine::Material> material) {
    // The raw pointer is taken before the move, which leaves the parameter empty.
    useMaterial = material.get();
    m_held = std::move(material);
    Apply();
}

void UISkeletonMaterialHelper::Apply() {
    m_applied.clear();
    Engine::Material* m = useMaterial.Get();
    for (Engine::SkeletonGraphic* g : GetSceneObject()->GetComponentsInChildren<Engine::SkeletonGraphic>(true)) {
        // Recorded even without a material; otherwise LateUpdate would see a difference every
        // frame.
        m_applied.push_back(g->GetInstanceID());
        if (m) g->SetMaterial(m);
    }
}

// Children that come or go (a skeleton instantiated below, say) get the material in the frame's
// late update.
void UISkeletonMaterialHelper::LateUpdate() {
    const auto now = GetSceneObject()->GetComponentsInChildren<Engine::SkeletonGraphic>(true);
    bool same = now.size() == m_applied.size();
    // Compared position by position, so a mere reordering also counts as a change.
    for (size_t i = 0; same && i < now.size(); ++i) same = now[i]->GetInstanceID() == m_applied[i];
    if (!same) Apply();
}

}  // namespace Game::UISystem
