#include "framework/ui/lua_ui_context.h"

#include "engine/lua/lua.h"
#include "framework/ui/lua_value_cast.h"
#include "framework/ui/ui_manager.h"

namespace Game::UISystem {

std::shared_ptr<LuaUIContext> LuaUIContext::Create(const std::string& name) {
    auto context = std::make_shared<LuaUIContext>(name);
    UIManager::Instance().RegisterContext(context);
    return context;
}

void LuaUIContext::ConnectLua(const Engine::LuaTable& peerTable) {
    _peerTable = peerTable;
    OnInitLuaFunc = peerTable.GetFunction("Init");
    OnAwakeLuaFunc = peerTable.GetFunction("Awake");
    OnSleepLuaFunc = peerTable.GetFunction("Sleep");
    OnUpdateLuaFunc = peerTable.GetFunction("Update");
}

void LuaUIContext::CallHook(const Engine::LuaFunction& fn) {
    if (HasFunction(fn)) fn.Invoke<void>(this);
}

void LuaUIContext::OnInit() { CallHook(OnInitLuaFunc); }

void LuaUIContext::OnAwake() {
    CallHook(OnAwakeLuaFunc);
    Awaked();
}

void LuaUIContext::OnSleep() {
    CallHook(OnSleepLuaFunc);
    mEvents.Clear(this);
}

void LuaUIContext::OnUpdate() { CallHook(OnUpdateLuaFunc); }

}  // namespace Game::UISystem
