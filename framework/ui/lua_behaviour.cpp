/*
 * Connects the events of UI controls to Lua functions and publishes that service to scripts. The
 * subscribing methods share one path: Skip drops calls without an object or function, ControlOn
 * finds the control or throws, and Listener packs the function, owner value, object and extras
 * into a closure handed to the control's event. The component keeps no record of these
 * subscriptions, so they are removed through the control itself, as RemoveClick does for buttons.
 * BindLuaBehaviour makes the methods callable from Lua.
 */
#include "framework/ui/lua_behaviour.h"

#include <tuple>

#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_widgets_lua.h"

namespace GameFramework::LuaRuntimeSystem {

using Engine::LuaFunction;
using Engine::LuaValue;
using Engine::SceneObject;

// The same full name is passed to Lua::Class in BindLuaBehaviour, so the engine type and the Lua
// class go by one name.
VELMORA_DEFINE_TYPE(LuaBehaviour, "GameFramework.LuaRuntimeSystem.LuaBehaviour") {}

namespace {

// Returns a reference so that callers can go straight on to the control's event. The object must
// not be null, which is why callers test it first. For an object named "Title" without a button,
// the error reads: no button on "Title".
template <typename C>
C& ControlOn(SceneObject& go, const char* kind) {
    C* c = go.GetComponent<C>();
    if (!c) throw Engine::NullReferenceError(std::string("no ") + kind + " on \"" + go.GetName() + "\"");
    return *c;
}

// The listener calls luafunc(obj, go, <event values>..., <extra>...). The function is dropped
// with its Lua state: a closed environment calls nothing.
template <typename... Event, typename... Extra>
auto Listener(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj, Extra... extra) {
    // The closure outlives this call, so it keeps the object in a Ref instead of the raw pointer
    // and asks for it again on each event.
    Engine::Ref<SceneObject> target(go);
    // The caller spells out the Event types and the Extra types are deduced. Listener<bool>(go, f,
    // obj, p) therefore gives a closure that takes one bool and calls f(obj, go, value, p). The
    // extras are copied into a tuple, so their values are those of the moment of subscription.
    return [luafunc, obj, target, extra = std::make_tuple(extra...)](Event... values) {
        if (!luafunc.State()) return;
        // Unpacks the tuple into separate arguments behind the event values; without extras the
        // argument list simply ends with the event values.
        std::apply([&](const auto&... more) { luafunc.Invoke<void>(obj, target.Get(), values..., more...); }, extra);
    };
}

// Only the object and the function are tested. A nil obj or parameter still subscribes and reaches
// the function as nil, in its usual position.
bool Skip(SceneObject* go, const LuaFunction& luafunc) { return !go || luafunc.IsNil(); }

}  // namespace

// A click carries no value, so the Event list is empty and the function gets (obj, go). Nothing
// here looks for an earlier subscription: calling this twice hands the button two listeners.
void LuaBehaviour::AddClick(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Button>(*go, "button").onClick.AddListener(Listener<>(go, luafunc, obj));
}

void LuaBehaviour::AddClick(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj, const LuaValue& param1) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Button>(*go, "button").onClick.AddListener(Listener<>(go, luafunc, obj, param1));
}

// The function gets (obj, go, param1, param2), with the same two parameters on every click.
void LuaBehaviour::AddClick(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj, const LuaValue& param1, const LuaValue& param2) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Button>(*go, "button").onClick.AddListener(Listener<>(go, luafunc, obj, param1, param2));
}

// The toggle's bool comes between the object and any extras, so the function gets (obj, go, value)
// here and (obj, go, value, param1) in the next overload.
void LuaBehaviour::AddToggleValueChange(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Toggle>(*go, "toggle").onValueChanged.AddListener(Listener<bool>(go, luafunc, obj));
}

void LuaBehaviour::AddToggleValueChange(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj, const LuaValue& param1) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Toggle>(*go, "toggle").onValueChanged.AddListener(Listener<bool>(go, luafunc, obj, param1));
}

void LuaBehaviour::AddToggleValueChange(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj, const LuaValue& param1,
                                        const LuaValue& param2) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Toggle>(*go, "toggle").onValueChanged.AddListener(Listener<bool>(go, luafunc, obj, param1, param2));
}

// Listener's type must suit the control's event: the slider passes a float, where the toggle
// passes a bool and the drop-down an int.
void LuaBehaviour::AddSliderValueChange(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Slider>(*go, "slider").onValueChanged.AddListener(Listener<float>(go, luafunc, obj));
}

void LuaBehaviour::AddSliderValueChange(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj, const LuaValue& param1) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Slider>(*go, "slider").onValueChanged.AddListener(Listener<float>(go, luafunc, obj, param1));
}

// The Lua-visible name is spelled the same way in BindLuaBehaviour, so scripts must use this exact
// spelling.
void LuaBehaviour::AddInputFiledEndEdit(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::InputField>(*go, "input field").onEndEdit.AddListener(Listener<std::string>(go, luafunc, obj));
}

void LuaBehaviour::AddDropDownValueChange(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Dropdown>(*go, "drop-down").onValueChanged.AddListener(Listener<int>(go, luafunc, obj));
}

void LuaBehaviour::AddDropDownValueChange(SceneObject* go, const LuaFunction& luafunc, const LuaValue& obj, const LuaValue& param1) {
    if (Skip(go, luafunc)) return;
    ControlOn<Engine::Dropdown>(*go, "drop-down").onValueChanged.AddListener(Listener<int>(go, luafunc, obj, param1));
}

// A null object is ignored, but an object without a button throws, just as when subscribing.
void LuaBehaviour::RemoveClick(SceneObject* go) {
    if (!go) return;
    ControlOn<Engine::Button>(*go, "button").onClick.RemoveAllListeners();
}

// Throws whatever the arguments are, even for a null object. It is still bound for Lua, so a
// script that calls it reaches this error.
void LuaBehaviour::AddDropDownOptions(SceneObject*, const LuaValue&) {
    throw Engine::NotSupportedError("LuaBehaviour.AddDropDownOptions is not supported");
}

void BindLuaBehaviour() {
    // A function-local static is initialised once, even with several threads calling, so later
    // calls register nothing again. If the lambda throws, the next call tries again.
    static const bool done = [] {
        namespace Lua = Engine::Lua;
        // Binding the widgets from here spares callers from having to order the two registrations.
        Lua::BindUIWidgets();
        using B = LuaBehaviour;
        using F = const LuaFunction&;
        using V = const LuaValue&;
        // The casts pick one overload each, because the address of an overloaded method is
        // ambiguous by itself. A new overload in the class stays unknown to Lua until it gets its
        // own entry here.
        Lua::Class<B>("GameFramework.LuaRuntimeSystem.LuaBehaviour")
            .Base<Engine::Behaviour>()
            .Method("AddClick", static_cast<void (B::*)(SceneObject*, F, V)>(&B::AddClick), Lua::Names{"go", "luafunc", "obj"})
            .Method("AddClick", static_cast<void (B::*)(SceneObject*, F, V, V)>(&B::AddClick), Lua::Names{"go", "luafunc", "obj", "param1"})
            .Method("AddClick", static_cast<void (B::*)(SceneObject*, F, V, V, V)>(&B::AddClick),
                    Lua::Names{"go", "luafunc", "obj", "param1", "param2"})
            .Method("AddToggleValueChange", static_cast<void (B::*)(SceneObject*, F, V)>(&B::AddToggleValueChange), Lua::Names{"go", "luafunc", "obj"})
            .Method("AddToggleValueChange", static_cast<void (B::*)(SceneObject*, F, V, V)>(&B::AddToggleValueChange),
                    Lua::Names{"go", "luafunc", "obj", "param1"})
            .Method("AddToggleValueChange", static_cast<void (B::*)(SceneObject*, F, V, V, V)>(&B::AddToggleValueChange),
                    Lua::Names{"go", "luafunc", "obj", "param1", "param2"})
            .Method("AddSliderValueChange", static_cast<void (B::*)(SceneObject*, F, V)>(&B::AddSliderValueChange), Lua::Names{"go", "luafunc", "obj"})
            .Method("AddSliderValueChange", static_cast<void (B::*)(SceneObject*, F, V, V)>(&B::AddSliderValueChange),
                    Lua::Names{"go", "luafunc", "obj", "param1"})
            .Method("AddInputFiledEndEdit", &B::AddInputFiledEndEdit, Lua::Names{"go", "luafunc", "obj"})
            .Method("AddDropDownValueChange", static_cast<void (B::*)(SceneObject*, F, V)>(&B::AddDropDownValueChange),
                    Lua::Names{"go", "luafunc", "obj"})
            .Method("AddDropDownValueChange", static_cast<void (B::*)(SceneObject*, F, V, V)>(&B::AddDropDownValueChange),
                    Lua::Names{"go", "luafunc", "obj", "param1"})
            .Method("RemoveClick", &B::RemoveClick, Lua::Names{"go"})
            .Method("ClearClick", &B::ClearClick)
            .Method("AddDropDownOptions", &B::AddDropDownOptions, Lua::Names{"go", "options"});
        return true;
    }();
    (void)done;
}

}  // namespace GameFramework::LuaRuntimeSystem
