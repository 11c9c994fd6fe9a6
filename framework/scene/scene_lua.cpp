/*
 * Exposes the scene-change manager and the UI sync controller to Lua scripts under their dotted
 * names. One function does all the binding, and scripts then reach the live objects through the
 * Instance property or the static Get calls.
 */
#include "framework/scene/scene_lua.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "framework/scene/game_scene_manager.h"
#include "framework/scene/scene_ui_sync_controller.h"

namespace Game::SceneSystem {

void RegisterLuaClasses() {
    // The initialiser of a function-local static runs once, even with concurrent callers, so a
    // repeated call registers nothing twice.
    static const bool done = [] {
        using namespace Engine::Lua;
        BindEngineCore();
        using M = GameSceneManager;
        Class<M>("Game.SceneSystem.GameSceneManager")
            .StaticProperty("Instance", [] { return &M::Instance(); })
            .Method("ChangeGameScene", &M::ChangeGameScene, Defaults(std::function<void()>()),
                    Names{"sceneName", "assetBundleName", "uiFramework", "closeLoading", "luafunc"})
            .Property("mIsChangingScene", &M::mIsChangingScene);
        using S = SceneUISyncController;
        // Each lambda picks one C++ overload of Get by its parameter type; the bare name would be
        // ambiguous.
        Class<S>("Game.SceneSystem.SceneUISyncController")
            .Base<Engine::Behaviour>()
            .Static("Get", [](Engine::Transform* t) { return S::Get(t); }, Names{"transform"})
            .Static("Get", [](Engine::SceneObject* o) { return S::Get(o); }, Names{"gameObject"})
            .Method("SetSyncTransform", &S::SetSyncTransform, Names{"transform"})
            .Method("RemoveSyncTransform", &S::RemoveSyncTransform, Names{"transform"});
        return true;
    }();
    (void)done;
}

}  // namespace Game::SceneSystem
