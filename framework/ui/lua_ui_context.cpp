/*
 * Runs a UI context from a Lua table: ConnectLua stores the table, BindHooks caches its functions,
 * and the lifecycle overrides call them with the context as argument. During a script reload,
 * Create and ConnectLua reuse the live context and table instead of replacing them.
 */
#include "framework/ui/lua_ui_context.h"

#include "engine/lua/lua.h"
#include "framework/ui/lua_value_cast.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/loading_ui_context.h"
#include "framework/ui/ui_manager.h"

namespace Game::UISystem {

std::shared_ptr<LuaUIContext> LuaUIContext::LiveDuringReload(const std::string& name) {
    if (!GameFramework::LuaRuntimeSystem::LuaManager::IsReloading()) return nullptr;
    auto& ui = UIManager::Instance();
    // The loading context is looked at separately, before the manager's list of contexts.
    if (ui.loadingContext() && ui.loadingContext()->mKey() == name) return ui.loadingContext();
    for (const auto& context : ui.AllContexts())
        if (context->mKey() == name) return std::dynamic_pointer_cast<LuaUIContext>(context);
    return nullptr;
}

std::shared_ptr<LuaUIContext> LuaUIContext::Create(const std::string& name) {
    // A reloaded script asks again for the context it made at start-up: it gets the live one.
    if (auto live = LiveDuringReload(name)) return live;
    auto context = std::make_shared<LuaUIContext>(name);
    UIManager::Instance().RegisterContext(context);
    return context;
}

void LuaUIContext::ConnectLua(const Engine::LuaTable& peerTable) {
    // Patching keeps the table the context already holds, with its identity; the new table is
    // adopted only outside a reload or when none was connected.
    if (GameFramework::LuaRuntimeSystem::LuaManager::IsReloading() && _peerTable)
        GameFramework::LuaRuntimeSystem::LuaManager::Instance()->PatchDuringReload(_peerTable, peerTable);
    else
        _peerTable = peerTable;
    // Needed on both paths, since the cached functions would otherwise still be those from before.
    BindHooks();
}

void LuaUIContext::BindHooks() {
    const Engine::LuaTable& peerTable = _peerTable;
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
    // The script's hook finishes before the context is reported as awake.
    CallHook(OnAwakeLuaFunc);
    Awaked();
}

void LuaUIContext::OnSleep() {
    CallHook(OnSleepLuaFunc);
    // Clearing after the hook also removes listeners that the Sleep function itself registers.
    mEvents.Clear(this);
}

void LuaUIContext::OnUpdate() { CallHook(OnUpdateLuaFunc); }

}  // namespace Game::UISystem
