#pragma once
// The UI event system, selectables, buttons and scroll rectangles as scripts see them
// (CS.Engine.*, CS.Engine.UI.*), and the script face of widget events: a component's UIEvent
// read from Lua is a handle (AddListener(fn) -> token, RemoveListener(token),
// RemoveAllListeners() of the listeners scripts added, Invoke(...)) that refuses calls once the
// component is gone.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/lua/lua.h"
#include "engine/ui/ui_event.h"

namespace Engine::Lua {

// Registers the classes once per process; later calls do nothing.
void BindUIEvents();

// The press states of the pointer components (PressTracker) under a script name; a second name
// is another name for the same enumeration.
void BindPointerClickHandlerState(const std::string& fullName);

template <typename... Args>
struct UIEventHandle {
    Ref<Component> owner;
    std::function<UIEvent<Args...>*(Component&)> access;

    UIEvent<Args...>& Event() const {
        Component* c = owner.Get();
        if (!c) throw ObjectDisposedError("the event's component was destroyed");
        return *access(*c);
    }
};

// Binds the handle class of one event signature under `luaName` (once per signature).
template <typename... Args>
void BindUIEventHandle(const std::string& luaName) {
    using H = UIEventHandle<Args...>;
    Class<H>(luaName)
        .Method("AddListener", [](H& h, LuaFunction fn) {
            if (fn.IsNil()) throw ArgumentNullError("call");
            return h.Event().AddListener([fn](Args... args) {
                if (fn.State()) fn.Invoke<void>(args...);
            }, true);
        }, Names{"call"})
        .Method("RemoveListener", [](H& h, int token) { return h.Event().RemoveListener(token); }, Names{"token"})
        .Method("RemoveAllListeners", [](H& h) { h.Event().RemoveScriptListeners(); })
        .Method("Invoke", [](H& h, Args... args) { h.Event().Invoke(args...); })
        .Property("ListenerCount", [](H& h) { return h.Event().ListenerCount(); });
}

// A property getter giving the handle of a component's event: .Property("onClick", EventOf(&Button::onClick))
template <typename C, typename... Args>
auto EventOf(UIEvent<Args...> C::*member) {
    return [member](C& c) {
        return UIEventHandle<Args...>{Ref<Component>(&c), [member](Component& o) { return &(static_cast<C&>(o).*member); }};
    };
}

}  // namespace Engine::Lua
