#pragma once
// The application root: the component of the main scene that brings every manager up in a fixed
// order over several frames, drives their per-frame updates in a fixed order and hosts the
// routines other subsystems start (scene changes, UI framework switches, script asset loads).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace GameFramework::AssetSystem {
class AssetBundleManifestVisitor;
}

namespace GameFramework {

class GameRoot : public Engine::Behaviour {
    VELMORA_TYPE(GameRoot, Engine::Behaviour)
public:
    // Raises "GameRoot未加载" while no root exists.
    static GameRoot& Instance();
    static bool HasInstance();
    static bool IsGamePlaying() { return true; }

    bool isGamePlaying = false;

    // Set when the start-up sequence failed (its error text); the game cannot run then.
    static const std::string& StartupError();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

protected:
    Engine::Routine DoInitGameRoot();
    // Runs one manager's per-frame update; an error is logged as "<type> in <name>.Update: ...".
    static void UpdateManager(const char* name, const std::function<void()>& update);
    static void SetStartupError(std::string error);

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
