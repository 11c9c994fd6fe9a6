/*
 * Keeps a map from event id to Lua function in step with the owner's registrations on the UI event
 * router. Register and Unregister change both sides for one event, Clear does so for all, and Send
 * posts through the same router.
 */
#include "framework/ui/lua_event_functions.h"

#include "engine/core/errors.h"
#include "framework/events/event_router.h"
#include "framework/ui/ui_manager.h"

namespace Game::UISystem {

namespace {
GameFramework::EventSystem::EventRouter<int>* Router() {
    auto* router = UIManager::Instance().mUIEventRouter();
    if (!router) throw Engine::InvalidOperationError("the UI event router exists only after UIManager.Init");
    return router;
}
}  // namespace

void LuaEventFunctions::Register(UIEventListener* owner, int _event, const Engine::LuaFunction& luaFunc) {
    // Checked before the router hears of it, so a refused registration leaves no listener behind.
    if (mListenerLuaFuncs.count(_event))
        throw Engine::InvalidOperationError("An item with the same key has already been added. Key: " + std::to_string(_event));
    // The router goes first: if it throws, no function is recorded for an event the owner does not
    // listen to.
    Router()->RegisterListener(_event, owner, true);
    mListenerLuaFuncs.emplace(_event, luaFunc);
}

void LuaEventFunctions::Unregister(UIEventListener* owner, int _event) {
    if (mListenerLuaFuncs.erase(_event) == 0) return;
    Router()->UnRegisiterListener(_event, owner);
}

void LuaEventFunctions::Clear(UIEventListener* owner) {
    if (mListenerLuaFuncs.empty()) return;
    mListenerLuaFuncs.clear();
    // Asks the manager directly instead of through Router(), so that clearing without a router
    // passes quietly instead of throwing.
    if (auto* router = UIManager::Instance().mUIEventRouter()) router->RemoveListenerAllEvent(owner);
}

// The pointer leads into the map and holds only until that entry is erased, which is why Deliver
// copies the function before calling it.
const Engine::LuaFunction* LuaEventFunctions::Find(int _event) const {
    auto it = mListenerLuaFuncs.find(_event);
    return it == mListenerLuaFuncs.end() ? nullptr : &it->second;
}

void LuaEventFunctions::Send(int _event, const Engine::LuaValue& _eventContent, bool isSync) {
    Router()->SendStandardEvent(_event, _eventContent, isSync);
}

Engine::LuaValue LuaEventFunctions::Payload(const UIEventMessagePtr& msg) {
    // The pointer form of any_cast yields null on a type mismatch instead of throwing.
    if (const auto* v = std::any_cast<Engine::LuaValue>(&msg->eventContent())) return *v;
    return Engine::LuaValue();
}

}  // namespace Game::UISystem
