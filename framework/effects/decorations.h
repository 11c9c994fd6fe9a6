#pragma once
// Small motion components of the screens: a fade that follows a UI blur, an endlessly scrolling
// two-panel background, a drop-in on enable, a spin, and a timed self-destruction.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timer/timer.h"

namespace Engine {
class CanvasGroup;
class RectTransform;
class UIBlur;
}  // namespace Engine

namespace Game::UI::Effects {

// The canvas group on its object fades in with the blur on the same object and blocks input
// while the blur runs.
class UIBlurFade : public Engine::Behaviour {
    VELMORA_TYPE(UIBlurFade, Engine::Behaviour)
public:
    float fadeSpeed = 1;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Ref<Engine::UIBlur> m_blur;
    Engine::Ref<Engine::CanvasGroup> m_group;
    int m_tokens[3] = {0, 0, 0};
};

// Two panels side by side scroll left forever, each taking timeOfDuration for a full pass, half
// a pass apart, so that together they always cover the screen.
class ParallaxBackground : public Engine::Behaviour {
    VELMORA_TYPE(ParallaxBackground, Engine::Behaviour)
public:
    Engine::Ref<Engine::RectTransform> first;
    Engine::Ref<Engine::RectTransform> second;
    float timeOfDuration = 10;

    void Awake() override;

private:
    static void Loop(Engine::RectTransform& panel, float width, float duration);
};

// Each time it is enabled the object drops in from two heights below back to where it was made.
class ListDownMoveAnimate : public Engine::Behaviour {
    VELMORA_TYPE(ListDownMoveAnimate, Engine::Behaviour)
public:
    float timeOfDuration = 0.25f;

    void Awake() override;
    void OnEnable() override;

private:
    float defaultY = 0;
    bool m_captured = false;
};

// Turns about y at 100 degrees per second.
class Rotate : public Engine::Behaviour {
    VELMORA_TYPE(Rotate, Engine::Behaviour)
public:
    void Start() override;
    void Update() override;

private:
    float x = 0, y = 0, z = 0;
};

// Destroys its own object `duration` seconds after start (never for 0).
class DellDestroy : public Engine::Behaviour {
    VELMORA_TYPE(DellDestroy, Engine::Behaviour)
public:
    float duration = 0;

    void Start() override;
    void OnDestroy() override;

private:
    Engine::Timer::Id m_timer = 0;
};

}  // namespace Game::UI::Effects
