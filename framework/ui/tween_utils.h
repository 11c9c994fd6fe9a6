#pragma once
// The scripts' facade over the tweening library: each operation builds one tween (or sequence),
// wires the script's update and completion functions into it and returns it, for the control
// operations below. Also the item reward effect of the main screen, the text marquee and a few
// coordinate conversions.
//
// Numbers the scripts pass: `ease` is the library's ease number (1 linear, 6 quadratic ease-out,
// engine/tween/ease.h), `updateType` its update mode (0 per frame in scaled game time), `loopType`
// its loop type (0 restart, 1 back and forth, 2 incremental). Every tween here applies `ease` and
// `updateType`. An error raised by a script's OnUpdate is logged and the tween goes on.
#include <string>

#include "engine/lua/lua.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/tween/tween.h"

namespace Engine {
class Camera;
class CanvasGroup;
class RectTransform;
class Text;
class Transform;
}  // namespace Engine

namespace Game::UISystem {

class TweenUtils {
public:
    using Tween = Engine::Tween;
    using Sequence = Engine::Sequence;
    using Fn = Engine::LuaFunction;
    using Val = Engine::LuaValue;

    // The name of the running copy a marquee scrolls.
    static constexpr const char* kRollTextName = "INST-TextRoll";
    // The pooled template a reward effect flies.
    static constexpr const char* kGoodsItemAsset = "GoodsItem";
    static constexpr const char* kGoodsItemBundle = "ui/main/mainview";

    // --- values; OnUpdate is required (ArgumentNullError)
    // OnUpdate(self, value, ob1, ob2, ob3, ob4); OnComplete(self, ob1, ob2, ob3, ob4).
    // The script's values are taken by value: the binding moves them in rather than copying.
    static Tween TweenFloat(float start, float end, float duration, Fn OnUpdate, Fn OnComplete, Val self, int ease = 1,
                            int updateType = 0, Val ob1 = {}, Val ob2 = {}, Val ob3 = {}, Val ob4 = {});
    // OnUpdate(self, value); OnComplete(self).
    static Tween TweenInt(int start, int end, float duration, Fn OnUpdate, Fn OnComplete, Val self, int ease = 1,
                          int updateType = 0);

    // --- transforms; completions get (self) for TweenTransformPosTo, (self, trans, param) otherwise
    static Tween TweenTransformPosTo(Engine::Transform& trans, Engine::Vector3 toPos, float duration, const Fn& LuaOnComplete,
                                     const Val& self, int ease = 1, int updateType = 0);
    static Tween TweenTransformRotationFromTo(Engine::Transform& trans, Engine::Quaternion fromRot, Engine::Quaternion toRot,
                                              float duration, const Fn& LuaOnComplete, const Val& self, const Val& param,
                                              int ease = 1, int updateType = 0);
    static Tween TweenTransformLocalRotationFromTo(Engine::Transform& trans, Engine::Quaternion fromRot, Engine::Quaternion toRot,
                                                   float duration, const Fn& LuaOnComplete, const Val& self, const Val& param,
                                                   int ease = 1, int updateType = 0);
    // With OnUpdate, each step calls OnUpdate(self, rotation) instead of setting the transform.
    static Tween TweenTransformLocalRotationFromToOnUpdate(Engine::Transform& trans, Engine::Quaternion fromRot,
                                                           Engine::Quaternion toRot, float duration, const Fn& OnUpdate,
                                                           const Fn& LuaOnComplete, const Val& self, const Val& param,
                                                           int ease = 1, int updateType = 0);
    // Local Euler angles from the current ones; with OnUpdate, each step calls
    // OnUpdate(self, angles) instead of setting them.
    static Tween TweenTransformLocalRotaTo(Engine::Transform& trans, Engine::Vector3 toRot, float duration, const Fn& OnUpdate,
                                           const Fn& LuaOnComplete, const Val& self, const Val& param, int ease = 1,
                                           int updateType = 0);
    static Tween TweenTransformPosFromTo(Engine::Transform& trans, Engine::Vector3 fromPos, Engine::Vector3 toPos, float duration,
                                         const Fn& LuaOnComplete, const Val& self, const Val& param, int ease = 1,
                                         int updateType = 0);
    static Tween TweenTransformLocalPosFromTo(Engine::Transform& trans, Engine::Vector3 fromPos, Engine::Vector3 toPos,
                                              float duration, const Fn& LuaOnComplete, const Val& self, const Val& param,
                                              int ease = 1, int updateType = 0);
    // The scale is set to fromScale at once.
    static Tween TweenTransformLocalScaleFromTo(Engine::Transform& trans, Engine::Vector3 fromScale, Engine::Vector3 toScale,
                                                float duration, const Fn& LuaOnComplete, const Val& self, const Val& param,
                                                int ease = 1, int updateType = 0);
    // The position in the root canvas's coordinates.
    static Tween TweenUICanvasPosFromTo(Engine::Transform& trans, Engine::Vector3 fromPos, Engine::Vector3 toPos, float duration,
                                        const Fn& LuaOnComplete, const Val& self, const Val& param, int ease = 1,
                                        int updateType = 0);
    // Completion (self, canvasGroup, param).
    static Tween TweenCanvasGroupAlpha(Engine::CanvasGroup& canvasGroup, float fromeAlpha, float toAlpha, float duration,
                                       const Fn& LuaOnComplete, const Val& self, const Val& param, int ease = 1,
                                       int updateType = 0);
    // Completion (self, text, param). The string form takes the HTML colour notation.
    static Tween TweenTextColor(Engine::Text& text, Engine::Color fromColor, Engine::Color toColor, float duration,
                                const Fn& LuaOnComplete, const Val& self, const Val& param, int ease = 1, int updateType = 0);
    static Tween TweenTextColor(Engine::Text& text, const std::string& fromColor, const std::string& toColor, float duration,
                                const Fn& LuaOnComplete, const Val& self, const Val& param, int ease = 1, int updateType = 0);
    // A fading shake of the world position of which only y is applied; completion (self, param).
    static Tween TweenShake(Engine::Transform& target, float duration, const Fn& LuaOnComplete, const Val& self, const Val& param,
                            float strength = 3, int vibrato = 10, float randomness = 45, bool ignoreZAxis = true);
    static Tween TweenShake(Engine::Transform& target, float duration, Engine::Vector3 strength, int vibrato = 10,
                            float randomness = 45, bool ignoreZAxis = true);

    // --- control; each ignores a null or killed tween
    static void PlayForward(const Tween* tweener);
    static void PlayBackwards(const Tween* tweener);
    static void Pause(const Tween* tweener);
    static void Kill(const Tween* tweener, bool needComplete = false);
    static bool IsAlive(const Tween* tweener);
    static void SetAutoKill(const Tween* tweener, bool IsAlive);
    static void SetLoop(const Tween* tweener, int times, int loopType);
    // Changes the end value and runs the tween again: from the value the target has now, or,
    // with snapStartValue, from the start value it had (the library's ChangeEndValue reads the
    // flag the same way). False for tweens of another value kind.
    template <typename T>
    static bool TweenChangeEndValue(const Tween* tweener, T endValue, bool snapStartValue = false) {
        if (!tweener || !tweener->IsActive()) return false;
        Tween t = *tweener;
        return t.ChangeEndValue(endValue, snapStartValue);
    }

    // --- the marquee: scrolls a text that does not fit its element, endlessly
    static Sequence TweenRollText(Engine::Text& text, float delay = 3, float oneWordTime = 0.5f, int loopType = 0);

    // --- the reward effect: `num` copies pop out of `item`, hop twice and fly in an arc to
    // targetPos (local to item's parent), where `target` squashes; onComplete() once per copy
    static void PlayItemEffects(int num, Engine::Transform& item, Engine::Transform& target, Engine::Vector3 targetPos,
                                const Fn& onComplete = {});

    // --- geometry
    static Engine::Vector2 Parabola(Engine::Vector2 start, Engine::Vector2 end, float height, float t);
    static Engine::Vector2 WorldToScreenPoint(const Engine::Camera* camera, Engine::Vector3 worldPoint);
    // (0, 0) when the point cannot be placed on the rectangle's plane.
    static Engine::Vector2 ScreenPointToLocalPoint(const Engine::RectTransform& rect, Engine::Vector2 screenPoint,
                                                   const Engine::Camera* camera);
    static Engine::Vector2 WorldToLocalPoint(const Engine::RectTransform& rect, Engine::Vector3 worldPoint,
                                             const Engine::Camera* camera);
    // Relative to the screen centre, in fractions of the screen size.
    static Engine::Vector2 WorldToViewportPoint(const Engine::Camera* camera, Engine::Vector3 worldPoint);
    // (0, 0, 0) when the point cannot be placed on the rectangle's plane.
    static Engine::Vector3 ScreenPointToWorldPoint(const Engine::RectTransform& rect, Engine::Vector2 screenPoint,
                                                   const Engine::Camera* camera);
};

}  // namespace Game::UISystem
