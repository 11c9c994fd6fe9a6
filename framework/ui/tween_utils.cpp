/*
 * Builds tweens for Lua scripts, which pass plain numbers for ease and update type, functions for
 * progress and completion, and values to be handed back to those functions. Most transform, canvas
 * group and colour tweens go through FromTo, which makes the tween over a getter and a setter,
 * sets its start, applies the checked options and attaches the completion last. Engine objects are
 * held through Ref, so a tween that outlives its object does nothing to it. Tweens are tagged with
 * the object they drive, and the marquee and the reward effect rely on that tag to stop earlier
 * tweens on the same object. The end of the file converts points between world, screen and
 * rectangle space.
 */
#include "framework/ui/tween_utils.h"

#include <memory>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/lua/lua_pool.h"
#include "engine/math/html_color.h"
#include "engine/math/mathf.h"
#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "engine/core/application.h"
#include "engine/text/utf8.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/ui_shortcuts.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "engine/ui/text.h"
#include "framework/core/scene_object_pool.h"

namespace Game::UISystem {

using Engine::Color;
using Engine::Quaternion;
using Engine::Ref;
using Engine::Transform;
using Engine::Vector2;
using Engine::Vector3;
namespace Tweening = Engine::Tweening;

namespace {

// kLastEase itself is accepted; the check comes before the cast, so a number outside the enum
// never becomes an Ease.
Engine::Ease EaseOf(int ease) {
    if (ease < 0 || ease > Engine::kLastEase) throw Engine::ArgumentOutOfRangeError("unknown ease " + std::to_string(ease));
    return static_cast<Engine::Ease>(ease);
}

// The ease and update mode every operation applies. A refused number kills the tween just made:
// the script gets the error, not a tween that runs anyway.
Engine::Tween& Apply(Engine::Tween& t, int ease, int updateType) {
    try {
        t.SetEase(EaseOf(ease));
        if (updateType < 0 || updateType > 2)
            throw Engine::ArgumentOutOfRangeError("unknown update type " + std::to_string(updateType));
    } catch (...) {
        t.Kill();
        throw;
    }
    // Reached only when both numbers have passed; a refused one has already left through the
    // rethrow.
    t.SetUpdate(static_cast<Engine::UpdateType>(updateType));
    return t;
}

// A script's OnUpdate: an error is logged and the tween goes on.
template <typename... Args>
void CallUpdate(const char* op, const Engine::LuaFunction& fn, const Args&... args) {
    // Only Lua errors are caught here; an exception of another type still reaches the caller.
    try {
        fn.Invoke<void>(args...);
    } catch (const Engine::LuaError& e) {
        Engine::Debug::LogError(std::string("TweenUtils.") + op + " OnUpdate: " + e.Message() + "\n" + e.Traceback());
    }
}

// Called before the tween is made, so a missing function leaves nothing behind to kill.
void RequireUpdate(const char* op, const Engine::LuaFunction& fn) {
    if (fn.Type() != LUA_TFUNCTION) throw Engine::ArgumentNullError(std::string("TweenUtils.") + op + ": OnUpdate is required");
}

// The completion function, when one was given (errors are logged by the library).
template <typename... Args>
void OnDone(Engine::Tween& t, const Engine::LuaFunction& fn, const Args&... args) {
    // Anything but a function, nil included, means no completion was asked for and is not an
    // error.
    if (fn.Type() != LUA_TFUNCTION) return;
    t.OnComplete([fn, args...] { fn.Invoke<void>(args...); });
}

// The (self, object, param) completion; the object reaches the script as nil once destroyed.
template <typename C>
void OnDoneWith(Engine::Tween& t, const Engine::LuaFunction& fn, const Engine::LuaValue& self, C& object,
                const Engine::LuaValue& param) {
    if (fn.Type() != LUA_TFUNCTION) return;
    // The Ref is resolved when the completion runs, not when it is attached, which is how a
    // destroyed object turns into nil for the script.
    t.OnComplete([fn, self, ref = Ref<C>(&object), param] { fn.Invoke<void>(self, ref.Get(), param); });
}

// Getter and setter of one value of an engine object; both do nothing once it is gone.
template <typename V, typename C, typename Get, typename Set>
Engine::Tween Make(C& c, V to, float duration, Get get, Set set) {
    // The callables capture this Ref by value instead of the reference, because the tween can run
    // on after the caller's object is destroyed.
    Ref<C> ref(&c);
    return Engine::Tween::To(std::function<V()>([ref, get] { return ref ? get(*ref.Get()) : V{}; }),
                             std::function<void(V)>([ref, set](V v) {
                                 if (ref) set(*ref.Get(), v);
                             }),
                             to, duration)
        .SetTarget(static_cast<Engine::Object*>(&c));
}

// A from-to tween with the (self, object, param) completion.
template <typename V, typename C, typename Get, typename Set>
Engine::Tween FromTo(C& c, V from, V to, float duration, const Engine::LuaFunction& onComplete, const Engine::LuaValue& self,
                     const Engine::LuaValue& param, int ease, int updateType, Get get, Set set) {
    // The start is set before the options, and the completion comes last: when Apply throws, the
    // tween is killed before a script function is attached to it.
    Engine::Tween t = Make<V>(c, to, duration, get, set);
    t.From(from);
    Apply(t, ease, updateType);
    OnDoneWith(t, onComplete, self, c, param);
    return t;
}

// The root canvas's transform above an element (its own when there is no canvas).
Transform* CanvasTransformOf(Transform& t) {
    // The walk starts at the element itself and passes over nested canvases, since only a root
    // canvas ends it.
    for (Transform* p = &t; p; p = p->Parent())
        if (auto* canvas = p->GetSceneObject()->GetComponent<Engine::Canvas>(); canvas && canvas->IsRootCanvas())
            return p;
    // Null tells CanvasPosition and SetCanvasPosition to work with world coordinates instead.
    return nullptr;
}

// The position of an element in the local space of its root canvas. The canvas is looked up again
// on each call, so the result stays right when the element is moved to another parent during a
// tween.
Vector3 CanvasPosition(Transform& t) {
    Transform* canvas = CanvasTransformOf(t);
    return canvas ? canvas->InverseTransformPoint(t.Position()) : t.Position();
}
// The inverse of CanvasPosition, with the same fallback to world space; the two must stay a pair,
// or a tween would read one space and write another.
void SetCanvasPosition(Transform& t, Vector3 p) {
    Transform* canvas = CanvasTransformOf(t);
    t.SetPosition(canvas ? canvas->TransformPoint(p) : p);
}

// Length as the toolkit counts characters (UTF-16 units).
int TextLength(std::string_view s) {
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        const auto d = Engine::Utf8::Decode(s, i);
        // Code points from U+10000 up take a surrogate pair in UTF-16 and count as 2, so the
        // letter "a" followed by one emoji such as U+1F600 has length 3.
        n += d.code >= 0x10000 && d.code <= 0x10FFFF ? 2 : 1;
        i += d.length;
    }
    return n;
}

}  // namespace

// --- values

Engine::Tween TweenUtils::TweenFloat(float start, float end, float duration, Fn OnUpdate, Fn OnComplete, Val self, int ease,
                                     int updateType, Val ob1, Val ob2, Val ob3, Val ob4) {
    RequireUpdate("TweenFloat", OnUpdate);
    // What the script handed over, in one pooled block the tween holds as long as its callables.
    struct Script {
        Fn update, complete;
        Val self, ob1, ob2, ob3, ob4;
        float now;  // the value the script last saw: where a changed end value runs on from
    };
    // Read before the block is built, because OnComplete is moved into it and must not be asked
    // afterwards.
    const bool completes = OnComplete.Type() == LUA_TFUNCTION;
    auto owned = Engine::Lua::MakePooled<Script>(Script{std::move(OnUpdate), std::move(OnComplete), std::move(self),
                                                        std::move(ob1), std::move(ob2), std::move(ob3), std::move(ob4), start});
    // The callables below capture only this pointer. It stays valid because the tween takes over
    // the block through Hold, so none of them may be kept beyond the tween.
    Script* c = owned.get();
    Tween t = Tween::To(std::function<float()>([c] { return c->now; }), std::function<void(float)>([c](float v) {
                            // Stored before the script is called, so the value is up to date even
                            // when the script raises an error.
                            c->now = v;
                            CallUpdate("TweenFloat", c->update, c->self, v, c->ob1, c->ob2, c->ob3, c->ob4);
                        }),
                        end, duration);
    // Hold must come before owned goes out of scope; otherwise the block would be released while
    // the callables still point to it.
    t.Hold(std::move(owned)).From(start);
    Apply(t, ease, updateType);
    if (completes) t.OnComplete([c] { c->complete.Invoke<void>(c->self, c->ob1, c->ob2, c->ob3, c->ob4); });
    return t;
}

// The integer counterpart of TweenFloat: getter and setter work on int, so the script receives
// whole numbers. It hands back self alone and takes no extra objects.
Engine::Tween TweenUtils::TweenInt(int start, int end, float duration, Fn OnUpdate, Fn OnComplete, Val self, int ease,
                                   int updateType) {
    RequireUpdate("TweenInt", OnUpdate);
    struct Script {  // as in TweenFloat
        Fn update, complete;
        Val self;
        int now;
    };
    const bool completes = OnComplete.Type() == LUA_TFUNCTION;
    auto owned = Engine::Lua::MakePooled<Script>(Script{std::move(OnUpdate), std::move(OnComplete), std::move(self), start});
    // A plain pointer into the block that the tween holds, under the same lifetime rule as in
    // TweenFloat.
    Script* c = owned.get();
    Tween t = Tween::To(std::function<int()>([c] { return c->now; }), std::function<void(int)>([c](int v) {
                            c->now = v;
                            CallUpdate("TweenInt", c->update, c->self, v);
                        }),
                        end, duration);
    t.Hold(std::move(owned)).From(start);
    Apply(t, ease, updateType);
    if (completes) t.OnComplete([c] { c->complete.Invoke<void>(c->self); });
    return t;
}

// --- transforms

Engine::Tween TweenUtils::TweenTransformPosTo(Transform& trans, Vector3 toPos, float duration, const Fn& LuaOnComplete,
                                              const Val& self, int ease, int updateType) {
    // No start value is taken, unlike in the from-to variants, and the completion receives self
    // alone instead of self, object and param.
    Tween t = Tweening::Move(trans, toPos, duration);
    Apply(t, ease, updateType);
    OnDone(t, LuaOnComplete, self);
    return t;
}

Engine::Tween TweenUtils::TweenTransformRotationFromTo(Transform& trans, Quaternion fromRot, Quaternion toRot, float duration,
                                                       const Fn& LuaOnComplete, const Val& self, const Val& param, int ease,
                                                       int updateType) {
    // The end rotation is converted to Euler angles and back before it is used, while fromRot goes
    // in as given.
    return FromTo<Quaternion>(trans, fromRot, Quaternion::Euler(toRot.EulerAngles()), duration, LuaOnComplete, self, param,
                              ease, updateType, [](Transform& x) { return x.Rotation(); },
                              [](Transform& x, Quaternion q) { x.SetRotation(q); });
}

Engine::Tween TweenUtils::TweenTransformLocalRotationFromTo(Transform& trans, Quaternion fromRot, Quaternion toRot,
                                                            float duration, const Fn& LuaOnComplete, const Val& self,
                                                            const Val& param, int ease, int updateType) {
    // The empty function stands for "no OnUpdate", so the shared implementation writes the
    // rotation to the transform itself.
    return TweenTransformLocalRotationFromToOnUpdate(trans, fromRot, toRot, duration, {}, LuaOnComplete, self, param, ease,
                                                     updateType);
}

// With an OnUpdate function the interpolated rotation goes to the script in place of the
// transform, which then stays as it is unless the script turns it. Without one the local rotation
// is set directly.
Engine::Tween TweenUtils::TweenTransformLocalRotationFromToOnUpdate(Transform& trans, Quaternion fromRot, Quaternion toRot,
                                                                    float duration, const Fn& OnUpdate, const Fn& LuaOnComplete,
                                                                    const Val& self, const Val& param, int ease,
                                                                    int updateType) {
    // Decided once when the tween is made and captured, so the setter does not ask for the
    // function's type on each update.
    const bool scripted = OnUpdate.Type() == LUA_TFUNCTION;
    return FromTo<Quaternion>(
        trans, fromRot, Quaternion::Euler(toRot.EulerAngles()), duration, LuaOnComplete, self, param, ease, updateType,
        [](Transform& x) { return x.LocalRotation(); },
        [scripted, OnUpdate, self](Transform& x, Quaternion q) {
            if (scripted) CallUpdate("TweenTransformLocalRotationFromToOnUpdate", OnUpdate, self, q);
            else x.SetLocalRotation(q);
        });
}

// Tweens the local Euler angles as a plain vector and not as a quaternion, so each axis runs
// through the numbers between its two ends: from 350 to 10 degrees it goes down by 340 instead of
// up by 20. The start is the transform's present angles. As in the quaternion variant, an OnUpdate
// function receives the value instead of the transform.
Engine::Tween TweenUtils::TweenTransformLocalRotaTo(Transform& trans, Vector3 toRot, float duration, const Fn& OnUpdate,
                                                    const Fn& LuaOnComplete, const Val& self, const Val& param, int ease,
                                                    int updateType) {
    const bool scripted = OnUpdate.Type() == LUA_TFUNCTION;
    Tween t = Make<Vector3>(trans, toRot, duration, [](Transform& x) { return x.LocalEulerAngles(); },
                            [scripted, OnUpdate, self](Transform& x, Vector3 v) {
                                if (scripted) CallUpdate("TweenTransformLocalRotaTo", OnUpdate, self, v);
                                else x.SetLocalEulerAngles(v);
                            });
    Apply(t, ease, updateType);
    OnDoneWith(t, LuaOnComplete, self, trans, param);
    return t;
}

// Works in world space; use the local variant when the parent moves during the tween and the
// object should move along with it.
Engine::Tween TweenUtils::TweenTransformPosFromTo(Transform& trans, Vector3 fromPos, Vector3 toPos, float duration,
                                                  const Fn& LuaOnComplete, const Val& self, const Val& param, int ease,
                                                  int updateType) {
    return FromTo<Vector3>(trans, fromPos, toPos, duration, LuaOnComplete, self, param, ease, updateType,
                           [](Transform& x) { return x.Position(); }, [](Transform& x, Vector3 v) { x.SetPosition(v); });
}

// Both ends are relative to the parent, so the path follows the parent when that moves.
Engine::Tween TweenUtils::TweenTransformLocalPosFromTo(Transform& trans, Vector3 fromPos, Vector3 toPos, float duration,
                                                       const Fn& LuaOnComplete, const Val& self, const Val& param, int ease,
                                                       int updateType) {
    return FromTo<Vector3>(trans, fromPos, toPos, duration, LuaOnComplete, self, param, ease, updateType,
                           [](Transform& x) { return x.LocalPosition(); },
                           [](Transform& x, Vector3 v) { x.SetLocalPosition(v); });
}

Engine::Tween TweenUtils::TweenTransformLocalScaleFromTo(Transform& trans, Vector3 fromScale, Vector3 toScale, float duration,
                                                         const Fn& LuaOnComplete, const Val& self, const Val& param, int ease,
                                                         int updateType) {
    // Sets the start scale at once, without waiting for the tween's first update. It happens
    // before the options are checked, so a refused ease still leaves the transform at fromScale.
    trans.SetLocalScale(fromScale);
    return FromTo<Vector3>(trans, fromScale, toScale, duration, LuaOnComplete, self, param, ease, updateType,
                           [](Transform& x) { return x.LocalScale(); }, [](Transform& x, Vector3 v) { x.SetLocalScale(v); });
}

// Both ends are in the local space of the root canvas, whatever the nesting of the element;
// without a root canvas they count as world positions.
Engine::Tween TweenUtils::TweenUICanvasPosFromTo(Transform& trans, Vector3 fromPos, Vector3 toPos, float duration,
                                                 const Fn& LuaOnComplete, const Val& self, const Val& param, int ease,
                                                 int updateType) {
    return FromTo<Vector3>(trans, fromPos, toPos, duration, LuaOnComplete, self, param, ease, updateType,
                           [](Transform& x) { return CanvasPosition(x); },
                           [](Transform& x, Vector3 v) { SetCanvasPosition(x, v); });
}

// The tween's target is the canvas group, not its transform, so killing by target has to name the
// group.
Engine::Tween TweenUtils::TweenCanvasGroupAlpha(Engine::CanvasGroup& canvasGroup, float fromeAlpha, float toAlpha,
                                                float duration, const Fn& LuaOnComplete, const Val& self, const Val& param,
                                                int ease, int updateType) {
    return FromTo<float>(canvasGroup, fromeAlpha, toAlpha, duration, LuaOnComplete, self, param, ease, updateType,
                         [](Engine::CanvasGroup& g) { return g.GetAlpha(); },
                         [](Engine::CanvasGroup& g, float v) { g.SetAlpha(v); });
}

// The target is the Text component. TweenRollText kills tweens with that target, so starting a
// marquee on the same text also ends this colour tween.
Engine::Tween TweenUtils::TweenTextColor(Engine::Text& text, Color fromColor, Color toColor, float duration,
                                         const Fn& LuaOnComplete, const Val& self, const Val& param, int ease, int updateType) {
    return FromTo<Color>(text, fromColor, toColor, duration, LuaOnComplete, self, param, ease, updateType,
                         [](Engine::Text& x) { return x.GetColor(); }, [](Engine::Text& x, Color c) { x.SetColor(c); });
}

// Turns the two HTML colour strings into colours once, up front, and leaves the rest to the Color
// overload.
Engine::Tween TweenUtils::TweenTextColor(Engine::Text& text, const std::string& fromColor, const std::string& toColor,
                                         float duration, const Fn& LuaOnComplete, const Val& self, const Val& param, int ease,
                                         int updateType) {
    return TweenTextColor(text, Engine::ParseHtmlColor(fromColor), Engine::ParseHtmlColor(toColor), duration, LuaOnComplete,
                          self, param, ease, updateType);
}

namespace {

// Shakes the world position; only y reaches the transform, x and z keep the values they have.
Engine::Tween VerticalShake(Transform& target, float duration, Vector3 strength, int vibrato, float randomness, bool ignoreZ) {
    // Shared by both TweenShake overloads. The tween works on a full vector, but the setter reads
    // the position afresh on each update and replaces y alone, so another tween can move the
    // object along x and z meanwhile.
    Ref<Transform> ref(&target);
    return Engine::Tween::Shake(std::function<Vector3()>([ref] { return ref ? ref->Position() : Vector3{}; }),
                                std::function<void(Vector3)>([ref](Vector3 v) {
                                    if (!ref) return;
                                    Vector3 p = ref->Position();
                                    p.y = v.y;
                                    ref->SetPosition(p);
                                }),
                                duration, strength, vibrato, randomness, true, ignoreZ)
        .SetTarget(static_cast<Engine::Object*>(&target));
}

}  // namespace

// Uses one strength for all three axes, although only the y part ends up in the transform. The
// completion receives self and param without the object, and ease and update type are left as the
// shake sets them.
Engine::Tween TweenUtils::TweenShake(Transform& target, float duration, const Fn& LuaOnComplete, const Val& self,
                                     const Val& param, float strength, int vibrato, float randomness, bool ignoreZAxis) {
    Tween t = VerticalShake(target, duration, {strength, strength, strength}, vibrato, randomness, ignoreZAxis);
    OnDone(t, LuaOnComplete, self, param);
    return t;
}

// Takes a strength per axis and attaches no completion; the caller can do that on the returned
// tween.
Engine::Tween TweenUtils::TweenShake(Transform& target, float duration, Vector3 strength, int vibrato, float randomness,
                                     bool ignoreZAxis) {
    return VerticalShake(target, duration, strength, vibrato, randomness, ignoreZAxis);
}

// --- control

void TweenUtils::PlayForward(const Tween* tweener) {
    // The calls of this group ignore a null or inactive tween, so a script may keep a handle after
    // its tween has ended. The pointer is const, so the operation is done on a copy of the handle.
    if (IsAlive(tweener)) Tween(*tweener).PlayForward();
}
void TweenUtils::PlayBackwards(const Tween* tweener) {
    if (IsAlive(tweener)) Tween(*tweener).PlayBackwards();
}
void TweenUtils::Pause(const Tween* tweener) {
    if (IsAlive(tweener)) Tween(*tweener).Pause();
}
void TweenUtils::Kill(const Tween* tweener, bool needComplete) {
    if (IsAlive(tweener)) Tween(*tweener).Kill(needComplete);
}
// Null counts as not alive, which lets the callers pass on whatever the script gave them.
bool TweenUtils::IsAlive(const Tween* tweener) { return tweener && tweener->IsActive(); }
// The parameter IsAlive hides the function of that name inside this body, which is why the test is
// written out here.
void TweenUtils::SetAutoKill(const Tween* tweener, bool IsAlive) {
    if (tweener && tweener->IsActive()) Tween(*tweener).SetAutoKill(IsAlive);
}
void TweenUtils::SetLoop(const Tween* tweener, int times, int loopType) {
    // Checked before the tween is looked at, so a wrong loop type raises an error even for a null
    // or finished tween.
    if (loopType < 0 || loopType > 2) throw Engine::ArgumentOutOfRangeError("unknown loop type " + std::to_string(loopType));
    if (tweener && tweener->IsActive()) Tween(*tweener).SetLoops(times, static_cast<Engine::LoopType>(loopType));
}

// --- marquee

Engine::Sequence TweenUtils::TweenRollText(Engine::Text& text, float delay, float oneWordTime, int loopType) {
    const std::string s = text.GetText();
    text.horizontalOverflow = Engine::HorizontalWrapMode::Wrap;
    // Ends an earlier roll before anything is set up: the OnKill of its sequence hides the copy
    // and enables the text, the opposite of what is done further down.
    Engine::Tweens::Kill(Engine::TweenFilter::Target(static_cast<Engine::Object*>(&text)));

    Engine::SceneObject* owner = text.GetSceneObject();
    const float w = text.PreferredWidth();
    // The scrolling copy is a child with a fixed name, so a later call finds and reuses it instead
    // of adding another.
    Transform* copyTransform = text.GetTransform()->Find(kRollTextName);
    Engine::Text* copy = copyTransform ? copyTransform->GetSceneObject()->GetComponent<Engine::Text>() : nullptr;
    if (copy) Engine::Tweens::Kill(Engine::TweenFilter::Target(static_cast<Engine::Object*>(copy)));
    // The copy scrolls inside the element's rectangle.
    if (!owner->GetComponent<Engine::RectMask2D>() && !owner->GetComponent<Engine::Mask>()) owner->AddComponent<Engine::RectMask2D>();

    Engine::RectTransform* rect = owner->GetComponent<Engine::RectTransform>();
    // Without a rectangle the width counts as 0, so the test below does not treat the text as
    // fitting.
    const float width = rect ? rect->Size().x : 0.0f;
    // A text narrower than its element needs no scrolling: the copy is hidden, the text shown, and
    // an empty sequence returned so that the caller gets a valid object in both cases. A text
    // exactly as wide as the element does roll.
    if (w < width) {
        if (copy) copy->GetSceneObject()->SetActive(false);
        text.SetEnabled(true);
        return Sequence::Create();
    }

    // The original is switched off while the copy shows its content; otherwise both would be drawn
    // on top of each other. The sequence's OnKill switches it on again.
    text.SetEnabled(false);
    if (!copy) {
        Engine::SceneObject* child = Engine::SceneObject::Create(kRollTextName, owner->GetTransform());
        child->AddComponent<Engine::RectTransform>();
        copy = child->AddComponent<Engine::Text>();
        // The text's mesh effects run on the copy too, with the same settings.
        for (Engine::Component* c : owner->GetComponents<Engine::Component>()) {
            // Picks out the components that alter meshes. This runs only when the copy is created,
            // so effects added or changed afterwards do not reach an existing copy.
            if (!dynamic_cast<Engine::IMeshModifier*>(c)) continue;
            Engine::Component* clone = child->AddComponent(c->GetType());
            c->CopyTo(*clone);
        }
    }
    Engine::SceneObject* copyObject = copy->GetSceneObject();
    copyObject->SetActive(true);
    auto* copyRect = copyObject->GetComponent<Engine::RectTransform>();
    // With the pivot and both anchors on the left edge, an anchored x of 0 puts the copy's left
    // edge on the element's left edge, and negative values scroll it to the left. The vertical
    // anchors stretch it to the element's height.
    copyRect->SetPivot({0, 0.5f});
    copyRect->SetAnchors({0, 0}, {0, 1});
    copyRect->SetSizeDelta({0, 0});
    copyRect->SetAnchoredPosition({0, 0});
    // Taken over on each call, not just at creation, since font, size or colour may have changed
    // since the last roll.
    copy->font = text.font;
    copy->SetFontSize(text.fontSize);
    copy->SetColor(text.GetColor());
    copy->alignment = text.alignment;
    copy->lineSpacing = text.lineSpacing;
    // The copy must stay on one line; wrapping would break it at its rectangle.
    copy->horizontalOverflow = Engine::HorizontalWrapMode::Overflow;

    Sequence seq = Sequence::Create();
    const int length = TextLength(s);
    if (loopType == 1) {
        copy->SetText(s);
        copyRect->SetSizeDelta({w, 0});
        // Loop type 1 scrolls just until the right end of the text is visible and then back again,
        // with a pause at each end.
        const float travel = w - width;
        // The full width takes length * oneWordTime, and the travel its share of that. With w 300,
        // width 200, 20 characters and 0.1 seconds each, the travel is 100 and d is 100 / 300 * 20
        // * 0.1, about 0.67 seconds.
        const float d = travel / w * static_cast<float>(length) * oneWordTime;
        seq.AppendInterval(delay);
        seq.Append(Tweening::AnchorPosX(*copyRect, -travel, d).SetEase(Engine::Ease::Linear));
        seq.AppendInterval(delay);
        seq.Append(Tweening::AnchorPosX(*copyRect, 0, d).From(-travel).SetEase(Engine::Ease::Linear));
    } else {
        // The copy holds the text, a gap and the text again. After moving by g, the width of text
        // plus gap, the second text stands where the first one began, so the jump back at the
        // restart is not visible.
        const std::string gap = s + "     ";
        copy->SetText(gap);
        const float g = copy->PreferredWidth();
        copy->SetText(gap + s);
        copyRect->SetSizeDelta({copy->PreferredWidth(), 0});
        // The pause is part of the looped sequence, so for loop type 0 it comes before each pass;
        // other values here scroll without stopping.
        if (loopType == 0) seq.AppendInterval(delay);
        // The time depends on the characters of the text alone: 20 characters at 0.1 seconds give
        // 2 seconds, in which the gap is covered too.
        seq.Append(Tweening::AnchorPosX(*copyRect, -g, static_cast<float>(length) * oneWordTime).SetEase(Engine::Ease::Linear));
    }
    Ref<Engine::Text> own(&text);
    Ref<Engine::SceneObject> running(copyObject);
    // The sequence repeats without end, so it has to be killed to stop. Having the text as its
    // target is what lets the next call, or any kill by that target, find it.
    seq.SetLoops(-1, Engine::LoopType::Restart)
        .SetTarget(static_cast<Engine::Object*>(&text))
        .OnKill([own, running] {
            if (running) running->SetActive(false);
            if (own) own->SetEnabled(true);
        });
    return seq;
}

// --- reward effect

namespace {

// The end of one copy's flight: the target is squashed briefly while the copy shrinks away, then
// the script is told and the copy goes back to the pool.
void Arrive(Transform& copy, Transform& target, const Engine::LuaFunction& onComplete) {
    // Copies arrive in quick succession, so the squash of the previous one may still be running.
    // Stopping it and resetting the scale to one keeps the squashes from building on each other.
    // This ends other tweens that have this transform as target as well.
    Engine::Tweens::Kill(Engine::TweenFilter::Target(static_cast<Engine::Object*>(&target)));
    target.SetLocalScale(Vector3::One());
    Engine::Sequence squash = Engine::Sequence::Create();
    squash.Append(Tweening::Scale(target, Vector3{1.05f, 0.95f, 1}, 0.05f))
        .Append(Tweening::Scale(target, Vector3::One(), 0.05f))
        .SetTarget(static_cast<Engine::Object*>(&target));
    Ref<Engine::SceneObject> copyObject(copy.GetSceneObject());
    Tweening::Scale(copy, Vector3::Zero(), 0.1f).OnComplete([copyObject, onComplete] {
        if (onComplete.Type() == LUA_TFUNCTION) {
            // Caught here so that an error in the script does not skip the return to the pool
            // below.
            try {
                onComplete.Invoke<void>();
            } catch (const Engine::LuaError& e) {
                Engine::Debug::LogError("TweenUtils.PlayItemEffects onComplete: " + e.Message() + "\n" + e.Traceback());
            }
        }
        if (copyObject) GameFramework::SceneObjectPool::Instance().Recover(copyObject.Get());
    });
}

// Launches one copy of the item: it pops up, makes two hops toward the target's side and then
// flies to targetPos, where Arrive takes over. When the pool yields no object, the error is logged
// and onComplete is not called for this copy.
void Drop(Transform& item, Ref<Transform> target, Vector3 targetPos, const Engine::LuaFunction& onComplete) {
    Engine::SceneObject* made = GameFramework::SceneObjectPool::Instance().Create(
        TweenUtils::kGoodsItemAsset, TweenUtils::kGoodsItemBundle, item.Parent(), true, Vector3::Zero());
    if (!made) {
        Engine::Debug::LogError("TweenUtils.PlayItemEffects: no \"GoodsItem\" in bundle \"ui/main/mainview\"");
        return;
    }
    Transform& copy = *made->GetTransform();
    // The copy gets the same parent as the item, so the item's local position can be used for it
    // directly.
    const Vector3 start = item.LocalPosition();
    copy.SetLocalPosition(start);
    Transform* fromIcon = item.Find("icon");
    Transform* toIcon = copy.Find("icon");
    auto* fromImage = fromIcon ? fromIcon->GetSceneObject()->GetComponent<Engine::Image>() : nullptr;
    auto* toImage = toIcon ? toIcon->GetSceneObject()->GetComponent<Engine::Image>() : nullptr;
    // The icon is taken over only when both objects have an "icon" child with an image; otherwise
    // the copy keeps its own picture and the effect still runs.
    if (fromImage && toImage) {
        toImage->sprite = fromImage->sprite;
        toImage->SetVerticesDirty();
        if (Engine::Sprite* sprite = toImage->GetSprite())
            if (auto* r = toIcon->GetSceneObject()->GetComponent<Engine::RectTransform>())
                r->SetSize({sprite->Rect().width, sprite->Rect().height});
    }
    // Starts invisible; the first step of the sequence below scales it up.
    copy.SetLocalScale(Vector3::Zero());

    const int r = Engine::Random::Range(-50, 50);
    // Makes the hops go toward the target. With start.x 0, targetPos.x 500 and r 10, side is 1 and
    // the hops land at x 210 and 310; for a target on the left the 200 and 300 are subtracted
    // instead.
    const float side = start.x <= targetPos.x ? 1.0f : -1.0f;
    const float firstHeight = static_cast<float>(Engine::Random::Range(70, 120));
    const float secondHeight = static_cast<float>(Engine::Random::Range(20, 40));
    const float flyHeight = static_cast<float>(Engine::Random::Range(80, 120));
    // Both hops end at the height of the start and share the same random offset r, so their
    // landing points are always 100 apart.
    const Vector3 hop1{start.x + static_cast<float>(r) + 200 * side, start.y, start.z};
    const Vector3 hop2{start.x + static_cast<float>(r) + 300 * side, start.y, start.z};

    Ref<Transform> copyRef(&copy);
    // Runs a plain fraction from 0 to 1 in one second, which Parabola turns into a position. It
    // begins at hop2, where the second jump ends, so there is no jump in the path.
    Engine::Tween fly = Engine::Tween::To(std::function<float()>([] { return 0.0f; }),
                                          std::function<void(float)>([copyRef, hop2, targetPos, flyHeight](float t) {
                                              if (!copyRef) return;
                                              const Vector2 p = TweenUtils::Parabola({hop2.x, hop2.y}, {targetPos.x, targetPos.y},
                                                                                     flyHeight, t);
                                              copyRef->SetLocalPosition({p.x, p.y, 0});
                                          }),
                                          1.0f, 1.0f)
                            .From(0.0f)
                            .SetEase(Engine::Ease::Linear);
    Engine::Sequence seq = Engine::Sequence::Create();
    // The scale-up is joined with the first hop, so they start together. Two hops of 0.5 seconds
    // and one second of flight make about 2 seconds per copy.
    seq.Append(Tweening::Scale(copy, Vector3::One(), 0.1f))
        .Join(Tweening::LocalJump(copy, hop1, firstHeight, 1, 0.5f).SetEase(Engine::Ease::OutQuad))
        .Append(Tweening::LocalJump(copy, hop2, secondHeight, 1, 0.5f).SetEase(Engine::Ease::OutQuad))
        .Append(fly)
        .SetTarget(static_cast<Engine::Object*>(&copy))
        .OnComplete([copyRef, target, onComplete] {
            if (copyRef && target) Arrive(*copyRef.Get(), *target.Get(), onComplete);
        });
}

}  // namespace

// Sends num copies of the item to the target, one every 0.05 seconds: for 3 they start after 0.05,
// 0.1 and 0.15 seconds. The callback is per copy, not per call, since each arrival invokes it.
void TweenUtils::PlayItemEffects(int num, Transform& item, Transform& target, Vector3 targetPos, const Fn& onComplete) {
    // The item is hidden by its scale and not handed back yet, because Drop still reads its
    // parent, position and icon.
    item.SetLocalScale(Vector3::Zero());
    // With nothing to send, the item goes straight back to the pool and onComplete is not called.
    // The test also keeps negative counts out of SetLoops, where the marquee uses -1 for endless
    // repetition.
    if (num <= 0) {
        GameFramework::SceneObjectPool::Instance().Recover(item.GetSceneObject());
        return;
    }
    Ref<Transform> itemRef(&item);
    Ref<Transform> targetRef(&target);
    // This tween changes nothing and serves as a clock: each finished loop drops one copy, and the
    // end of the last loop returns the item to the pool.
    Tween::To(std::function<float()>([] { return 0.0f; }), std::function<void(float)>([](float) {}), 1.0f, 0.05f)
        .SetEase(Engine::Ease::Linear)
        .SetLoops(num, Engine::LoopType::Restart)
        .SetTarget(static_cast<Engine::Object*>(&item))
        .OnStepComplete([itemRef, targetRef, targetPos, onComplete] {
            if (itemRef) Drop(*itemRef.Get(), targetRef, targetPos, onComplete);
        })
        .OnComplete([itemRef] {
            if (itemRef) GameFramework::SceneObjectPool::Instance().Recover(itemRef->GetSceneObject());
        });
}

// --- geometry

Vector2 TweenUtils::Parabola(Vector2 start, Vector2 end, float height, float t) {
    const float x = start.x + (end.x - start.x) * Engine::Mathf::Clamp01(t);
    // The first part is an arch that is 0 at t 0 and 1 and equals height at 0.5; the second is the
    // straight line between the two ends. From (0, 0) to (100, 40) with height 80, t 0.5 gives x
    // 50 and y 80 + 20 = 100.
    const float y = 4 * (height * t - height * t * t) + Engine::Mathf::Lerp(start.y, end.y, t);
    return {x, y};
}

Vector2 TweenUtils::WorldToScreenPoint(const Engine::Camera* camera, Vector3 worldPoint) {
    if (!camera) return {worldPoint.x, worldPoint.y};  // overlay space: world units are pixels
    const Vector3 s = camera->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

Vector2 TweenUtils::ScreenPointToLocalPoint(const Engine::RectTransform& rect, Vector2 screenPoint, const Engine::Camera* camera) {
    Vector2 local;
    // A failed conversion gives zero, which the caller cannot tell from a point that really lies
    // at the rectangle's origin.
    return Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) ? local
                                                                                                              : Vector2::Zero();
}

Vector2 TweenUtils::WorldToLocalPoint(const Engine::RectTransform& rect, Vector3 worldPoint, const Engine::Camera* camera) {
    // The same camera serves both steps; a null camera means overlay space in the first one, where
    // the world x and y are taken as screen coordinates.
    return ScreenPointToLocalPoint(rect, WorldToScreenPoint(camera, worldPoint), camera);
}

// Measured from the middle of the screen and not from a corner, so visible points lie between
// about -0.5 and 0.5 on each axis. On a 1920 x 1080 screen, the screen point (1920, 540) gives
// (0.5, 0).
Vector2 TweenUtils::WorldToViewportPoint(const Engine::Camera* camera, Vector3 worldPoint) {
    const Vector2 s = WorldToScreenPoint(camera, worldPoint);
    const int w = Engine::Screen::width, h = Engine::Screen::height;
    // Guards the divisions below while the screen has no size.
    if (w <= 0 || h <= 0) return Vector2::Zero();
    return {(s.x - static_cast<float>(w / 2)) / static_cast<float>(w), (s.y - static_cast<float>(h / 2)) / static_cast<float>(h)};
}

Vector3 TweenUtils::ScreenPointToWorldPoint(const Engine::RectTransform& rect, Vector2 screenPoint, const Engine::Camera* camera) {
    Vector2 local;
    if (!Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return Vector3::Zero();
    // The point found lies in the rectangle's own plane, hence the local z of 0 before it is
    // turned into world space.
    return rect.GetTransform()->TransformPoint({local.x, local.y, 0});
}

}  // namespace Game::UISystem
