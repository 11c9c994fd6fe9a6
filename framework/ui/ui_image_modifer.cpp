/*
 * Gives an image a material of its own while the component is enabled. OnEnable builds and assigns
 * it, Update copies m_stencilRef into it, and OnDisable drops it, so the next enable builds a new
 * one.
 */
#include "framework/ui/ui_image_modifer.h"

#include "engine/core/scene_object.h"
#include "engine/render/shader.h"

namespace Game::UISystem {

VELMORA_DEFINE_TYPE(UIImageModifer, "Game.UISystem.UIImageModifer") {
    type.Field("m_stencilRef", &UIImageModifer::m_stencilRef).Field("target", &UIImageModifer::target);
}

void UIImageModifer::OnEnable() {
    if (!target.Get()) target = GetSceneObject()->GetComponent<Engine::Image>();
    Engine::Image* image = target.Get();
    if (!image) return;
    if (!m_tempMat) {
        m_tempMat = std::make_shared<Engine::Material>(GetSceneObject()->GetName() + "_TempMat", kShader);
        // When the lookup finds no shader, the material is still assigned, carrying only the
        // shader's name.
        if (auto shader = Engine::Shader::Find(kShader)) m_tempMat->SetShaderObject(shader, shader->Queue());
    }
    image->SetMaterial(m_tempMat);
    m_tempMat->SetInt("_StencilRef", static_cast<int>(m_stencilRef));
}

// The reference can change at any time (a script sets the field); unchanged, it costs nothing.
void UIImageModifer::Update() {
    if (m_tempMat) m_tempMat->SetInt("_StencilRef", static_cast<int>(m_stencilRef));
}

void UIImageModifer::OnDisable() {
    // A material that other code has put on the image since OnEnable is left in place.
    if (Engine::Image* image = target.Get(); image && image->GetMaterial() == m_tempMat.get())
        image->SetMaterial(std::shared_ptr<Engine::Material>());
    m_tempMat.reset();
}

}  // namespace Game::UISystem
