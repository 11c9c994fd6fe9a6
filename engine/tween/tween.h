#pragma once
// Tweens: a value driven from a start to an end over a duration, through a setter, advanced once
// per frame after the routines. A tween linked to an engine object dies with it.
#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/tween/ease.h"

namespace Engine {

enum class LoopType { Restart, Yoyo, Incremental };

struct TweenState;

class Tween {
public:
    Tween() = default;

    // Float tween from getter() (read when the tween starts playing) to endValue.
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue, float duration);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue, float duration);
    // Calls fn after delay seconds (a tween with no value).
    static Tween DelayedCall(float delay, std::function<void()> fn);

    Tween& From(float startValue);       // start from this value instead of the getter's
    Tween& From(const Vector3& startValue);
    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever
    Tween& SetUnscaled(bool unscaled = true);                       // ignore the time scale
    Tween& SetLink(Object* target);                                 // kill when target is destroyed
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnKill(std::function<void()> fn);

    // Stops the tween; with complete, jumps to the end value and runs OnComplete first.
    void Kill(bool complete = false);
    void Pause();
    void Play();
    bool IsActive() const;
    bool IsPlaying() const;
    float Elapsed() const;

    // Number of live tweens (tests).
    static int ActiveCount();
    // Kills every tween linked to target.
    static int KillLinked(const Object* target, bool complete = false);

private:
    explicit Tween(std::shared_ptr<TweenState> state) : m_state(std::move(state)) {}
    std::shared_ptr<TweenState> m_state;
};

}  // namespace Engine
