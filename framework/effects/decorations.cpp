/*
 * Animates screen objects, mostly by handing the work to the engine: UIBlurFade listens to blur
 * events, ParallaxBackground and ListDownMoveAnimate start tweens, DellDestroy sets a timer, and
 * Rotate alone computes its motion in Update. The callbacks capture a Ref and test it instead of
 * using the component, and listener tokens and the timer id are released in OnDestroy.
 */
#include "framework/effects/decorations.h"

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_blur.h"

namespace Game::UI::Effects {

VELMORA_DEFINE_TYPE(UIBlurFade, "Game.UI.Effects.UIBlurFade") { type.Field("fadeSpeed", &UIBlurFade::fadeSpeed); }
VELMORA_DEFINE_TYPE(ParallaxBackground, "Game.UI.Effects.ParallaxBackground") {
    type.Field("first", &ParallaxBackground::first)
        .Field("second", &ParallaxBackground::second)
        .Field("timeOfDuration", &ParallaxBackground::timeOfDuration);
}
VELMORA_DEFINE_TYPE(ListDownMoveAnimate, "Game.UI.Effects.ListDownMoveAnimate") {
    type.Field("timeOfDuration", &ListDownMoveAnimate::timeOfDuration);
}
VELMORA_DEFINE_TYPE(Rotate, "Game.UI.Effects.Rotate") {}
VELMORA_DEFINE_TYPE(DellDestroy, "Game.UI.Effects.DellDestroy") { type.Field("duration", &DellDestroy::duration); }

// --- UIBlurFade

void UIBlurFade::Awake() {
    m_blur = GetSceneObject()->GetComponent<Engine::UIBlur>();
    m_group = GetSceneObject()->GetComponent<Engine::CanvasGroup>();
    Engine::UIBlur* blur = m_blur.Get();
    if (!blur) return;
    Engine::Ref<Engine::CanvasGroup> group = m_group;
    // Listeners are added in Awake because Start begins the blur, and a later subscription could
    // miss onBlurBegan.
    m_tokens[0] = blur->onBlurBegan.AddListener([group] {
        if (group) group->SetBlocksRaycasts(true);
    });
    m_tokens[1] = blur->onBlurChanged.AddListener([group](float value) {
        if (group) group->SetAlpha(value);
    });
    m_tokens[2] = blur->onBlurEnded.AddListener([group] {
        if (group) group->SetBlocksRaycasts(false);
    });
}

void UIBlurFade::Start() {
    if (Engine::CanvasGroup* group = m_group.Get()) group->SetAlpha(0);
    Engine::UIBlur* blur = m_blur.Get();
    if (!blur) return;
    blur->SetIntensity(0);
    blur->ApplyIntensity();
    blur->BeginBlur(fadeSpeed);
}

void UIBlurFade::OnDestroy() {
    if (Engine::UIBlur* blur = m_blur.Get()) {
        blur->onBlurBegan.RemoveListener(m_tokens[0]);
        blur->onBlurChanged.RemoveListener(m_tokens[1]);
        blur->onBlurEnded.RemoveListener(m_tokens[2]);
    }
}

// --- ParallaxBackground

namespace {

void PlaceX(Engine::RectTransform& panel, float x) {
    Engine::Transform& t = *panel.GetTransform();
    t.SetLocalPosition({x, t.LocalPosition().y, 0});
}

}  // namespace

void ParallaxBackground::Loop(Engine::RectTransform& panel, float width, float duration) {
    Engine::Tweening::LocalMoveX(*panel.GetTransform(), -width, duration)
        .From(width)
        .SetEase(Engine::Ease::Linear)
        .SetLoops(-1, Engine::LoopType::Restart);
}

void ParallaxBackground::Awake() {
    Engine::RectTransform* a = first.Get();
    Engine::RectTransform* b = second.Get();
    if (!a || !b) return;
    const float screenW = static_cast<float>(Engine::Screen::width), screenH = static_cast<float>(Engine::Screen::height);
    // Heights scale from a 1080-high layout: 1080 becomes 1440 on a 1440-high screen. Both widths
    // become the screen's, so the panels share one travel distance.
    for (Engine::RectTransform* panel : {a, b}) panel->SetSize({screenW, panel->Size().y * screenH / 1080.0f});
    const float width = a->Size().x;
    PlaceX(*a, 0);
    PlaceX(*b, width);
    const float duration = timeOfDuration;
    Engine::Ref<Engine::RectTransform> ref(a);
    // The first panel already stands at 0, so it has half the distance to go and gets half the
    // time, which keeps the speeds equal: with width 1920 and duration 10 it covers 1920 in 5 s,
    // while Loop covers 3840 in 10 s, 384 per second in both cases.
    Engine::Tweening::LocalMoveX(*a->GetTransform(), -width, duration * 0.5f)
        .SetEase(Engine::Ease::Linear)
        .OnComplete([ref, width, duration] {
            if (!ref) return;
            PlaceX(*ref.Get(), width);
            Loop(*ref.Get(), width, duration);
        });
    // The second panel enters as the first leaves: its loop starts at once, half a pass behind.
    Loop(*b, width, duration);
}

// --- ListDownMoveAnimate

void ListDownMoveAnimate::Awake() {
    defaultY = GetTransform()->LocalPosition().y;
    m_captured = true;
}

void ListDownMoveAnimate::OnEnable() {
    // Covers an OnEnable that comes before Awake. Later enables keep the captured height, since a
    // new reading could catch the object in mid-drop.
    if (!m_captured) Awake();
    Engine::Transform& t = *GetTransform();
    // A drop still running from the previous enable would fight the new start position. This
    // targets the transform, so its other tweens end too.
    Engine::Tweens::Kill(Engine::TweenFilter::Target(static_cast<Engine::Object*>(&t)));
    const auto* rect = GetSceneObject()->GetComponent<Engine::RectTransform>();
    const float height = rect ? rect->Size().y : 0.0f;
    const Engine::Vector3 p = t.LocalPosition();
    // The start is a local y of its own, not an offset from defaultY: a height of 300 starts at
    // -600, and an object without a RectTransform starts at 0.
    t.SetLocalPosition({p.x, -2 * height, p.z});
    Engine::Tweening::LocalMoveY(t, defaultY, timeOfDuration);
}

// --- Rotate

void Rotate::Start() {
    const Engine::Vector3 e = GetTransform()->LocalEulerAngles();
    x = e.x, y = e.y, z = e.z;
}

void Rotate::Update() {
    // The angles accumulate in the fields and are not read back after Start, so a rotation set
    // elsewhere is overwritten. A 0.02 s frame adds 2 degrees.
    y += 100.0f * Engine::Time::DeltaTime();
    GetTransform()->SetLocalEulerAngles({x, y, z});
}

// --- DellDestroy

void DellDestroy::Start() {
    if (duration == 0) return;
    Engine::Ref<Engine::SceneObject> self(GetSceneObject());
    m_timer = Engine::Timer::Once(duration, [self] {
        if (self) Engine::Object::Destroy(self.Get());
    });
}

void DellDestroy::OnDestroy() {
    // Zero means Start set no timer; otherwise an object destroyed early would leave its timer
    // pending.
    if (m_timer) Engine::Timer::Cancel(m_timer);
}

}  // namespace Game::UI::Effects
