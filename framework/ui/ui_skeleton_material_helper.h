#pragma once
// Gives every skeletal-animation UI graphic below it one material (a UI material with the
// features of UIMaterialHelper, say): when enabled, and again whenever the graphics below change.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/skeleton_graphic.h"

namespace Game::UISystem {

class UISkeletonMaterialHelper : public Engine::Behaviour {
    VELMORA_TYPE(UISkeletonMaterialHelper, Engine::Behaviour)
public:
    Engine::Ref<Engine::Material> useMaterial;
    // Keeps the material alive while it is in use.
    void SetUseMaterial(std::shared_ptr<Engine::Material> material);
    void Apply();

    void OnEnable() override { Apply(); }
    void LateUpdate() override;

private:
    std::vector<uint32_t> m_applied;  // the graphics it gave the material to, by instance id
    std::shared_ptr<Engine::Material> m_held;
};

}  // namespace Game::UISystem
