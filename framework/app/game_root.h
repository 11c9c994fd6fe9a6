#pragma once
// The application root: the component of the main scene that brings every manager up in a fixed
// order over several frames, drives their per-frame updates in a fixed order and hosts the
// routines other subsystems start (scene changes, UI framework switches, script asset loads).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace GameFramework::AssetSystem {
class AssetBundleManifestVisitor;
}

namespace GameFramework {

// Where the start-up sequence stopped for good.
enum class StartupStage {
    Managers,       // a manager could not come up (e.g. a damaged manifest bundle)
    Scripts,        // a script of the start-up ("Game", the UI contexts, the models) failed to compile or run
    MissingModule,  // a module that the scripts require does not exist
    GameStart,      // Game.Start raised an error, or the scripts define no Game.Start
};

struct StartupFailure {
    StartupStage stage;
    std::string reason;  // one line
};

class GameRoot : public Engine::Behaviour {
    VELMORA_TYPE(GameRoot, Engine::Behaviour)
public:
    // Raises "GameRoot未加载" while no root exists.
    static GameRoot& Instance();
    static bool HasInstance();
    static bool IsGamePlaying() { return true; }

    bool isGamePlaying = false;

    // Set when the start-up sequence failed; the game cannot run then.
    static const std::optional<StartupFailure>& StartupFailed();
    // True once Game.Start has returned without an error.
    static bool GameStarted();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

protected:
    Engine::Routine DoInitGameRoot();
    // Runs one manager's per-frame update; an error is logged as "<type> in <name>.Update: ...".
    static void UpdateManager(const char* name, const std::function<void()>& update);
    // Logs the failure as an error (with the trace, when there is one); the first one recorded
    // is the run's reason, its first line.
    static void FailStartup(StartupStage stage, const std::string& reason, const std::string& trace = {});
    static void SetGameStarted();
    // False (and the start-up failed) when a script the start-up loaded could not load. The entry
    // module failing ends the start-up: without it there is no game to start.
    static bool ScriptsLoaded();
    // LuaManager.StartGame, with its failures recorded instead of escaping the routine.
    static void StartLuaGame();

private:
    std::shared_ptr<AssetSystem::AssetBundleManifestVisitor> m_manifestVisitor;
};

}  // namespace GameFramework

namespace Game {

class VelmoraGameRoot : public GameFramework::GameRoot {
    VELMORA_TYPE(VelmoraGameRoot, GameFramework::GameRoot)
public:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    Engine::Routine Init();
    void InitAppEnv();
};

}  // namespace Game
