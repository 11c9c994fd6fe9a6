/*
 * Exposes the frame's input and the application events to Lua scripts. The input getters go
 * straight to the static Input functions, so a script reads the same frame state as native code.
 * Application events run the other way: a Lua function is wrapped in a native listener and called
 * when an event is raised.
 */
#include "engine/input/input_lua.h"

#include "engine/core/application.h"
#include "engine/input/application_events.h"
#include "engine/input/input.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"

namespace Engine::Lua {
namespace {
// Empty tags: the bound functions are static, and these types only give the binder a distinct
// class to hang each table on.
struct InputApi {};
struct ApplicationEventsApi {};
}  // namespace

void BindInput() {
    static const bool done = [] {
        BindEngineCore();
        Enum<TouchPhase>("Engine.TouchPhase")
            .Value("Began", TouchPhase::Began)
            .Value("Moved", TouchPhase::Moved)
            .Value("Stationary", TouchPhase::Stationary)
            .Value("Ended", TouchPhase::Ended)
            .Value("Canceled", TouchPhase::Canceled);
        Class<Touch>("Engine.Touch")
            .ValueType()
            .ReadOnly("fingerId", &Touch::fingerId)
            .ReadOnly("phase", &Touch::phase)
            .ReadOnly("position", &Touch::position)
            .ReadOnly("deltaPosition", &Touch::deltaPosition)
            .ReadOnly("tapCount", &Touch::tapCount);
        // Lambdas stand in where the native signature does not suit a script. Those for touches
        // and strings return copies, since the native references point at state that the next
        // frame rewrites. The key queries take a std::string, which owns the characters for the
        // length of the call, and pass it on as a view.
        Class<InputApi>("Engine.Input")
            .StaticProperty("TouchCount", &Input::TouchCount)
            .Static("GetTouch", [](int i) { return Input::GetTouch(i); }, Names{"index"})
            .StaticProperty("Touches", [] { return Input::Touches(); })
            .StaticProperty("MousePresent", &Input::MousePresent)
            .StaticProperty("MousePosition", &Input::MousePosition)
            .StaticProperty("MouseDelta", &Input::MouseDelta)
            .StaticProperty("MouseScrollDelta", &Input::MouseScrollDelta)
            .Static("GetMouseButton", &Input::GetMouseButton, Names{"button"})
            .Static("GetMouseButtonDown", &Input::GetMouseButtonDown, Names{"button"})
            .Static("GetMouseButtonUp", &Input::GetMouseButtonUp, Names{"button"})
            .Static("GetKey", [](std::string k) { return Input::GetKey(k); }, Names{"key"})
            .Static("GetKeyDown", [](std::string k) { return Input::GetKeyDown(k); }, Names{"key"})
            .Static("GetKeyRepeat", [](std::string k) { return Input::GetKeyRepeat(k); }, Names{"key"})
            .Static("GetKeyUp", [](std::string k) { return Input::GetKeyUp(k); }, Names{"key"})
            .StaticProperty("AnyKey", &Input::AnyKey)
            .StaticProperty("ScriptPlaying", &Input::Playing)
            .StaticProperty("InputString", [] { return Input::InputString(); })
            .StaticProperty("CompositionString", [] { return Input::CompositionString(); })
            .StaticProperty("ScreenWidth", [] { return Screen::width; })
            .StaticProperty("ScreenHeight", [] { return Screen::height; })
            .StaticProperty("ScreenDpi", [] { return Screen::dpi; });
        Enum<ApplicationEventKind>("Engine.ApplicationEventKind")
            .Value("Pause", ApplicationEventKind::Pause)
            .Value("Focus", ApplicationEventKind::Focus)
            .Value("Quit", ApplicationEventKind::Quit);
        Class<ApplicationEventsApi>("Engine.ApplicationEvents")
            .Static("Subscribe", [](LuaFunction fn) {
                // Checked here because the wrapping lambda below is never an empty std::function,
                // so the check in ApplicationEvents::Subscribe could not notice a nil function.
                if (fn.IsNil()) throw ArgumentNullError("listener");
                // A listener whose environment has closed stays quiet.
                return ApplicationEvents::Subscribe([fn](const ApplicationEvent& e) {
                    // The script gets the kind and the value as two arguments instead of an event
                    // object. When the environment is gone the call is skipped, but the entry
                    // stays in the list until its token is unsubscribed.
                    if (fn.State()) fn.Invoke(e.kind, e.value);
                });
            }, Names{"listener"})
            .Static("Unsubscribe", &ApplicationEvents::Unsubscribe, Names{"token"});
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
