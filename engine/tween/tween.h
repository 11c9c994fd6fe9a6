#pragma once
// Tweens: values driven through a setter from a start to an end over a duration (or at a speed),
// with an ease, a delay, loops and callbacks; sequences that place tweens, intervals and
// callbacks on one timeline. Everything runs on the main thread at fixed points of the frame
// (docs/frame-order.md): Normal tweens after the routines, Late ones after the late updates,
// Manual ones only through Tweens::ManualUpdate.
//
// Frame-exact rules: a tween made during a frame takes its first step in that frame's tween
// step without advancing (a from-to tween jumps to its start value); from the next frame on it
// advances by the frame's delta; it completes in the frame in which its duration is reached.
// A tween whose target engine object was destroyed is killed quietly (OnKill, no OnComplete).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/tween/ease.h"

namespace Engine {

namespace detail {
struct TweenNode;
}

// How a loop starts again: from the start, backwards from the end, or from the end onwards
// (incremental; sequences loop incremental as restart).
enum class LoopType : uint8_t { Restart = 0, Yoyo = 1, Incremental = 2 };

// Where in the frame a tween advances. Normal and Late use game time (scaled) unless the tween
// is unscaled; Manual tweens advance only through Tweens::ManualUpdate.
enum class UpdateType : uint8_t { Normal = 0, Late = 1, Manual = 2 };

// Characters shown for the part of a text tween that is not revealed yet.
enum class ScrambleMode { None = 0, All = 1, Uppercase = 2, Lowercase = 3, Numerals = 4, Custom = 5 };

class Tween {
public:
    Tween() = default;

    // --- creation: a value through getter and setter, from its value at the start to endValue
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration);
    static Tween To(std::function<int()> getter, std::function<void(int)> setter, int endValue, float duration);
    static Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue, float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue, float duration);
    static Tween To(std::function<Vector4()> getter, std::function<void(Vector4)> setter, Vector4 endValue, float duration);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue, float duration);
    // Rotations take the shortest way (spherical interpolation).
    static Tween To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Quaternion endValue,
                    float duration);
    // Text: reveals endValue character by character over the start text. With richText, tags
    // ("<color=red>") are copied whole and do not count as characters; with a scramble mode the
    // characters not revealed yet are random ones of that set (scrambleChars for Custom).
    static Tween To(std::function<std::string()> getter, std::function<void(std::string)> setter, std::string endValue,
                    float duration, bool richText = true, ScrambleMode scramble = ScrambleMode::None,
                    std::string scrambleChars = {});
    // Calls fn after delay seconds (a tween with no value).
    static Tween DelayedCall(float delay, std::function<void()> fn);
    // A position that moves to endValue while jumping numJumps times to `power` above the line
    // (along y); the ease shapes the time of both.
    static Tween Jump(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue, float power,
                      int numJumps, float duration);
    // A value that swings around its start by `punch`, vibrato times, and settles back at it;
    // elasticity 0..1 is how far it swings past the start on the way back.
    static Tween Punch(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 punch, float duration,
                       int vibrato = 10, float elasticity = 1);
    // A value shaken around its start: vibrato moves per second in random directions (each at
    // most `randomness` degrees off the reverse of the last), at most strength on each axis,
    // fading out when asked; it ends at the start value. ignoreZ keeps z unshaken.
    static Tween Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration,
                       Vector3 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true, bool ignoreZ = true);

    // --- settings (chainable; set them before the tween starts)
    Tween& From(float startValue, bool relative = false);  // start here instead of the current value
    Tween& From(int startValue, bool relative = false);
    Tween& From(Vector2 startValue, bool relative = false);
    Tween& From(Vector3 startValue, bool relative = false);
    Tween& From(Vector4 startValue, bool relative = false);
    Tween& From(Color startValue, bool relative = false);
    Tween& From(Quaternion startValue, bool relative = false);
    Tween& From(std::string startValue);
    Tween& SetRelative(bool relative = true);  // the end value is an offset from the start value
    Tween& SetSpeedBased(bool speedBased = true);  // the duration is a speed: units per second
    Tween& SetEase(Ease ease);
    Tween& SetEase(Ease ease, float overshootOrAmplitude, float period = 0);
    Tween& SetEase(EaseCurve curve);
    Tween& SetEase(std::function<float(float)> curve);  // progress at normalised time
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever
    Tween& SetUpdate(UpdateType type, bool unscaled = false);
    Tween& SetUnscaled(bool unscaled = true);  // ignore the game's time scale
    Tween& SetTimeScale(float scale);          // this tween's own time scale (1)
    Tween& SetAutoKill(bool autoKill = true);  // killed when it completes (the default)
    Tween& SetId(int64_t id);
    Tween& SetId(std::string id);
    // The tween's target: control by target finds it; an engine object that is destroyed kills
    // the tween quietly.
    Tween& SetTarget(Object* target);
    Tween& SetTarget(const void* target);
    Tween& SetTarget(std::shared_ptr<const void> keepAlive, const void* identity);
    Tween& SetLink(Object* target) { return SetTarget(target); }
    // Keeps `owned` alive as long as the tween's callables: it is dropped with them once the
    // tween is killed, so the getter, setter and callbacks may point into it (a facade's state
    // in one block instead of a shared pointer in each callable).
    Tween& Hold(std::shared_ptr<const void> owned);

    // --- callbacks; an exception inside one is logged and the tween goes on
    Tween& OnStart(std::function<void()> fn);         // the first time it starts playing (after the delay)
    Tween& OnUpdate(std::function<void()> fn);        // every step that moves it
    Tween& OnStepComplete(std::function<void()> fn);  // at the end of every loop
    Tween& OnComplete(std::function<void()> fn);      // when the last loop ends
    Tween& OnKill(std::function<void()> fn);
    Tween& OnRewind(std::function<void()> fn);        // when it is rewound or played back to its start

    // --- control; a killed or empty tween ignores all of them, a tween inside a sequence is
    // controlled through the sequence
    void Play();
    void Pause();
    void TogglePause();
    void PlayForward();
    void PlayBackwards();
    void Restart(bool includeDelay = true);
    void Rewind(bool includeDelay = true);
    void Complete();
    // Stops the tween; with complete, jumps to the end value and runs OnComplete first.
    void Kill(bool complete = false);
    // Moves to `position` seconds (loops included, the delay not), applying the value.
    void Goto(float position, bool andPlay = false);
    // Changes the end value and runs again: from the value the target has now, or, with
    // snapStartValue, from the start value it had (snapping back there). Returns false for
    // tweens of another value kind and for sequences.
    bool ChangeEndValue(float endValue, bool snapStartValue = false);
    bool ChangeEndValue(int endValue, bool snapStartValue = false);
    bool ChangeEndValue(Vector2 endValue, bool snapStartValue = false);
    bool ChangeEndValue(Vector3 endValue, bool snapStartValue = false);
    bool ChangeEndValue(Vector4 endValue, bool snapStartValue = false);
    bool ChangeEndValue(Color endValue, bool snapStartValue = false);
    bool ChangeEndValue(Quaternion endValue, bool snapStartValue = false);
    bool ChangeEndValue(std::string endValue, bool snapStartValue = false);

    // --- state
    bool IsActive() const;  // not killed
    bool IsPlaying() const;
    bool IsComplete() const;
    bool IsBackwards() const;
    bool IsNested() const;  // inside a sequence
    float Elapsed(bool includeLoops = true) const;
    float Duration(bool includeLoops = true) const;  // -1 for endless loops with includeLoops
    int CompletedLoops() const;
    int Loops() const;
    float Delay() const;
    bool Empty() const { return !m_node; }
    bool operator==(const Tween& other) const { return m_node == other.m_node; }

    // The library's own extensions (shortcuts, bindings) wrap and reach the node.
    static Tween Wrap(std::shared_ptr<detail::TweenNode> node);
    const std::shared_ptr<detail::TweenNode>& Node() const { return m_node; }

protected:
    explicit Tween(std::shared_ptr<detail::TweenNode> node) : m_node(std::move(node)) {}
    std::shared_ptr<detail::TweenNode> m_node;
};

// One timeline of tweens, intervals and callbacks; itself a tween (loops, ease, delay, control).
// Items are placed before it starts; a placed tween belongs to the sequence.
class Sequence : public Tween {
public:
    Sequence() = default;
    static Sequence Create();
    // The sequence behind a handle; throws ArgumentError when it is a single tween.
    static Sequence Of(const Tween& tween);

    Sequence& Append(const Tween& tween);           // at the end
    Sequence& Prepend(const Tween& tween);          // at the start, moving everything else later
    Sequence& Join(const Tween& tween);             // at the start of the last placed item
    Sequence& Insert(float atPosition, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& PrependCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atPosition, std::function<void()> fn);

private:
    explicit Sequence(std::shared_ptr<detail::TweenNode> node) : Tween(std::move(node)) {}
};

// Which tweens a control operation reaches.
class TweenFilter {
public:
    static TweenFilter All();
    static TweenFilter Target(const void* target);
    static TweenFilter Id(int64_t id);
    static TweenFilter Id(std::string id);
    bool Matches(const detail::TweenNode& node) const;

private:
    enum class Kind { All, Target, IntId, StringId } m_kind = Kind::All;
    const void* m_target = nullptr;
    int64_t m_intId = 0;
    std::string m_stringId;
};

// Control of every running tween (sequences count as one; nested tweens are reached through
// their sequence), the library's settings and the manual update.
class Tweens {
public:
    // Each returns how many tweens it acted on.
    static int Kill(const TweenFilter& filter, bool complete = false);
    static int Pause(const TweenFilter& filter);
    static int Play(const TweenFilter& filter);
    static int TogglePause(const TweenFilter& filter);
    static int PlayForward(const TweenFilter& filter);
    static int PlayBackwards(const TweenFilter& filter);
    static int Restart(const TweenFilter& filter, bool includeDelay = true);
    static int Rewind(const TweenFilter& filter, bool includeDelay = true);
    static int Complete(const TweenFilter& filter);
    static int Goto(const TweenFilter& filter, float position, bool andPlay = false);
    static bool IsTweening(const TweenFilter& filter, bool alsoPaused = false);
    static int ActiveCount();   // live tweens, sequences counting as one
    static int PlayingCount();

    // Advances every Manual tween by these seconds.
    static void ManualUpdate(float deltaTime, float unscaledDeltaTime);

    // Settings for every tween: the time scale on top of the game's and the tween's own, and the
    // defaults new tweens take.
    static float TimeScale();
    static void SetTimeScale(float scale);
    static Ease DefaultEase();
    static void SetDefaultEase(Ease ease);
    static bool DefaultAutoKill();
    static void SetDefaultAutoKill(bool autoKill);
};

}  // namespace Engine
