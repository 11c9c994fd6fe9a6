/*
 * Binds the script classes of the engine and the framework to Lua by calling each module's own
 * registration function, one after another in a fixed order.
 */
#include "framework/app/script_classes.h"

#include "engine/input/input_lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/prefs/preferences_lua.h"
#include "engine/tween/tween_lua.h"
#include "framework/audio/audio_lua.h"
#include "framework/base/base_lua.h"
#include "framework/config/config_lua.h"
#include "framework/core/core_lua.h"
#include "framework/gridmap/gridmap_lua.h"
#include "framework/hotfix/hotfix_lua.h"
#include "framework/scene/scene_lua.h"
#include "framework/sdk/sdk_lua.h"
#include "framework/storage/storeable_lua.h"
#include "framework/ui/ui_lua.h"

namespace GameFramework {

void RegisterScriptClasses() {
    // The initializer of a function-local static runs on the first call, and concurrent first
    // callers wait for it to finish. If a registration throws, the static stays uninitialized and
    // the next call starts again from BindEngineCore.
    static const bool done = [] {
        Engine::Lua::BindEngineCore();
        Engine::Lua::BindTween();
        Engine::Lua::BindInput();
        Engine::Lua::BindPreferences();
        Base::RegisterLuaClasses();
        RegisterCoreLuaClasses();
        Audios::RegisterLuaClasses();
        ConfigureSystem::RegisterLuaClasses();
        StoreableSystem::RegisterLuaClasses();
        Game::Hotfix::RegisterLuaClasses();
        Game::GridMapSystem::RegisterLuaClasses();
        Game::SDK::RegisterLuaClasses();
        Game::SceneSystem::RegisterLuaClasses();
        Game::UISystem::RegisterLuaClasses();
        return true;
    }();
    (void)done;
}

}  // namespace GameFramework
