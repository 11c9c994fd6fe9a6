#pragma once
// The update scene, the application's first scene ("bin/Update.scene.json" of the package): its
// HotfixView, on the object that carries the AssetUpdater, drives the updater frame by frame in
// the runner's loop and loads "Main" after every outcome. The runner answers the update prompt
// as a player does, with a press and a release at the button's place on the screen through the
// input system: "BtnConfirm" with --accept-update, otherwise "BtnCancel".
#include <memory>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "framework/hotfix/update_phase.h"

namespace Engine {
class Button;
}  // namespace Engine

namespace Game::Hotfix {
class HotfixView;
}

namespace Velmora {

class BuiltinSceneBundles;

struct UpdateSceneOptions {
    bool answer = true;        // press a prompt button (false: the player at the window answers)
    bool accept = false;       // the button: "BtnConfirm", else "BtnCancel"
    bool screenshots = false;  // "update_prompt.png" and "update_progress.png" into the screenshot folder
};

class UpdateScene {
public:
    static constexpr const char* kName = "Update";
    // How long the prompt shows (game time) before the runner's press, as a player reads it first.
    static constexpr double kAnswerDelay = 0.5;

    // The scene's description, or nothing when the game has none. Throws ZipArchiveError for a
    // damaged package.
    static std::optional<std::string> Description();

    // Opens the bundles its elements draw with and loads the scene at once (before the first
    // frame). Throws with the reason when the scene cannot be built or has no HotfixView.
    UpdateScene(const std::string& description, UpdateSceneOptions options);
    ~UpdateScene();
    UpdateScene(const UpdateScene&) = delete;
    UpdateScene& operator=(const UpdateScene&) = delete;

    // Between two frames: answers the prompt. True once another scene ("Main") has replaced it.
    bool AfterFrame();
    // The outcome so far (declined when the prompt was answered with "BtnCancel").
    Game::Hotfix::UpdatePhaseResult Result() const;

private:
    void OnEvent(Game::Hotfix::UpdateEvent e, const Game::Hotfix::UpdatePayload& payload);
    void Press(Engine::Button& button);

    UpdateSceneOptions m_options;
    std::unique_ptr<BuiltinSceneBundles> m_bundles;
    Engine::Ref<Game::Hotfix::HotfixView> m_view;
    int m_listener = 0;
    Game::Hotfix::UpdateOutcome m_outcome;
    std::optional<double> m_promptShownAt;
    bool m_answered = false;
    std::optional<Engine::Vector2> m_release;  // where the press is released after the next frame
    bool m_progressShot = false;
};

}  // namespace Velmora
