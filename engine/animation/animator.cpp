/*
 * Plays a controller's states and writes the sampled curves and sprite frames into component
 * fields. Setting a controller resets playback and resolves the bindings of its clips into indexes
 * of shared targets. After that, Advance moves the clocks, may start a transition, gathers
 * weighted samples per target and applies them. A frame service advances the animators that are
 * enabled. Parameters of the four types share one float array, indexed like the controller's
 * parameter list, and transitions test that array.
 */
#include "engine/animation/animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/bundle/asset.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Animator, "Engine.Animator") {
    type.Field("speed", &Animator::speed)
        .Field("controller", &Animator::controller)
        .Property(
            "sprites", ValueKind::List,
            [](const Animator& a) {
                ValueList out;
                for (const auto& s : a.sprites) out.emplace_back(Ref<Object>(s.Get()));
                return out;
            },
            [](Animator& a, const Value& v) {
                // Built apart and moved in at the end, so a wrong element throws while the old
                // list is still whole. A null value gives an empty list.
                std::vector<Ref<Sprite>> list;
                if (v.Kind() != ValueKind::Null)
                    for (const Value& e : v.As<ValueList>()) {
                        // An element that holds no object becomes an empty entry, so the ones
                        // after it keep their positions; an object that is not a sprite is
                        // refused.
                        Object* o = e.Is<Ref<Object>>() ? e.As<Ref<Object>>().Get() : nullptr;
                        auto* sprite = dynamic_cast<Sprite*>(o);
                        if (o && !sprite) throw FormatError("Animator.sprites holds sprites only");
                        list.emplace_back(sprite);
                    }
                a.sprites = std::move(list);
            });
}

namespace {

// The three local kinds go through Transform's own setters, the other two through a registered
// field. TargetOf uses -1 beside these for a binding that cannot be animated.
enum TargetKind { kField = 0, kLocalPosition, kLocalEuler, kLocalScale, kSprite };

// A function-local static exists from its first use, whatever the order in which other static
// objects are built. The pointers own nothing, so an animator has to leave the list before it goes
// away.
std::vector<Animator*>& Live() {
    static std::vector<Animator*> live;
    return live;
}

// After the routines, with the tweens and timers: what the updates set shows this frame.
[[maybe_unused]] const bool kHooked = (Runtime::AddService(FramePhase::AfterRoutines,
                                                           [] {
                                                               auto& live = Live();
                                                               // An index with the size read anew on each pass
                                                               // stays usable if the list grows during Advance,
                                                               // where an iterator could be left dangling.
                                                               for (std::size_t i = 0; i < live.size(); ++i)
                                                                   live[i]->Advance(Time::DeltaTime() * live[i]->speed);
                                                           }),
                                       Runtime::AddResetHook([] { Live().clear(); }), true);

float GetChannel(const Vector3& v, int c) { return c == 0 ? v.x : (c == 1 ? v.y : v.z); }
// The conditional yields a reference to the chosen axis. The mapping must match GetChannel, as
// Apply compares through one and writes through the other.
void SetChannel(Vector3& v, int c, float f) { (c == 0 ? v.x : (c == 1 ? v.y : v.z)) = f; }

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

}  // namespace

// Ready as soon as a template's clone wakes; a controller asset set later loads at Start.
void Animator::Awake() { LoadControllerAsset(); }
void Animator::Start() { LoadControllerAsset(); }

// A controller that is already there is kept, so Start does not rewind what Awake loaded. After a
// failed load there is none, and Start tries again.
void Animator::LoadControllerAsset() {
    if (m_controller) return;
    if (TextAsset* text = controller.Get()) LoadController(text->Text(), text->GetName());
}

// Leaving the list only stops the clocks: state, times and parameters are kept, so an animator
// enabled again goes on where it stopped.
void Animator::OnEnable() { Live().push_back(this); }
void Animator::OnDisable() { std::erase(Live(), this); }

// Errors from parsing and from binding are logged and become false. The animator is then left
// without a controller, not with the previous one.
bool Animator::LoadController(std::string_view json, const std::string& assetName) {
    try {
        SetController(AnimatorController::Parse(json, assetName));
        return true;
    } catch (const std::exception& e) {
        Debug::LogError(fmt::format("Animator on \"{}\": {}", GetSceneObject() ? GetSceneObject()->GetName() : "", e.what()));
        SetController(nullptr);
        return false;
    }
}

// The state, parameter and target indexes belong to one controller, so they are thrown away before
// the new one is read. A null controller stops there, and Advance then returns at once.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    m_controller = std::move(controller);
    m_floats.clear();
    m_state = m_next = -1;
    m_time = m_nextTime = m_transitionTime = m_transitionDuration = 0;
    m_targets.clear();
    m_curveTargets.clear();
    m_spriteTargets.clear();
    m_spriteFrames.clear();
    m_keepAlive.clear();
    if (!m_controller) return;
    // One value per parameter, in the controller's order, since ParameterIndex and the conditions
    // use the same index. An Int default of 3 is stored as 3.0, a true Bool as 1, and a trigger
    // starts unset at 0.
    for (const AnimatorParameter& p : m_controller->Parameters())
        m_floats.push_back(p.type == AnimatorParameterType::Float ? p.defaultFloat
                           : p.type == AnimatorParameterType::Int ? static_cast<float>(p.defaultInt)
                           : p.type == AnimatorParameterType::Bool ? (p.defaultBool ? 1.0f : 0.0f)
                                                                    : 0.0f);
    // Only chooses the state; the fields get their first values from the next Advance.
    m_state = m_controller->DefaultState();
    Bind();
}

// Searches the animator's own sprites first. After that an instance lookup replaces the default
// one: if it finds nothing, the default is not asked.
Sprite* Animator::FindSprite(const std::string& name) {
    for (const auto& s : sprites)
        if (s && s->GetName() == name) return s.Get();
    std::shared_ptr<Sprite> found = m_spriteLookup ? m_spriteLookup(name) : (DefaultSpriteLookup ? DefaultSpriteLookup(name) : nullptr);
    if (!found) return nullptr;
    // Holds shared ownership of a looked-up sprite until the next SetController, for as long as
    // the frame tables refer to it.
    m_keepAlive.push_back(found);
    return found.get();
}

// Targets are found once, when the controller is set: a missing object, component or field
// animates nothing (logged once).
int Animator::TargetOf(const CurveBinding& b) {
    // An empty path means the animator's own object; other paths are searched from its transform.
    Transform* at = b.path.empty() ? GetTransform() : GetTransform()->Find(b.path);
    Target target;
    target.channel = b.channel;
    Component* component = nullptr;
    if (at) {
        if (b.component == "Transform") {
            component = at;
            target.kind = b.field == "localPosition" ? kLocalPosition
                          : b.field == "localEulerAngles" ? kLocalEuler
                          : b.field == "localScale"       ? kLocalScale
                                                          : -1;
        } else if (const TypeInfo* type = TypeRegistry::Find(b.component)) {
            component = at->GetSceneObject()->GetComponent(*type);
            // Looked up on the component that was found, whose type may be more derived than the
            // one the binding names.
            if (component) target.field = component->GetType().FindField(b.field);
            // A field called "sprite" is switched frame by frame only if it holds an object;
            // otherwise it is treated as a plain value.
            target.kind = b.field == "sprite" && target.field && target.field->kind == ValueKind::Object ? kSprite : kField;
            if (!target.field) target.kind = -1;
        }
    }
    if (!component || target.kind < 0) {
        Debug::LogWarning(fmt::format("Animator on \"{}\" ({}): nothing to animate at \"{}\" {}.{}", GetSceneObject()->GetName(),
                                      m_controller->Name(), b.path, b.component, b.field));
        return -1;
    }
    target.component = component;
    // Clips that drive the same channel of the same field share one target. This is what lets two
    // states blend: their samples add up in one slot, where separate targets would overwrite each
    // other.
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const Target& t = m_targets[i];
        if (t.component.Get() == component && t.field == target.field && t.kind == target.kind && t.channel == target.channel)
            return static_cast<int>(i);
    }
    m_targets.push_back(target);
    return static_cast<int>(m_targets.size()) - 1;
}

// Builds tables that run parallel to the controller's clips: m_curveTargets[clip][curve] is a
// target index, m_spriteFrames[clip][track][key] a sprite. Failed bindings are stored as -1 and
// missing sprites as empty entries, because leaving them out would shift the ones after them.
void Animator::Bind() {
    for (const AnimationClip& clip : m_controller->Clips()) {
        auto& curves = m_curveTargets.emplace_back();
        for (const auto& c : clip.curves) curves.push_back(TargetOf(c.binding));
        auto& tracks = m_spriteTargets.emplace_back();
        auto& frames = m_spriteFrames.emplace_back();
        for (const auto& s : clip.sprites) {
            tracks.push_back(TargetOf(s.binding));
            auto& keys = frames.emplace_back();
            for (const auto& [time, name] : s.keys) {
                keys.push_back(FindSprite(name));
                if (!keys.back())
                    Debug::LogWarning(fmt::format("Animator on \"{}\" ({}): no sprite \"{}\"", GetSceneObject()->GetName(),
                                                  m_controller->Name(), name));
            }
        }
    }
    // Sized only now, when the number of targets is final; Sample indexes both by target.
    m_channels.assign(m_targets.size(), {});
    m_spriteSlots.assign(m_targets.size(), {});
}

// Gives the slot in m_floats, or -1 after a warning that names the calling method. Types are not
// converted: SetFloat on an Int parameter is refused, though both are stored as floats.
int Animator::ParameterIndex(std::string_view name, AnimatorParameterType type, const char* caller) const {
    if (!m_controller) {
        Debug::LogWarning(fmt::format("Animator.{}(\"{}\"): the animator has no controller", caller, name));
        return -1;
    }
    const int i = m_controller->FindParameter(name);
    if (i < 0) {
        Debug::LogWarning(fmt::format("Animator.{}: no parameter \"{}\" in \"{}\"", caller, name, m_controller->Name()));
        return -1;
    }
    const auto actual = m_controller->Parameters()[static_cast<std::size_t>(i)].type;
    if (actual != type) {
        Debug::LogWarning(fmt::format("Animator.{}: parameter \"{}\" is a {}, not a {}", caller, name, TypeName(actual), TypeName(type)));
        return -1;
    }
    return i;
}

// Setters only store the value; transitions see it in the next Advance.
void Animator::SetBool(std::string_view name, bool value) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Bool, "SetBool"); i >= 0) m_floats[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
    const int i = ParameterIndex(name, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && m_floats[static_cast<std::size_t>(i)] != 0;
}
// Goes through a float, which holds whole numbers exactly up to 16777216 in size.
void Animator::SetInteger(std::string_view name, int value) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Int, "SetInteger"); i >= 0) m_floats[static_cast<std::size_t>(i)] = static_cast<float>(value);
}
int Animator::GetInteger(std::string_view name) const {
    const int i = ParameterIndex(name, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? static_cast<int>(m_floats[static_cast<std::size_t>(i)]) : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Float, "SetFloat"); i >= 0) m_floats[static_cast<std::size_t>(i)] = value;
}
float Animator::GetFloat(std::string_view name) const {
    const int i = ParameterIndex(name, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? m_floats[static_cast<std::size_t>(i)] : 0.0f;
}
// Stays set over any number of frames until a transition that tests it starts, ResetTrigger clears
// it or the controller is replaced.
void Animator::SetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Trigger, "SetTrigger"); i >= 0) m_floats[static_cast<std::size_t>(i)] = 1;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Trigger, "ResetTrigger"); i >= 0) m_floats[static_cast<std::size_t>(i)] = 0;
}

// Jumps at once and drops a running transition, leaving parameters and triggers alone. The start
// is given in state lengths: 0.5 in a clip of 2 seconds sets m_time to 1.
void Animator::Play(std::string_view stateName, float normalizedTime) {
    const int s = m_controller ? m_controller->FindState(stateName) : -1;
    if (s < 0) {
        Debug::LogWarning(fmt::format("Animator.Play: no state \"{}\" in \"{}\"", stateName, m_controller ? m_controller->Name() : ""));
        return;
    }
    m_state = s;
    m_next = -1;
    m_time = normalizedTime * StateLength(s);
}

std::string Animator::CurrentStateName() const {
    return m_controller && m_state >= 0 ? m_controller->States()[static_cast<std::size_t>(m_state)].name : std::string();
}
// Empty outside a transition, as m_next is then -1.
std::string Animator::NextStateName() const {
    return m_controller && m_next >= 0 ? m_controller->States()[static_cast<std::size_t>(m_next)].name : std::string();
}

// A state without a clip counts as one second long, so exit times still work for it: 0.75 is
// reached after 0.75 seconds at speed 1. The caller must have a controller and a valid state
// index.
float Animator::StateLength(int state) const {
    const AnimatorState& s = m_controller->States()[static_cast<std::size_t>(state)];
    return s.clip >= 0 ? m_controller->Clips()[static_cast<std::size_t>(s.clip)].length : 1.0f;
}

// Not wrapped for loops: 5 seconds into a looping clip of 2 seconds gives 2.5.
float Animator::NormalizedTime() const { return m_controller && m_state >= 0 ? m_time / StateLength(m_state) : 0.0f; }

// The exit time and each condition must hold together, and a transition with neither holds at
// once. Time is not wrapped here, so on a looping clip of 2 seconds an exit time of 0.9 still
// holds at 3 seconds (1.5).
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    if (t.hasExitTime && m_time / StateLength(m_state) < t.exitTime) return false;
    for (const AnimatorCondition& c : t.conditions) {
        // Bools and triggers are stored as 0 or 1, so If and IfNot just test for zero.
        const float v = m_floats[static_cast<std::size_t>(c.parameter)];
        bool holds = false;
        switch (c.mode) {
            case ConditionMode::If: holds = v != 0; break;
            case ConditionMode::IfNot: holds = v == 0; break;
            case ConditionMode::Greater: holds = v > c.threshold; break;
            case ConditionMode::Less: holds = v < c.threshold; break;
            case ConditionMode::Equals: holds = v == c.threshold; break;
            case ConditionMode::NotEqual: holds = v != c.threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::StartTransition(const AnimatorTransition& t) {
    // The triggers it used are spent.
    for (const AnimatorCondition& c : t.conditions)
        if (m_controller->Parameters()[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            m_floats[static_cast<std::size_t>(c.parameter)] = 0;
    // An instant change never sets m_next, so the division by m_transitionDuration in Advance is
    // reached only with a positive duration.
    if (t.duration <= 0) {
        m_state = t.to;
        m_time = 0;
        m_next = -1;
        return;
    }
    // m_state stays the old state until the duration has passed, and both clocks run on meanwhile.
    m_next = t.to;
    m_nextTime = 0;
    m_transitionTime = 0;
    m_transitionDuration = t.duration;
}

// The order matters: clocks first, then the end of a running transition, then the start of a new
// one, and sampling last, so the fields show the state chosen in this frame.
void Animator::Advance(float seconds) {
    if (!m_controller || m_state < 0) return;
    const auto& states = m_controller->States();
    // The state's speed scales its own clock but not the transition's. With 0.04 seconds passed in
    // and a state speed of 0.5, m_time gains 0.02 while a transition gains the full 0.04.
    m_time += seconds * states[static_cast<std::size_t>(m_state)].speed;
    if (m_next >= 0) {
        m_nextTime += seconds * states[static_cast<std::size_t>(m_next)].speed;
        m_transitionTime += seconds;
        if (m_transitionTime >= m_transitionDuration) {
            m_state = m_next;
            // The new state keeps the time it gained during the blend, so its clip goes on without
            // a jump.
            m_time = m_nextTime;
            m_next = -1;
        }
    }
    if (m_next < 0) {
        // Pass 0 tries the transitions that may leave any state (a negative `from`), pass 1 those
        // of the current state; within a pass the first that holds wins. While a blend is running,
        // no other transition is considered.
        for (int pass = 0; pass < 2 && m_next < 0; ++pass) {
            bool started = false;
            for (const AnimatorTransition& t : m_controller->Transitions()) {
                // Without the test on `to`, an any-state transition whose condition stays true
                // would restart its own state each frame.
                const bool fromHere = pass == 0 ? (t.from < 0 && t.to != m_state) : t.from == m_state;
                if (fromHere && ConditionsHold(t)) {
                    StartTransition(t);
                    started = true;
                    break;
                }
            }
            // An instant transition leaves m_next at -1, so the loop condition alone would go on
            // to pass 1 from the new state. This limits a frame to one transition.
            if (started) break;
        }
    }
    for (Channel& c : m_channels) c = {};
    // -1 marks a slot nobody wrote. It lies below 0 so that a state entering with weight 0 can
    // still show its sprite when the old state has none for that target.
    for (SpriteSlot& s : m_spriteSlots) s.weight = -1;
    if (m_next >= 0) {
        // 0.1 seconds into a transition of 0.4 gives w = 0.25: the old state counts 0.75, the new
        // one 0.25.
        const float w = std::clamp(m_transitionTime / m_transitionDuration, 0.0f, 1.0f);
        Sample(m_state, m_time, 1 - w);
        Sample(m_next, m_nextTime, w);
    } else {
        Sample(m_state, m_time, 1);
    }
    Apply();
}

// Adds one state's samples to the per-target slots without touching a component; Advance clears
// the slots first and calls Apply afterwards.
void Animator::Sample(int state, float time, float weight) {
    const AnimatorState& s = m_controller->States()[static_cast<std::size_t>(state)];
    if (s.clip < 0) return;
    const auto ci = static_cast<std::size_t>(s.clip);
    const AnimationClip& clip = m_controller->Clips()[ci];
    // A looping clip wraps: 5 seconds in a length of 2 samples at 1. Negative times are raised to
    // 0 first, as fmod would keep their sign. Other clips hold their first or last moment.
    const float t = clip.loop ? std::fmod(std::max(time, 0.0f), clip.length) : std::clamp(time, 0.0f, clip.length);
    for (std::size_t i = 0; i < clip.curves.size(); ++i) {
        const int target = m_curveTargets[ci][i];
        if (target < 0) continue;
        Channel& c = m_channels[static_cast<std::size_t>(target)];
        // The weight is summed beside the value so that Apply can divide by what was really
        // contributed.
        c.value += clip.curves[i].curve.Evaluate(t) * weight;
        c.weight += weight;
    }
    for (std::size_t i = 0; i < clip.sprites.size(); ++i) {
        const int target = m_spriteTargets[ci][i];
        if (target < 0) continue;
        SpriteSlot& slot = m_spriteSlots[static_cast<std::size_t>(target)];
        // Sprites cannot be mixed, so one state wins. At equal weights the old state stays, as it
        // is sampled first.
        if (weight <= slot.weight) continue;  // the heavier state shows its frame
        const auto& keys = clip.sprites[i].keys;
        // Finds the last key at or before t: with keys at 0, 0.5 and 1, t = 0.7 picks the second.
        // Before the first key, that first key is shown.
        std::size_t k = 0;
        while (k + 1 < keys.size() && keys[k + 1].first <= t) ++k;
        slot.sprite = m_spriteFrames[ci][i][k].Get();
        slot.weight = weight;
    }
}

void Animator::Apply() {
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const Target& target = m_targets[i];
        Component* component = target.component.Get();
        // The component can be gone by now, since targets are resolved only when the controller is
        // set.
        if (!component) continue;
        if (target.kind == kSprite) {
            const SpriteSlot& slot = m_spriteSlots[i];
            // A frame whose sprite was not found is written as an empty reference.
            if (slot.weight >= 0) target.field->set(*component, Value(Ref<Object>(slot.sprite)));
            continue;
        }
        const Channel& c = m_channels[i];
        // Also prevents a division by zero: in the first frame of a blend the new state counts 0.
        // A curve of value 8 found only in a state weighted 0.25 sums to 2, and 2 / 0.25 gives 8
        // again, not a mix with the field's present value.
        if (c.weight <= 0) continue;
        // A state without this curve leaves the field where the other one puts it.
        const float v = c.value / c.weight;
        switch (target.kind) {
            case kLocalPosition:
            case kLocalEuler:
            case kLocalScale: {
                // The cast needs no check, as TargetOf gives these kinds only to a Transform.
                auto* t = static_cast<Transform*>(component);
                Vector3 value = target.kind == kLocalPosition ? t->LocalPosition() : target.kind == kLocalScale ? t->LocalScale() : t->LocalEulerAngles();
                // Each target is one axis, so the vector is read, changed in that axis and written
                // back, keeping the other two. An unchanged axis skips the setter.
                if (GetChannel(value, target.channel) == v) break;
                SetChannel(value, target.channel, v);
                if (target.kind == kLocalPosition) t->SetLocalPosition(value);
                else if (target.kind == kLocalScale) t->SetLocalScale(value);
                else t->SetLocalEulerAngles(value);
                break;
            }
            default: {
                // Read first, because the value's present type decides how the number is stored,
                // and a colour or vector must keep its other channels.
                Value value = target.field->get(*component);
                // A plain number has no channel, marked by a negative one. Integer fields are
                // handed a double too.
                if (target.channel < 0 && (value.Is<double>() || value.Is<int64_t>())) value = Value(static_cast<double>(v));
                else if (value.Is<Color>()) {
                    Color col = value.As<Color>();
                    (target.channel == 0 ? col.r : target.channel == 1 ? col.g : target.channel == 2 ? col.b : col.a) = v;
                    value = Value(col);
                } else if (value.Is<Vector3>()) {
                    Vector3 vec = value.As<Vector3>();
                    SetChannel(vec, target.channel, v);
                    value = Value(vec);
                } else if (value.Is<Vector2>()) {
                    Vector2 vec = value.As<Vector2>();
                    (target.channel == 0 ? vec.x : vec.y) = v;
                    value = Value(vec);
                } else {
                    // Goes on to the next target, past the set below, so a field of another type
                    // is left as it is.
                    continue;
                }
                target.field->set(*component, value);
            }
        }
    }
}

}  // namespace Engine
