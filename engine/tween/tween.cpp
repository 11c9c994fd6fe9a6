// Tween handles, their creation and settings, and the registry that advances the root tweens.
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/tween/detail/registry.h"
#include "engine/tween/detail/sequence_node.h"
#include "engine/tween/detail/value_node.h"

namespace Engine {

using detail::Registry;
using detail::TweenNode;

namespace detail {
namespace {

// Installs the frame steps and the reset hook. The static inside makes this happen once however
// often it is called. RegisterTween calls it as well, so a tween made by another file's static
// initializer, before kHookedAtStart is set, still finds the steps in place.
void Hook() {
    static const bool hooked = [] {
        // Normal and Late tweens each get their own phase. Manual tweens have no service here and
        // advance only through Tweens::ManualUpdate.
        Runtime::AddService(FramePhase::AfterRoutines,
                            [] { WalkTweens(UpdateType::Normal, Time::DeltaTime(), Time::UnscaledDeltaTime(), true); });
        Runtime::AddService(FramePhase::AfterLateUpdate,
                            [] { WalkTweens(UpdateType::Late, Time::DeltaTime(), Time::UnscaledDeltaTime(), true); });
        // A reset drops every tween by setting its flag, without going through DoKill. The speed
        // goes back to 1, while the default ease and auto-kill setting are left as they were.
        Runtime::AddResetHook([] {
            auto& r = Registry::Get();
            for (auto& list : r.lists)
                for (auto& n : list) n->killed = true;
            r.dirty = true;
            // A reset may come from a callback in the middle of a walk. Removing entries then
            // would pull the list from under the loop, so only the dirty mark is left for later.
            if (r.walking == 0) r.Compact();
            r.timeScale = 1;
        });
        return true;
    }();
    (void)hooked;
}

// Registered while the program starts: the frame's tween steps come before any timer (the
// timer service registers when first used).
[[maybe_unused]] const bool kHookedAtStart = (Hook(), true);

}  // namespace

// Built at first use, so it is ready even when a static initializer in another file asks for it.
Registry& Registry::Get() {
    static Registry registry;
    return registry;
}

// Makes a node a root tween. The list shares ownership, so a tween goes on playing after the
// caller drops its handle.
void RegisterTween(const std::shared_ptr<TweenNode>& node) {
    Hook();
    auto& r = Registry::Get();
    node->createdFrame = static_cast<int32_t>(Time::FrameCount());
    // The default is copied now; a later SetDefaultAutoKill does not reach this tween, but
    // SetAutoKill does.
    node->autoKill = r.defaultAutoKill;
    r.lists[static_cast<int>(node->updateType)].push_back(node);
}

// Puts a tween into the list of its present update type. The entry in the old list is not removed
// here; the dirty mark asks for the lists to be tidied.
void UpdateTweenRegistration(const std::shared_ptr<TweenNode>& node) {
    auto& r = Registry::Get();
    r.dirty = true;
    // Nested and killed tweens do not belong among the roots, so they are never added.
    if (node->parent || node->killed) return;
    auto& list = r.lists[static_cast<int>(node->updateType)];
    // A tween switched from Normal to Late and back may still have its old entry in the Normal
    // list. Adding it without looking would list it twice.
    if (std::find(list.begin(), list.end(), node) == list.end()) list.push_back(node);
}

}  // namespace detail

namespace {

// Fills in and registers a value tween. T is the type the getter and setter use and S the type
// that is mixed. A caller may hand in a node of a derived class, as MakeShaped does; otherwise a
// plain one is made.
template <typename T, typename S = T>
Tween MakeValue(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration,
                std::shared_ptr<detail::ValueNode<T, S>> node = nullptr) {
    if (!node) node = detail::NewNode<detail::ValueNode<T, S>>();
    node->setup->getter = std::move(getter);
    node->setter = std::move(setter);
    node->setup->endSetting = static_cast<S>(endValue);
    node->duration = std::max(0.0f, duration);
    // Registration comes last, so the lists only ever receive a node that is fully set up.
    detail::RegisterTween(node);
    return Tween::Wrap(node);
}

// The node of value kind S behind a handle, or null; int tweens mix floats.
template <typename T>
auto* ValueOf(const std::shared_ptr<TweenNode>& node) {
    // The cast also succeeds for classes derived from the value node: a jump, punch or shake is
    // found as a Vector3 tween.
    if constexpr (std::is_same_v<T, int>) return dynamic_cast<detail::ValueNode<int, float>*>(node.get());
    else return dynamic_cast<detail::ValueNode<T>*>(node.get());
}

// Stores the start setting only; nothing is written to the target here. The value must be of the
// tween's own kind, with one exception: a float is accepted by an integer tween. The reverse, an
// int for a float tween, throws.
template <typename T>
void SetFrom(const std::shared_ptr<TweenNode>& node, T value, bool relative) {
    if constexpr (std::is_same_v<T, float>) {
        // A script's number also starts an integer tween.
        if (auto* i = ValueOf<int>(node)) {
            // Kept unrounded, since integer tweens mix floats; ChangeEnd, by contrast, rounds a
            // float to a whole number first.
            i->setup->fromValue = value;
            i->setup->fromSet = true;
            i->setup->fromRelative = relative;
            return;
        }
    }
    auto* v = ValueOf<T>(node);
    if (!v) throw ArgumentError("From: the tween does not animate a value of this kind");
    // The type of start is the mixed type S, so an int is widened to float here.
    v->setup->fromValue = static_cast<decltype(v->start)>(value);
    v->setup->fromSet = true;
    v->setup->fromRelative = relative;
}

// Gives a root tween a new end and, if it has started, plays it again from the beginning. Going
// from 0 to 10 and now at 4, an absolute tween sent to 20 runs from 4 to 20 over the full
// duration; with snap it returns to 0 and runs from 0 to 20.
template <typename T>
bool ChangeEnd(const std::shared_ptr<TweenNode>& node, T value, bool snap) {
    if constexpr (std::is_same_v<T, float>)
        if (ValueOf<int>(node)) return ChangeEnd<int>(node, static_cast<int>(std::lround(value)), snap);
    auto* v = ValueOf<T>(node);
    // Reports false for a wrong kind, where SetFrom throws. Nested tweens are refused as well,
    // since their place in time belongs to the sequence.
    if (!v || v->killed || v->parent) return false;
    v->setup->endSetting = static_cast<decltype(v->start)>(value);
    // Nothing has been read or computed yet, so storing the setting is enough.
    if (!v->started) return true;
    // From the value the target has now (not the From setting again), or back to the start.
    if (!snap && v->setup->getter) v->start = static_cast<decltype(v->start)>(v->setup->getter());
    // Must follow the new start, because the change is worked out from start and end together.
    v->ComputeEnd();
    v->complete = false;
    v->full = 0;
    v->playing = true;
    v->backwards = false;
    // Writes the starting value at once instead of leaving the old one in view until the next
    // frame.
    v->Apply(0, 0, false);
    return true;
}

}  // namespace

// Lets free functions such as MakeValue turn a node into a handle.
Tween Tween::Wrap(std::shared_ptr<detail::TweenNode> node) { return Tween(std::move(node)); }

Tween Tween::To(std::function<float()> g, std::function<void(float)> s, float e, float d) {
    return MakeValue<float>(std::move(g), std::move(s), e, d);
}
Tween Tween::To(std::function<int()> g, std::function<void(int)> s, int e, float d) {
    // The getter and setter deal in whole numbers, but start, end and mix are floats.
    return MakeValue<int, float>(std::move(g), std::move(s), e, d);
}
Tween Tween::To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 e, float d) {
    return MakeValue<Vector2>(std::move(g), std::move(s), e, d);
}
Tween Tween::To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 e, float d) {
    return MakeValue<Vector3>(std::move(g), std::move(s), e, d);
}
Tween Tween::To(std::function<Vector4()> g, std::function<void(Vector4)> s, Vector4 e, float d) {
    return MakeValue<Vector4>(std::move(g), std::move(s), e, d);
}
Tween Tween::To(std::function<Color()> g, std::function<void(Color)> s, Color e, float d) {
    return MakeValue<Color>(std::move(g), std::move(s), e, d);
}
Tween Tween::To(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion e, float d) {
    return MakeValue<Quaternion>(std::move(g), std::move(s), e, d);
}

// Fills the node by hand because a text node keeps its getter and end itself, not in the setup
// block that MakeValue writes. The duration is characters per second if SetSpeedBased is called
// afterwards.
Tween Tween::To(std::function<std::string()> getter, std::function<void(std::string)> setter, std::string endValue,
                float duration, bool richText, ScrambleMode scramble, std::string scrambleChars) {
    auto node = detail::NewNode<detail::TextNode>();
    node->getter = std::move(getter);
    node->setter = std::move(setter);
    node->end = std::move(endValue);
    node->duration = std::max(0.0f, duration);
    node->richText = richText;
    node->scramble = scramble;
    node->scrambleChars = std::move(scrambleChars);
    detail::RegisterTween(node);
    return Tween(node);
}

// A float tween with neither getter nor setter: it animates nothing and serves only for its delay
// and its completion callback.
Tween Tween::DelayedCall(float delay, std::function<void()> fn) {
    auto node = detail::NewNode<detail::ValueNode<float>>();
    node->Extra().delay = std::max(0.0f, delay);
    // Must agree with the delay: with no delay the wait counts as over from the outset. SetDelay
    // keeps the same rule.
    node->delayComplete = node->extras->delay <= 0;
    node->Extra().onComplete = std::move(fn);
    detail::RegisterTween(node);
    return Tween(node);
}

namespace {
// Creates the derived node, lets the caller set its shape fields, then hands it to MakeValue as a
// plain Vector3 node. The setup function runs at once, before registration, so it may capture by
// reference. The value is the destination of a jump, the swing of a punch or the strength of a
// shake.
Tween MakeShaped(detail::ShapedNode::Shape shape, std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                 Vector3 value, float duration, std::function<void(detail::ShapedNode&)> setup) {
    auto node = detail::NewNode<detail::ShapedNode>();
    node->shape = shape;
    setup(*node);
    return MakeValue<Vector3, Vector3>(std::move(getter), std::move(setter), value, duration,
                                       std::static_pointer_cast<detail::ValueNode<Vector3>>(node));
}
}  // namespace

Tween Tween::Jump(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float power, int numJumps,
                  float duration) {
    return MakeShaped(detail::ShapedNode::Shape::Jump, std::move(g), std::move(s), end, duration, [&](auto& n) {
        n.power = power;
        // Zero or negative jump counts become one hop.
        n.count = std::max(1, numJumps);
    });
}

Tween Tween::Punch(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 punch, float duration,
                   int vibrato, float elasticity) {
    return MakeShaped(detail::ShapedNode::Shape::Punch, std::move(g), std::move(s), punch, duration, [&](auto& n) {
        // The vibrato is a rate: ShapedNode::Startup multiplies it by the duration, so 10 over 2
        // seconds gives 20 segments.
        n.count = std::max(1, vibrato);
        // At 0 the value never swings past its start to the other side; at 1 the backward swings
        // decay from the same full size as the forward ones.
        n.elasticity = std::clamp(elasticity, 0.0f, 1.0f);
        // Set explicitly so the default ease does not apply: the keys are evenly spaced and only a
        // linear ease plays them at an even pace. A SetEase after creation still replaces it.
        n.ease = Ease::Linear;
    });
}

Tween Tween::Shake(std::function<Vector3()> g, std::function<void(Vector3)> s, float duration, Vector3 strength,
                   int vibrato, float randomness, bool fadeOut, bool ignoreZ) {
    return MakeShaped(detail::ShapedNode::Shape::Shake, std::move(g), std::move(s), strength, duration, [&](auto& n) {
        n.count = std::max(1, vibrato);
        // A spread of 180 degrees around the opposite direction already covers the full circle, so
        // more would add nothing.
        n.randomness = std::clamp(randomness, 0.0f, 180.0f);
        n.fadeOut = fadeOut;
        n.ignoreZ = ignoreZ;
        n.ease = Ease::Linear;
    });
}

// Opens the setting methods: an empty handle throws here, whereas the control methods further down
// ignore one. It also declares n, which those after it use, so it can stand only once in a scope.
#define VELMORA_TWEEN_NODE                                                     \
    if (!m_node) throw NullReferenceError("the tween is empty");              \
    TweenNode& n = *m_node;

// Also accepted by integer tweens; SetFrom makes that exception for floats alone.
Tween& Tween::From(float v, bool relative) {
    VELMORA_TWEEN_NODE
    (void)n;
    SetFrom(m_node, v, relative);
    return *this;
}
// Fits integer tweens only. For a float tween write 2.0f, not 2, or the call throws.
Tween& Tween::From(int v, bool relative) {
    VELMORA_TWEEN_NODE
    (void)n;
    SetFrom(m_node, v, relative);
    return *this;
}
Tween& Tween::From(Vector2 v, bool relative) {
    VELMORA_TWEEN_NODE
    (void)n;
    SetFrom(m_node, v, relative);
    return *this;
}
Tween& Tween::From(Vector3 v, bool relative) {
    VELMORA_TWEEN_NODE
    (void)n;
    SetFrom(m_node, v, relative);
    return *this;
}
// Colours are a kind of their own: a Vector4 is not accepted by a Color tween even though both
// have four parts.
Tween& Tween::From(Vector4 v, bool relative) {
    VELMORA_TWEEN_NODE
    (void)n;
    SetFrom(m_node, v, relative);
    return *this;
}
Tween& Tween::From(Color v, bool relative) {
    VELMORA_TWEEN_NODE
    (void)n;
    SetFrom(m_node, v, relative);
    return *this;
}
Tween& Tween::From(Quaternion v, bool relative) {
    VELMORA_TWEEN_NODE
    (void)n;
    SetFrom(m_node, v, relative);
    return *this;
}
// Text has no relative form. The setting takes effect in TextNode::Startup, which then does not
// call the getter.
Tween& Tween::From(std::string v) {
    VELMORA_TWEEN_NODE
    auto* text = dynamic_cast<detail::TextNode*>(&n);
    if (!text) throw ArgumentError("From: the tween does not animate a text");
    text->fromValue = std::move(v);
    text->fromSet = true;
    return *this;
}

// The node classes are distinct, so at most one cast succeeds. Texts and sequences match none of
// them and are left as they are, without an error.
Tween& Tween::SetRelative(bool relative) {
    VELMORA_TWEEN_NODE
    if (auto* v = dynamic_cast<detail::ValueNode<float>*>(&n)) v->setup->relative = relative;
    else if (auto* i = dynamic_cast<detail::ValueNode<int, float>*>(&n)) i->setup->relative = relative;
    else if (auto* v2 = dynamic_cast<detail::ValueNode<Vector2>*>(&n)) v2->setup->relative = relative;
    else if (auto* v3 = dynamic_cast<detail::ValueNode<Vector3>*>(&n)) v3->setup->relative = relative;
    else if (auto* v4 = dynamic_cast<detail::ValueNode<Vector4>*>(&n)) v4->setup->relative = relative;
    else if (auto* c = dynamic_cast<detail::ValueNode<Color>*>(&n)) c->setup->relative = relative;
    else if (auto* q = dynamic_cast<detail::ValueNode<Quaternion>*>(&n)) q->setup->relative = relative;
    return *this;
}

// The speed is turned into a duration when the tween starts, so the setting is taken only before
// that, and not for a nested tween. Otherwise the call is silently ignored.
Tween& Tween::SetSpeedBased(bool speedBased) {
    VELMORA_TWEEN_NODE
    if (!n.started && !n.parent) n.speedBased = speedBased;
    return *this;
}

// Goes back to a built-in ease. Before the start, Unset is stored as it is; on a started tween it
// is replaced by the default of this moment, so later changes of the default do not affect it.
Tween& Tween::SetEase(Ease ease) {
    VELMORA_TWEEN_NODE
    if (static_cast<int>(ease) > kLastEase)
        throw ArgumentOutOfRangeError("unknown ease " + std::to_string(static_cast<int>(ease)));
    // Unset means the default, which a running tween takes at once.
    n.ease = ease == Ease::Unset && n.started ? Registry::Get().defaultEase : ease;
    // A custom function may remain in the extras; this flag decides whether it is used.
    n.hasCustomEase = false;
    return *this;
}
Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
    // Comes first because it throws for an empty handle or an unknown ease, before m_node is used
    // below.
    SetEase(ease);
    auto& params = m_node->Extra().easeParams;
    // The one number is stored under both names, so it reaches the ease whichever of the two it
    // reads.
    params.overshoot = overshootOrAmplitude;
    params.amplitude = overshootOrAmplitude;
    params.period = std::max(0.0f, period);
    return *this;
}
Tween& Tween::SetEase(EaseCurve curve) {
    VELMORA_TWEEN_NODE
    if (curve.Empty()) throw ArgumentError("an ease curve needs at least one key");
    // The curve is moved into the closure, so the caller's curve need not live on. The flag is set
    // only after the function is stored.
    n.Extra().customEase = [c = std::move(curve)](float t) { return c.Evaluate(t); };
    n.hasCustomEase = true;
    return *this;
}
// An empty function is refused instead of restoring the old ease; call SetEase with an Ease for
// that.
Tween& Tween::SetEase(std::function<float(float)> curve) {
    VELMORA_TWEEN_NODE
    if (!curve) throw ArgumentNullError("curve");
    n.Extra().customEase = std::move(curve);
    n.hasCustomEase = true;
    return *this;
}
// Each call starts the wait from zero again, and a negative delay counts as none. A nested tween
// keeps its settings, because the sequence decides when it begins.
Tween& Tween::SetDelay(float seconds) {
    VELMORA_TWEEN_NODE
    if (n.parent) return *this;
    auto& x = n.Extra();
    x.delay = std::max(0.0f, seconds);
    x.delayElapsed = 0;
    n.delayComplete = x.delay <= 0;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    VELMORA_TWEEN_NODE
    if (n.parent) return *this;
    // Any negative count means endless and is stored as -1; 0 becomes 1. So -5 gives -1, 0 gives 1
    // and 3 stays 3.
    n.loops = loops < 0 ? -1 : std::max(1, loops);
    n.loopType = type;
    return *this;
}
// Moves the tween to another frame step and picks the clock in one call. Leaving out the argument
// for the clock may reset it, so use SetUnscaled to change the clock alone.
Tween& Tween::SetUpdate(UpdateType type, bool unscaled) {
    VELMORA_TWEEN_NODE
    if (static_cast<int>(type) > 2)
        throw ArgumentOutOfRangeError("unknown update type " + std::to_string(static_cast<int>(type)));
    n.unscaled = unscaled;
    if (n.updateType != type) {
        // The new type must be set first, because the registration picks its list from it.
        n.updateType = type;
        detail::UpdateTweenRegistration(m_node);
    }
    return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
    VELMORA_TWEEN_NODE
    n.unscaled = unscaled;
    return *this;
}
// Affects this tween alone, while Tweens::SetTimeScale holds for all. Negative values become 0;
// direction is a matter for PlayBackwards.
Tween& Tween::SetTimeScale(float scale) {
    VELMORA_TWEEN_NODE
    n.timeScale = std::max(0.0f, scale);
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    VELMORA_TWEEN_NODE
    n.autoKill = autoKill;
    return *this;
}
// Number and text share one slot, so setting either kind replaces the other.
Tween& Tween::SetId(int64_t id) {
    VELMORA_TWEEN_NODE
    n.Extra().id = id;
    return *this;
}
Tween& Tween::SetId(std::string id) {
    VELMORA_TWEEN_NODE
    n.Extra().id = std::move(id);
    return *this;
}
// For engine objects. The address serves the filters, while targetObject and the flag on the node
// mark the target as an object with a lifetime of its own. Whatever an earlier target kept alive
// is released.
Tween& Tween::SetTarget(Object* target) {
    VELMORA_TWEEN_NODE
    auto& x = n.Extra();
    x.target = target;
    x.targetObject = target;
    x.targetHold.reset();
    n.targetIsObject = target != nullptr;
    return *this;
}
// For other addresses: it is used as an identity for filters, and the tween knows nothing of its
// lifetime.
Tween& Tween::SetTarget(const void* target) {
    VELMORA_TWEEN_NODE
    auto& x = n.Extra();
    x.target = target;
    x.targetObject = nullptr;
    x.targetHold.reset();
    n.targetIsObject = false;
    return *this;
}
// For shared data that must live as long as the tween aims at it. The identity may differ from the
// pointer that owns it.
Tween& Tween::SetTarget(std::shared_ptr<const void> keepAlive, const void* identity) {
    SetTarget(identity);
    // Must come after SetTarget, which clears targetHold. That call also creates the extras, so
    // they can be used directly here.
    m_node->extras->targetHold = std::move(keepAlive);
    return *this;
}
// Keeps something alive independently of the target, so a later SetTarget does not release it.
// There is one slot; a second call replaces the first.
Tween& Tween::Hold(std::shared_ptr<const void> owned) {
    VELMORA_TWEEN_NODE
    n.Extra().held = std::move(owned);
    return *this;
}

// Writes a setter for one callback. Each event has one slot, so a second call replaces the first,
// and an empty function clears it.
#define VELMORA_TWEEN_CALLBACK(Name, member) \
    Tween& Tween::Name(std::function<void()> fn) { \
        VELMORA_TWEEN_NODE                   \
        n.Extra().member = std::move(fn);    \
        return *this;                        \
    }
VELMORA_TWEEN_CALLBACK(OnStart, onStart)
Tween& Tween::OnUpdate(std::function<void()> fn) {
    VELMORA_TWEEN_NODE
    n.hasUpdate = static_cast<bool>(fn);
    // Moved only after the flag above was taken from it; the other order would test a function
    // that has already been emptied.
    n.Extra().onUpdate = std::move(fn);
    return *this;
}
VELMORA_TWEEN_CALLBACK(OnStepComplete, onStepComplete)
VELMORA_TWEEN_CALLBACK(OnComplete, onComplete)
VELMORA_TWEEN_CALLBACK(OnKill, onKill)
VELMORA_TWEEN_CALLBACK(OnRewind, onRewind)
#undef VELMORA_TWEEN_CALLBACK
#undef VELMORA_TWEEN_NODE

void Tween::Play() {
    // Like the other control calls below, does nothing on an empty handle.
    if (m_node) m_node->DoPlay();
}
void Tween::Pause() {
    if (m_node) m_node->DoPause();
}
void Tween::TogglePause() {
    // Both branches return a value that is not needed here, hence the cast.
    if (m_node) (void)(m_node->playing ? m_node->DoPause() : m_node->DoPlay());
}
void Tween::PlayForward() {
    if (m_node) m_node->DoPlayForward();
}
void Tween::PlayBackwards() {
    if (m_node) m_node->DoPlayBackwards();
}
void Tween::Restart(bool includeDelay) {
    if (m_node) m_node->DoRestart(includeDelay);
}
void Tween::Rewind(bool includeDelay) {
    if (m_node) m_node->DoRewind(includeDelay);
}
void Tween::Complete() {
    if (m_node) m_node->DoComplete();
}
void Tween::Kill(bool complete) {
    // A nested tween cannot be killed on its own; its sequence has to be killed.
    if (m_node && !m_node->parent) m_node->DoKill(complete);
}
void Tween::Goto(float position, bool andPlay) {
    if (m_node) m_node->DoGoto(position, andPlay);
}

bool Tween::ChangeEndValue(float v, bool snap) { return m_node && ChangeEnd(m_node, v, snap); }
bool Tween::ChangeEndValue(int v, bool snap) { return m_node && ChangeEnd(m_node, v, snap); }
bool Tween::ChangeEndValue(Vector2 v, bool snap) { return m_node && ChangeEnd(m_node, v, snap); }
bool Tween::ChangeEndValue(Vector3 v, bool snap) { return m_node && ChangeEnd(m_node, v, snap); }
bool Tween::ChangeEndValue(Vector4 v, bool snap) { return m_node && ChangeEnd(m_node, v, snap); }
bool Tween::ChangeEndValue(Color v, bool snap) { return m_node && ChangeEnd(m_node, v, snap); }
bool Tween::ChangeEndValue(Quaternion v, bool snap) { return m_node && ChangeEnd(m_node, v, snap); }
// The text counterpart of ChangeEnd, with the same refusals and the same restart. There is no
// change to recompute, since TextNode::Apply reads start and end directly. Without a getter the
// start becomes an empty text, where a value tween would keep its old one.
bool Tween::ChangeEndValue(std::string v, bool snap) {
    auto* text = m_node ? dynamic_cast<detail::TextNode*>(m_node.get()) : nullptr;
    if (!text || text->killed || text->parent) return false;
    text->end = std::move(v);
    if (!text->started) return true;
    if (!snap) text->start = text->getter ? text->getter() : std::string();
    text->complete = false;
    text->full = 0;
    text->playing = true;
    text->backwards = false;
    text->Apply(0, 0, false);
    return true;
}

bool Tween::IsActive() const { return m_node && !m_node->killed; }
// A nested tween never counts as playing, even while its sequence runs.
bool Tween::IsPlaying() const { return IsActive() && !m_node->parent && m_node->playing; }
// Unlike IsPlaying, does not look at the killed flag, so a held handle can still tell that the
// tween was complete.
bool Tween::IsComplete() const { return m_node && m_node->complete; }
bool Tween::IsBackwards() const { return m_node && m_node->backwards; }
bool Tween::IsNested() const { return m_node && m_node->parent; }
float Tween::Elapsed(bool includeLoops) const {
    if (!m_node) return 0;
    if (includeLoops || m_node->duration <= 0) return static_cast<float>(m_node->full);
    const double d = m_node->duration;
    // Takes the finished loops off the total time. With a duration of 2 and three loops, a total
    // of 5 after 2 finished loops gives 1. The last loop is never taken off: at the very end, 6
    // gives 2, a full loop, not 0. Endless tweens have no last loop, hence the large limit.
    const double inLoop = m_node->full - d * std::min(m_node->CompletedLoops(), m_node->loops < 0 ? INT32_MAX : m_node->loops - 1);
    return static_cast<float>(std::clamp(inLoop, 0.0, d));
}
float Tween::Duration(bool includeLoops) const {
    if (!m_node) return 0;
    return static_cast<float>(includeLoops ? m_node->TotalDuration() : m_node->duration);
}
int Tween::CompletedLoops() const { return m_node ? m_node->CompletedLoops() : 0; }
int Tween::Loops() const { return m_node ? m_node->loops : 0; }
float Tween::Delay() const { return m_node ? static_cast<float>(m_node->Delay()) : 0; }

// --- sequences

Sequence Sequence::Create() {
    auto node = detail::NewNode<detail::SequenceNode>();
    // A sequence is a root tween from the moment it is made, so it needs no call to Play. Add its
    // items before it starts.
    detail::RegisterTween(node);
    return Sequence(node);
}

// Gives a sequence handle to the same node, not a copy. An empty handle fails the cast too and
// gets the same error.
Sequence Sequence::Of(const Tween& tween) {
    if (!dynamic_cast<detail::SequenceNode*>(tween.Node().get())) throw ArgumentError("the tween is not a sequence");
    return Sequence(tween.Node());
}

namespace {
// The cast is unchecked: it relies on Create and Of, which put only sequence nodes behind a
// Sequence.
detail::SequenceNode& SequenceOf(const std::shared_ptr<TweenNode>& node) {
    if (!node) throw NullReferenceError("the sequence is empty");
    return static_cast<detail::SequenceNode&>(*node);
}
// Rejects an empty tween here, because an item without a tween stands for a callback.
const std::shared_ptr<TweenNode>& Item(const Tween& tween) {
    if (!tween.Node()) throw ArgumentNullError("tween");
    return tween.Node();
}
}  // namespace

Sequence& Sequence::Append(const Tween& t) {
    auto& s = SequenceOf(m_node);
    // Starts the tween at the present end of the sequence: in one that is 2 seconds long it begins
    // at 2.
    s.Place({Item(t), s.duration, {}, false}, false);
    return *this;
}
Sequence& Sequence::Prepend(const Tween& t) {
    // Placed at 0 with the last argument true, which only the two prepending calls pass.
    SequenceOf(m_node).Place({Item(t), 0, {}, false}, true);
    return *this;
}
Sequence& Sequence::Join(const Tween& t) {
    auto& s = SequenceOf(m_node);
    // Uses the time of the last placed item instead of the end, so the two run side by side.
    s.Place({Item(t), s.lastAt, {}, false}, false);
    return *this;
}
Sequence& Sequence::Insert(float at, const Tween& t) {
    // Times before the beginning are moved to 0. The tween may overlap items that are already
    // there.
    SequenceOf(m_node).Place({Item(t), std::max(0.0f, at), {}, false}, false);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    auto& s = SequenceOf(m_node);
    // Checked here because an interval does not go through Place.
    if (s.started) throw InvalidOperationError("a sequence that has started cannot take more items");
    // An interval is no item, only extra length: 3 seconds plus 0.5 makes the next Append begin at
    // 3.5.
    s.duration += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    auto& s = SequenceOf(m_node);
    if (s.started) throw InvalidOperationError("a sequence that has started cannot take more items");
    const double span = std::max(0.0f, seconds);
    // Opens a gap at the front by moving every item: with a span of 1, items at 0 and 2 go to 1
    // and 3, and the length grows by the same span.
    for (auto& it : s.items) it.at += span;
    s.duration += span;
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    auto& s = SequenceOf(m_node);
    // An item with a function and no tween. It adds a moment, not a stretch of time, so a
    // following Append can begin at that same time.
    s.Place({nullptr, s.duration, std::move(fn), false}, false);
    return *this;
}
Sequence& Sequence::PrependCallback(std::function<void()> fn) {
    SequenceOf(m_node).Place({nullptr, 0, std::move(fn), false}, true);
    return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
    SequenceOf(m_node).Place({nullptr, std::max(0.0f, at), std::move(fn), false}, false);
    return *this;
}

// --- filters and control of many

TweenFilter TweenFilter::All() { return {}; }
// Keeps the address for comparison and never reads through it, so it may belong to something
// already destroyed.
TweenFilter TweenFilter::Target(const void* target) {
    TweenFilter f;
    f.m_kind = Kind::Target;
    f.m_target = target;
    return f;
}
TweenFilter TweenFilter::Id(int64_t id) {
    TweenFilter f;
    f.m_kind = Kind::IntId;
    f.m_intId = id;
    return f;
}
TweenFilter TweenFilter::Id(std::string id) {
    TweenFilter f;
    f.m_kind = Kind::StringId;
    f.m_stringId = std::move(id);
    return f;
}
bool TweenFilter::Matches(const TweenNode& n) const {
    if (m_kind == Kind::All) return true;
    // Extras are made on demand. A tween without them has neither id nor target, so only the All
    // filter can match it.
    if (!n.extras) return false;
    const auto& id = n.extras->id;
    switch (m_kind) {
        case Kind::All: return true;
        // A tween without a target never matches, not even a filter made with a null target.
        case Kind::Target: return n.extras->target && n.extras->target == m_target;
        // The kind of id must agree as well: the number 7 and the text "7" are different ids.
        case Kind::IntId: return std::holds_alternative<int64_t>(id) && std::get<int64_t>(id) == m_intId;
        case Kind::StringId: return std::holds_alternative<std::string>(id) && std::get<std::string>(id) == m_stringId;
    }
    return false;
}

// Returns true for every match whatever DoKill did, while the calls below pass on what their
// method returned.
int Tweens::Kill(const TweenFilter& f, bool complete) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) {
        if (!f.Matches(n)) return false;
        n.DoKill(complete);
        return true;
    });
}
// The filter is tested first, so DoPause never touches a tween that does not match.
int Tweens::Pause(const TweenFilter& f) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && n.DoPause(); });
}
int Tweens::Play(const TweenFilter& f) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && n.DoPlay(); });
}
int Tweens::TogglePause(const TweenFilter& f) {
    // Decided for each tween by itself: in a mixed group the playing ones pause and the paused
    // ones play.
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && (n.playing ? n.DoPause() : n.DoPlay()); });
}
int Tweens::PlayForward(const TweenFilter& f) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && n.DoPlayForward(); });
}
int Tweens::PlayBackwards(const TweenFilter& f) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && n.DoPlayBackwards(); });
}
int Tweens::Restart(const TweenFilter& f, bool includeDelay) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && n.DoRestart(includeDelay); });
}
int Tweens::Rewind(const TweenFilter& f, bool includeDelay) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && n.DoRewind(includeDelay); });
}
int Tweens::Complete(const TweenFilter& f) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && n.DoComplete(); });
}
int Tweens::Goto(const TweenFilter& f, float position, bool andPlay) {
    return Registry::Get().ForEachRoot([&](TweenNode& n) { return f.Matches(n) && n.DoGoto(position, andPlay); });
}
// Killed tweens can stay in the lists until the next tidying, and a listed tween may since have
// joined a sequence, so both are skipped. Stops at the first match. Paused tweens count only with
// alsoPaused.
bool Tweens::IsTweening(const TweenFilter& f, bool alsoPaused) {
    for (auto& list : Registry::Get().lists)
        for (auto& n : list)
            if (!n->killed && !n->parent && f.Matches(*n) && (alsoPaused || n->playing)) return true;
    return false;
}
int Tweens::ActiveCount() {
    int count = 0;
    for (auto& list : Registry::Get().lists)
        for (auto& n : list) count += !n->killed && !n->parent;
    // Adds 1 for each true condition. Paused tweens are included; PlayingCount leaves them out.
    return count;
}
int Tweens::PlayingCount() {
    int count = 0;
    for (auto& list : Registry::Get().lists)
        for (auto& n : list) count += !n->killed && !n->parent && n->playing;
    return count;
}

// The only step for Manual tweens. The caller gives both time steps, because each tween's unscaled
// setting selects between them.
void Tweens::ManualUpdate(float deltaTime, float unscaledDeltaTime) {
    detail::WalkTweens(UpdateType::Manual, deltaTime, unscaledDeltaTime, false);
}

float Tweens::TimeScale() { return Registry::Get().timeScale; }
// Negative values become 0, so the common scale can stop tweens but not reverse them.
void Tweens::SetTimeScale(float scale) { Registry::Get().timeScale = std::max(0.0f, scale); }
Ease Tweens::DefaultEase() { return Registry::Get().defaultEase; }
void Tweens::SetDefaultEase(Ease ease) {
    // Unset itself stands for the default, so accepting it would leave nothing to fall back on.
    if (ease == Ease::Unset || static_cast<int>(ease) > kLastEase)
        throw ArgumentOutOfRangeError("the default ease must be a curve");
    Registry::Get().defaultEase = ease;
}
bool Tweens::DefaultAutoKill() { return Registry::Get().defaultAutoKill; }
// Applies to tweens registered from now on; existing ones keep the value they copied.
void Tweens::SetDefaultAutoKill(bool autoKill) { Registry::Get().defaultAutoKill = autoKill; }

}  // namespace Engine
