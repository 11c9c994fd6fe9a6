// The pointer components as scripts see them: CS.Game.UISystem.CustomEventSystemHandler,
// PassEventHandler, CircleOutMask, PointerClickHandlerState.
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/ui/ui_events_lua.h"
#include "framework/ui/custom_event_system_handler.h"
#include "framework/ui/pass_event_handler.h"
#include "framework/ui/ui_lua.h"

namespace Game::UISystem {

using Engine::LuaFunction;
using Engine::LuaValue;
using Engine::PointerEventData;
namespace Lua = Engine::Lua;

namespace {
// The scene object of a transform, component or scene object (null for anything else).
Engine::SceneObject* ObjectOf(const LuaValue& v) {
    // Nil is an accepted argument and gives null, as does a null component pointer further down.
    if (v.IsNil()) return nullptr;
    if (v.Is<Engine::SceneObject*>()) return v.As<Engine::SceneObject*>();
    if (v.Is<Engine::Component*>()) {
        auto* c = v.As<Engine::Component*>();
        return c ? c->GetSceneObject() : nullptr;
    }
    // A value that is neither nil, a scene object nor a component raises an error instead of
    // turning into null.
    throw Engine::ArgumentError("expected a transform, component or scene object");
}
}  // namespace

void BindPointerClasses() {
    // The static initialiser runs the lambda on the first call and is skipped on later ones, so
    // the classes are bound once. If the lambda throws, the static stays uninitialised and the
    // next call tries again.
    static const bool done = [] {
        // Bound ahead of the PassEventHandler properties below, which hand events to scripts.
        Lua::BindUIEvents();
        using H = CustomEventSystemHandler;
        Lua::BindPointerClickHandlerState("Game.UISystem.PointerClickHandlerState");
        // Scripts use these strings as they are spelled, RevemoClick included, so renaming one
        // breaks its callers. The two Get entries wrap the call in lambdas to give each argument
        // type its own signature. Defaults fill the trailing parameters: SetOnLongPress needs
        // luafunc and longPressTime, while param falls back to nil and repeatTime to 0. Properties
        // given just a getter take no assignment from scripts, and their values are read from the
        // handler at each access.
        Lua::Class<H>("Game.UISystem.CustomEventSystemHandler")
            .Base<Engine::Behaviour>()
            .Static("Get", [](Engine::Transform* tf) { return H::Get(tf); }, Lua::Names{"tf"})
            .Static("Get", [](Engine::SceneObject* go) { return H::Get(go); }, Lua::Names{"go"})
            .Constant("ConstMoveDistance", H::ConstMoveDistance)
            .Method("SetOnClick", &H::SetOnClick, Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
            .Method("SetOnMultiClick", &H::SetOnMultiClick, Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
            .Method("SetOnLongPress", &H::SetOnLongPress, Lua::Defaults(LuaValue(), 0.0f),
                    Lua::Names{"self", "luafunc", "longPressTime", "param", "repeatTime"})
            .Method("SetOnTouchDown", &H::SetOnTouchDown, Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
            .Method("SetOnTouchUp", &H::SetOnTouchUp, Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
            .Method("SetOnTouchMove", &H::SetOnTouchMove, Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
            .Method("SetOnTouchOutSide", &H::SetOnTouchOutSide, Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
            .Method("SetOnTouchInSide", &H::SetOnTouchInSide, Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
            .Method("SetOnDisable", &H::SetOnDisable, Lua::Names{"self", "luafunc"})
            .Method("AddClick", &H::AddClick, Lua::Names{"self", "luafunc"})
            .Method("RevemoClick", &H::RevemoClick, Lua::Names{"self"})
            .Method("RemoveOnClick", &H::RemoveOnClick)
            .Method("RemoveOnTouchDown", &H::RemoveOnTouchDown)
            .Method("RemoveOnTouchUp", &H::RemoveOnTouchUp)
            .Method("RemoveOnTouchMove", &H::RemoveOnTouchMove)
            .Method("RemoveOnTouchOutSide", &H::RemoveOnTouchOutSide)
            .Method("RemoveOnTouchInSide", &H::RemoveOnTouchInSide)
            .Method("RemoveOnLongPress", &H::RemoveOnLongPress)
            .Method("ClearAll", &H::ClearAll)
            .Method("SetBindTarget", [](H& h, const LuaValue& other) { h.SetBindTarget(ObjectOf(other)); }, Lua::Names{"other"})
            .Method("OnPointerDown", [](H& h, PointerEventData& e) { h.OnPointerDown(e); }, Lua::Names{"eventData"})
            .Method("OnPointerEnter", [](H& h, PointerEventData& e) { h.OnPointerEnter(e); }, Lua::Names{"eventData"})
            .Method("OnPointerExit", [](H& h, PointerEventData& e) { h.OnPointerExit(e); }, Lua::Names{"eventData"})
            .Method("OnPointerUp", [](H& h, PointerEventData& e) { h.OnPointerUp(e); }, Lua::Names{"eventData"})
            .Method("OnBeginDrag", [](H& h, PointerEventData& e) { h.OnBeginDrag(e); }, Lua::Names{"eventData"})
            .Method("OnDrag", [](H& h, PointerEventData& e) { h.OnDrag(e); }, Lua::Names{"eventData"})
            .Method("OnEndDrag", [](H& h, PointerEventData& e) { h.OnEndDrag(e); }, Lua::Names{"eventData"})
            .Property("curTouchCanvasPos", [](const H& h) { return h.Press().Current(); })
            .Property("mState", [](const H& h) { return h.State(); })
            .Property("mMovedDistance", [](const H& h) { return h.Press().MovedDistance(); })
            .Property("canvasGroupInteractable", [](const H& h) { return h.canvasGroupInteractable; })
            .Property("bindTarget", [](const H& h) {
                // Built anew on each read, so this list is separate from the handler's own
                // bindTarget; changes go through SetBindTarget.
                std::vector<Engine::SceneObject*> out;
                // References whose object is gone are left out, so the result can be shorter than
                // the stored list.
                for (const auto& r : h.bindTarget)
                    if (r) out.push_back(r.Get());
                return out;
            });
        // EventOf is given member pointers, so a script reaches the events of the component it
        // holds. Listeners on them run before the event is passed on below.
        Lua::Class<PassEventHandler>("Game.UISystem.PassEventHandler")
            .Base<Engine::Behaviour>()
            .Property("onClick", Lua::EventOf(&PassEventHandler::onClick))
            .Property("onPointerDown", Lua::EventOf(&PassEventHandler::onPointerDown))
            .Property("onPointerUp", Lua::EventOf(&PassEventHandler::onPointerUp));
        // Radius is scaled both ways: a script that writes 1.5 stores 150 pixels through SetRadius
        // and reads back 150 / 100 = 1.5.
        Lua::Class<CircleOutMask>("Game.UISystem.CircleOutMask")
            .Base<Engine::Behaviour>()
            .Property("Radius", [](const CircleOutMask& m) { return m._circleRadius / 100.0f; }, &CircleOutMask::SetRadius)
            .Property("Offset", [](const CircleOutMask& m) { return m._circleCenter; }, &CircleOutMask::SetOffset);
        // The returned value exists only to initialise the static.
        return true;
    }();
    (void)done;
}

}  // namespace Game::UISystem
