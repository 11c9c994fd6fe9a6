#pragma once
// An image drawn with its own material on the image-modifier shader ("Velk/UI/ImageModifer"),
// which draws where the stencil equals the material's "_StencilRef".
#include <memory>

#include "engine/core/component.h"
#include "engine/ui/image.h"

namespace Game::UISystem {

enum class StencilRefType : int32_t { notAcceptCull = 0, acceptCull = 1 };

class UIImageModifer : public Engine::Behaviour {
    VELMORA_TYPE(UIImageModifer, Engine::Behaviour)
public:
    static constexpr const char* kShader = "Velk/UI/ImageModifer";

    StencilRefType m_stencilRef = StencilRefType::notAcceptCull;
    std::shared_ptr<Engine::Material> m_tempMat;
    Engine::Ref<Engine::Image> target;  // the image on the same object when unset

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
};

}  // namespace Game::UISystem
