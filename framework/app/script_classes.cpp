#include "framework/app/script_classes.h"

#include "engine/lua/lua_engine.h"
#include "framework/hotfix/hotfix_lua.h"

namespace GameFramework {

void RegisterScriptClasses() {
    static const bool done = [] {
        Engine::Lua::BindEngineCore();
        Game::Hotfix::RegisterLuaClasses();
        return true;
    }();
    (void)done;
}

}  // namespace GameFramework
