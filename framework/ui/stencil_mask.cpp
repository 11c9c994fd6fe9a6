#include "framework/ui/stencil_mask.h"

#include "engine/ui/stencil_material.h"

namespace Game::UISystem {

VELMORA_DEFINE_TYPE(StencilMask, "Game.UISystem.StencilMask") {}
VELMORA_DEFINE_TYPE(StencilCleaner, "Game.UISystem.StencilCleaner") {}

Engine::Material* StencilMask::GetModifiedMaterial(Engine::Material* baseMaterial) {
    // The toolkit's rule (depth, the > 8 error, references and masks), without the pop.
    Engine::Material* m = Mask::GetModifiedMaterial(baseMaterial);
    m_unmaskMaterial.reset();
    return m;
}

namespace {
bool IsCleaning(const Engine::Material& m) {
    const Engine::StencilState& s = m.Stencil();
    return s.enabled && s.reference == 0 && s.passOperation == Engine::StencilOp::Zero && s.comparison == Engine::CompareFunction::Always &&
           m.ColorMask() == 0;
}
}  // namespace

Engine::Material* StencilCleaner::GetModifiedMaterial(Engine::Material* baseMaterial) {
    // A material helper on the object applies the cleaner after its own step; the toolkit's
    // modifier pass may then hand over the cleaned material once more.
    if (baseMaterial && IsCleaning(*baseMaterial)) return baseMaterial;
    m_maskMaterial = Engine::StencilMaterial::Add(baseMaterial, 0, Engine::StencilOp::Zero, Engine::CompareFunction::Always, 0);
    return m_maskMaterial ? m_maskMaterial.get() : baseMaterial;
}

namespace {
int g_liveCleaners = 0;
}

int StencilCleaner::LiveCount() { return g_liveCleaners; }

void StencilCleaner::OnEnable() {
    ++g_liveCleaners;
    Graphic::OnEnable();
}

void StencilCleaner::OnDisable() {
    --g_liveCleaners;
    m_maskMaterial.reset();
    Graphic::OnDisable();
}

}  // namespace Game::UISystem
