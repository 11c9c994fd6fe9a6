#pragma once
// A circular wipe over the whole camera image: FadeOut closes a circle of the fade colour from
// the screen's edge (radius 2) down to a radius around an offset centre and keeps the screen
// covered; FadeIn opens it again and stops drawing. One step per frame, over fadeDuration.
#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/image_effect.h"

namespace Engine {
class Material;
class Shader;
}  // namespace Engine

namespace Game::UI::Effects {

class CircleWipe : public Engine::ImageEffect {
    VELMORA_TYPE(CircleWipe, Engine::ImageEffect)
public:
    static constexpr float MaxRadius = 2.0f;
    // The wipe shader's name; it is there whenever this library is linked.
    static constexpr const char* kShaderName = "Velk/CircleWipe";

    void FadeOut(std::function<void()> onComplete) { FadeOut(std::move(onComplete), {0, 0}, 0); }
    void FadeOut(std::function<void()> onComplete, Engine::Vector2 wipeOffset, float wipeRadius);
    void FadeIn(std::function<void()> onComplete);
    void SetFadeColor(Engine::Color c) { fadeColour = c; }
    void SetFadeDuration(float seconds) { fadeDuration = seconds; }
    bool Enabled() const { return _isFading; }
    // Any value stops drawing the effect at once (a running fade still ends and calls back).
    void SetEnabled(bool) { _isFading = false; }

    float Radius() const { return _radius; }
    bool IsFading() const { return _isFading; }
    Engine::Material* MaterialInUse() const { return _material.get(); }

    void Awake() override;
    void OnRenderImage(Engine::RenderTexture& source, Engine::Texture2D* destination) override;

    Engine::Ref<Engine::Shader> shader;  // the scene's; the built-in wipe shader when unset
    float fadeDuration = 1;
    Engine::Color fadeColour{0, 0, 0, 1};

private:
    Engine::Routine Fade(float start, float end, bool endDrawing, std::function<void()> onComplete);

    std::shared_ptr<Engine::Material> _material;
    bool _isFading = false;
    float _radius = MaxRadius;
    Engine::Vector2 _offset;
    Engine::Vector2 _screenRatio{1, 1};
};

// Registers the wipe shader (idempotent); the component does it at creation.
void RegisterCircleWipeShader();

}  // namespace Game::UI::Effects
