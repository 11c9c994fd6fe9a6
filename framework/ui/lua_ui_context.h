#pragma once
// A context driven by a Lua peer table: "Init", "Awake", "Sleep" and "Update" are called with
// the context; it listens and sends on the UI event router for its script.
#include <memory>
#include <string>

#include "engine/lua/lua_ref.h"
#include "framework/ui/base_ui_context.h"
#include "framework/ui/lua_event_functions.h"

namespace Game::UISystem {

class LuaUIContext : public BaseUIContext, public UIEventListener {
public:
    explicit LuaUIContext(std::string name) : BaseUIContext(std::move(name)) {}
    // Constructs and registers with the UI manager (what a script's constructor call does).
    static std::shared_ptr<LuaUIContext> Create(const std::string& name);

    void ConnectLua(const Engine::LuaTable& peerTable);
    // Takes the hooks again from the peer table (after a script reload patched it).
    void BindHooks();
    // While a script reloads: the live context of that name, else null.
    static std::shared_ptr<LuaUIContext> LiveDuringReload(const std::string& name);
    const Engine::LuaTable& PeerTable() const { return _peerTable; }

    void RegisterEventListenerFunc(int _event, const Engine::LuaFunction& luaFunc) { mEvents.Register(this, _event, luaFunc); }
    void UnRegisterEventListenerFunc(int _event) { mEvents.Unregister(this, _event); }
    void SendEvent(int _event, const Engine::LuaValue& _eventContent = Engine::LuaValue(), bool isSync = false) {
        LuaEventFunctions::Send(_event, _eventContent, isSync);
    }
    void onRecvEvent(const UIEventMessagePtr& msg) override { mEvents.Deliver(this, msg); }

protected:
    void OnInit() override;
    void OnAwake() override;
    void OnSleep() override;
    void OnUpdate() override;
    // Calls a hook function with this context (its dynamic class as Lua sees it).
    void CallHook(const Engine::LuaFunction& fn);

    Engine::LuaTable _peerTable;
    Engine::LuaFunction OnInitLuaFunc, OnAwakeLuaFunc, OnSleepLuaFunc, OnUpdateLuaFunc;

private:
    LuaEventFunctions mEvents;
};

}  // namespace Game::UISystem
