// TweenUtils as scripts see it: CS.Game.UISystem.TweenUtils.
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/render/camera.h"
#include "engine/render/camera_lua.h"
#include "engine/tween/tween_lua.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/ui/tween_utils.h"
#include "framework/ui/ui_lua.h"

namespace Game::UISystem {

using Engine::Color;
using Engine::Quaternion;
using Engine::Transform;
using Engine::Vector2;
using Engine::Vector3;
namespace Lua = Engine::Lua;
using Fn = Engine::LuaFunction;
using Val = Engine::LuaValue;
using Tween = Engine::Tween;

// Registers the TweenUtils functions under the name scripts use. Taking a function's address drops
// its C++ default arguments, so the defaults are given again through Lua::Defaults, and a change
// to one in the header has to be repeated here. They fill the parameters from the end: SetLoop has
// three parameters and one default, so loopType becomes 0 while tweener and times stay required.
// The names follow the order of the C++ parameters. Overloads are picked by a cast to the exact
// signature, or by the template argument for TweenChangeEndValue, and share one script name.
void BindTweenUtils() {
    // The UI elements the operations take (their own members are bound with the toolkit).
    Lua::Class<Engine::Graphic>("Engine.UI.Graphic").Base<Engine::Behaviour>();
    // Naming Graphic as the base, itself registered just before on top of Behaviour, gives the
    // binding the whole chain from Text up to Behaviour. TweenTextColor and TweenRollText take an
    // Engine::Text&, so the type has to be known to scripts that pass one. Keep Graphic ahead of
    // Text when adding further elements here, so that a base is registered before the class that
    // names it.
    Lua::Class<Engine::Text>("Engine.UI.Text").Base<Engine::Graphic>();

    using T = TweenUtils;
    // Shared by the three position tweens whose parameter lists are the same: world, local and
    // canvas position. The scale, rotation, alpha and colour forms take the same tail but call
    // their own values differently (fromScale, fromRot, fromeAlpha, fromColor), so they spell out
    // their lists. A parameter added to one of the three position tweens means giving that one its
    // own list too.
    const Lua::Names fromTo{"trans", "fromPos", "toPos", "duration", "LuaOnComplete", "self", "param", "ease", "updateType"};
    // These five values fit the functions that end in exactly these five parameters. With them a
    // script may call TweenTransformPosFromTo with only trans, fromPos, toPos and duration, and
    // gets a linear tween in update mode 0 with no completion function; in C++ the completion,
    // self and param must be passed. TweenTransformPosTo has no param and so gives four defaults,
    // while the forms with an optional OnUpdate give six. Using this tail there would shift the
    // values onto the wrong parameters.
    const auto tail = Lua::Defaults(Fn(), Val(), Val(), 1, 0);  // LuaOnComplete, self, param, ease, updateType
    Lua::Class<TweenUtils>("Game.UISystem.TweenUtils")
        .Static("TweenFloat", &T::TweenFloat, Lua::Defaults(Fn(), Val(), 1, 0, Val(), Val(), Val(), Val()),
                Lua::Names{"start", "end", "duration", "OnUpdate", "OnComplete", "self", "ease", "updateType", "ob1", "ob2", "ob3",
                           "ob4"})
        .Static("TweenInt", &T::TweenInt, Lua::Defaults(Fn(), Val(), 1, 0),
                Lua::Names{"start", "end", "duration", "OnUpdate", "OnComplete", "self", "ease", "updateType"})
        .Static("TweenTransformPosTo", &T::TweenTransformPosTo, Lua::Defaults(Fn(), Val(), 1, 0),
                Lua::Names{"trans", "toPos", "duration", "LuaOnComplete", "self", "ease", "updateType"})
        .Static("TweenTransformRotationFromTo", &T::TweenTransformRotationFromTo, tail,
                Lua::Names{"trans", "fromRot", "toRot", "duration", "LuaOnComplete", "self", "param", "ease", "updateType"})
        .Static("TweenTransformLocalRotationFromTo", &T::TweenTransformLocalRotationFromTo, tail,
                Lua::Names{"trans", "fromRot", "toRot", "duration", "LuaOnComplete", "self", "param", "ease", "updateType"})
        .Static("TweenTransformLocalRotationFromToOnUpdate", &T::TweenTransformLocalRotationFromToOnUpdate,
                Lua::Defaults(Fn(), Fn(), Val(), Val(), 1, 0),
                Lua::Names{"trans", "fromRot", "toRot", "duration", "OnUpdate", "LuaOnComplete", "self", "param", "ease",
                           "updateType"})
        .Static("TweenTransformLocalRotaTo", &T::TweenTransformLocalRotaTo, Lua::Defaults(Fn(), Fn(), Val(), Val(), 1, 0),
                Lua::Names{"trans", "toRot", "duration", "OnUpdate", "LuaOnComplete", "self", "param", "ease", "updateType"})
        .Static("TweenTransformPosFromTo", &T::TweenTransformPosFromTo, tail, fromTo)
        .Static("TweenTransformLocalPosFromTo", &T::TweenTransformLocalPosFromTo, tail, fromTo)
        .Static("TweenTransformLocalScaleFromTo", &T::TweenTransformLocalScaleFromTo, tail,
                Lua::Names{"trans", "fromScale", "toScale", "duration", "LuaOnComplete", "self", "param", "ease", "updateType"})
        .Static("TweenUICanvasPosFromTo", &T::TweenUICanvasPosFromTo, tail, fromTo)
        .Static("TweenCanvasGroupAlpha", &T::TweenCanvasGroupAlpha, tail,
                Lua::Names{"canvasGroup", "fromeAlpha", "toAlpha", "duration", "LuaOnComplete", "self", "param", "ease",
                           "updateType"})
        .Static("TweenTextColor",
                static_cast<Tween (*)(Engine::Text&, Color, Color, float, const Fn&, const Val&, const Val&, int, int)>(
                    &T::TweenTextColor),
                tail,
                Lua::Names{"text", "fromColor", "toColor", "duration", "LuaOnComplete", "self", "param", "ease", "updateType"})
        .Static("TweenTextColor",
                static_cast<Tween (*)(Engine::Text&, const std::string&, const std::string&, float, const Fn&, const Val&,
                                      const Val&, int, int)>(&T::TweenTextColor),
                tail,
                Lua::Names{"text", "fromColor", "toColor", "duration", "LuaOnComplete", "self", "param", "ease", "updateType"})
        .Static("TweenShake",
                static_cast<Tween (*)(Transform&, float, const Fn&, const Val&, const Val&, float, int, float, bool)>(
                    &T::TweenShake),
                Lua::Defaults(Fn(), Val(), Val(), 3.0f, 10, 45.0f, true),
                Lua::Names{"target", "duration", "LuaOnComplete", "self", "param", "strength", "vibrato", "randomness",
                           "ignoreZAxis"})
        .Static("TweenShake", static_cast<Tween (*)(Transform&, float, Vector3, int, float, bool)>(&T::TweenShake),
                Lua::Defaults(10, 45.0f, true),
                Lua::Names{"target", "duration", "strength", "vibrato", "randomness", "ignoreZAxis"})
        // control
        .Static("PlayForward", &T::PlayForward, Lua::Names{"tweener"})
        .Static("PlayBackwards", &T::PlayBackwards, Lua::Names{"tweener"})
        .Static("Pause", &T::Pause, Lua::Names{"tweener"})
        .Static("Kill", &T::Kill, Lua::Defaults(false), Lua::Names{"tweener", "needComplete"})
        .Static("IsAlive", &T::IsAlive, Lua::Names{"tweener"})
        .Static("SetAutoKill", &T::SetAutoKill, Lua::Names{"tweener", "IsAlive"})
        .Static("SetLoop", &T::SetLoop, Lua::Defaults(0), Lua::Names{"tweener", "times", "loopType"})
        .Static("TweenChangeEndValue", &T::TweenChangeEndValue<float>, Lua::Defaults(false),
                Lua::Names{"tweener", "endValue", "snapStartValue"})
        .Static("TweenChangeEndValue", &T::TweenChangeEndValue<Vector2>, Lua::Defaults(false),
                Lua::Names{"tweener", "endValue", "snapStartValue"})
        .Static("TweenChangeEndValue", &T::TweenChangeEndValue<Vector3>, Lua::Defaults(false),
                Lua::Names{"tweener", "endValue", "snapStartValue"})
        .Static("TweenChangeEndValue", &T::TweenChangeEndValue<Color>, Lua::Defaults(false),
                Lua::Names{"tweener", "endValue", "snapStartValue"})
        .Static("TweenChangeEndValue", &T::TweenChangeEndValue<Quaternion>, Lua::Defaults(false),
                Lua::Names{"tweener", "endValue", "snapStartValue"})
        .Static("TweenChangeEndValue", &T::TweenChangeEndValue<std::string>, Lua::Defaults(false),
                Lua::Names{"tweener", "endValue", "snapStartValue"})
        // marquee and reward effect
        .Static("TweenRollText", [](Engine::Text& text, float delay, float oneWordTime, int loopType) -> Tween {
            // The lambda's declared return type turns the Sequence into a Tween, so scripts
            // receive the same type as from the other operations and can hand it to Pause, Kill or
            // SetLoop, which take a Tween. Registering the function's address directly would give
            // them a Sequence instead. The defaults match the header: a delay of 3, 0.5 for
            // oneWordTime and loop type 0, which restarts.
            return T::TweenRollText(text, delay, oneWordTime, loopType);
        }, Lua::Defaults(3.0f, 0.5f, 0), Lua::Names{"text", "delay", "oneWordTime", "loopType"})
        .Static("PlayItemEffects", &T::PlayItemEffects, Lua::Defaults(Fn()),
                Lua::Names{"num", "item", "target", "targetPos", "onComplete"})
        // geometry
        .Static("Parabola", &T::Parabola, Lua::Names{"start", "end", "height", "t"})
        .Static("WorldToScreenPoint", &T::WorldToScreenPoint, Lua::Names{"camera", "worldPoint"})
        .Static("ScreenPointToLocalPoint", &T::ScreenPointToLocalPoint, Lua::Names{"rect", "screenPoint", "camera"})
        .Static("WorldToLocalPoint", &T::WorldToLocalPoint, Lua::Names{"rect", "worldPoint", "camera"})
        .Static("WorldToViewportPoint", &T::WorldToViewportPoint, Lua::Names{"camera", "worldPoint"})
        .Static("ScreenPointToWorldPoint", &T::ScreenPointToWorldPoint, Lua::Names{"rect", "screenPoint", "camera"});
}

}  // namespace Game::UISystem
