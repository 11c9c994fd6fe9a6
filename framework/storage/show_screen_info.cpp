#include "framework/storage/show_screen_info.h"

#include "engine/core/errors.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/threads.h"
#include "engine/lua/lua.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/lua/lua_manager.h"
#include "framework/scene/game_scene_manager.h"

namespace Game::Common {

VELMORA_DEFINE_TYPE(ShowScreenInfo, "Game.Common.ShowScreenInfo") {}

void ShowScreenInfo::Awake() {
    Engine::SceneManager::DontDestroyOnLoad(GetSceneObject());
    // The listener is copied on whichever thread logs: it holds no engine handle, only a flag
    // that the main thread reads before it touches the component.
    auto alive = m_alive;
    m_logToken = Engine::Debug::AddLogListener([this, alive](const std::string& message, const std::string&, Engine::LogType type) {
        if (type != Engine::LogType::Error) return;
        if (Engine::MainThread::IsMainThread()) {
            if (*alive) OnLogMessage(message, type);
            return;
        }
        // A worker's error: the game's scripts and the map live on the main thread.
        Engine::MainThread::Post([this, alive, message, type] {
            if (*alive) OnLogMessage(message, type);
        });
    });
}

void ShowScreenInfo::OnDestroy() {
    *m_alive = false;
    Engine::Debug::RemoveLogListener(m_logToken);
}

void ShowScreenInfo::OnApplicationFocus(bool focusStatus) {
    if (!focusStatus) Save(false);
}

void ShowScreenInfo::OnApplicationPause(bool pauseStatus) {
    if (pauseStatus) Save(false);
}

void ShowScreenInfo::OnApplicationQuit() { Save(false); }

void ShowScreenInfo::OnLogMessage(const std::string& message, Engine::LogType type) {
    // Errors only (the engine's log has no separate assert or exception levels).
    if (type != Engine::LogType::Error || message == lastErrorMsg) return;
    lastErrorMsg = message;
    Save(false);
}

void ShowScreenInfo::Save(bool isAsync) {
    if (SceneSystem::GameSceneManager::Instance().mIsChangingScene()) return;
    try {
        using GameFramework::LuaRuntimeSystem::LuaManager;
        // Before the scripts run there is no game data to save.
        if (LuaManager::HasInstance())
            if (Engine::LuaEnv* env = LuaManager::Instance()->GetLuaEnv())
                env->DoString(std::string("DataMgr.Save(") + (isAsync ? "True" : "False") + ")", "chunk");
        GridMapSystem::GridMapManager::Instance().SaveMap(isAsync);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
    }
}

}  // namespace Game::Common
