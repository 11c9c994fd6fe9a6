#pragma once
// The event functions of a script context or view: one Lua function per event id, the owner
// registered on the UI router as a global listener for each, and delivery as
// function(owner, eventContent, senderId).
#include <any>
#include <unordered_map>

#include "engine/lua/lua.h"
#include "framework/events/event_message.h"

namespace Game::UISystem {

using UIEventListener = GameFramework::EventSystem::IEventListener<int>;
using UIEventMessagePtr = GameFramework::EventSystem::EventMessagePtr<int>;

class LuaEventFunctions {
public:
    // A second function for the same event is an InvalidOperationError (nothing is registered).
    void Register(UIEventListener* owner, int _event, const Engine::LuaFunction& luaFunc);
    // Forgets the function and unregisters the owner for the event; an event without a
    // function is ignored.
    void Unregister(UIEventListener* owner, int _event);
    // Removes the owner from every event of the UI router and forgets every function.
    void Clear(UIEventListener* owner);
    // The function recorded for the message's event, or a nil function.
    const Engine::LuaFunction* Find(int _event) const;
    bool Empty() const { return mListenerLuaFuncs.empty(); }

    // Sends a standard event carrying the Lua payload on the UI router.
    static void Send(int _event, const Engine::LuaValue& _eventContent, bool isSync);
    // The payload of a message as a Lua value (nil when it carries none or a non-Lua value).
    static Engine::LuaValue Payload(const UIEventMessagePtr& msg);

    template <typename Owner>
    void Deliver(Owner* owner, const UIEventMessagePtr& msg) const {
        const Engine::LuaFunction* found = Find(msg->EventType());
        if (!found) return;
        const Engine::LuaFunction fn = *found;  // the handler may unregister itself
        fn.Invoke<void>(owner, Payload(msg), static_cast<int64_t>(msg->SenderId()));
    }

private:
    std::unordered_map<int, Engine::LuaFunction> mListenerLuaFuncs;
};

}  // namespace Game::UISystem
