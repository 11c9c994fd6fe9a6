/*
 * Changes the game's scene in a routine that spreads over many frames. It shows the loading
 * screen, loads the bundle and then the scene, builds the grid map, switches the UI framework and
 * waits for the loading tasks under the scene's name; last come hiding the screen, if asked for,
 * and the callback. Failures in loading the bundle or the scene are gathered in one text that ends
 * the change early. A count of running changes keeps the changing flag up while several overlap.
 */
#include "framework/scene/game_scene_manager.h"

#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/ascii.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/core/routine_host.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/loading/loading_task.h"
#include "framework/loading/preloading_manager.h"
#include "framework/ui/ui_manager.h"

namespace Game::SceneSystem {

using GameFramework::AssetSystem::AssetBundleManager;
using GameFramework::Loading::AsyncOperationTask;
using GameFramework::Loading::PreloadingManager;
using Game::UISystem::UIManager;

// Does not wait for the change to finish; the callback tells the caller of success.
void GameSceneManager::ChangeGameScene(const std::string& sceneName, const std::string& assetBundleName, const std::string& uiFramework,
                                       bool closeLoading, std::function<void()> luafunc) {
    GameFramework::RoutineHost::Get().StartRoutine(
        DoChangeGameScene(sceneName, assetBundleName, uiFramework, closeLoading, std::move(luafunc)));
}

// The parameters are taken by value because the routine outlives the call: references to the
// caller's strings could dangle after the first wait.
Engine::Routine GameSceneManager::DoChangeGameScene(std::string sceneName, std::string assetBundleName, std::string uiFramework,
                                                    bool closeLoading, std::function<void()> luafunc) {
    const std::string bundleName = Engine::AsciiLower(std::move(assetBundleName));
    m_isChangingScene = true;
    ++m_running;
    // However the change ends (an error, its host destroyed), it is no longer running: the safety
    // save waits only while a change really runs.
    struct Running {
        GameSceneManager& self;
        ~Running() {
            // With two changes overlapping the count is 2; the first to end leaves 1 and the flag
            // stays up, the second brings it to 0 and clears it.
            if (--self.m_running == 0) self.m_isChangingScene = false;
        }
    } running{*this};

    auto& preloading = PreloadingManager::Instance();
    preloading.ClearLoadingTaskDomainName(sceneName);
    UIManager::Instance().ShowLoading(sceneName);

    std::string failure;
    std::shared_ptr<GameFramework::AssetSystem::IAssetBundleVisitor> visitor;
    try {
        visitor = AssetBundleManager::GetInstance().LoadAssetBundleAsync(bundleName, false);
    } catch (const std::exception& e) {
        // The error is only noted, so that it takes the same way out as a failed bundle or scene
        // below.
        failure = std::string(Engine::ErrorTypeName(e)) + ": " + e.what();
    }
    // A null visitor without an exception does not count as a failure: the scene is then loaded
    // without waiting for a bundle.
    if (visitor) {
        while (!visitor->IsDone()) co_await Engine::NextFrame{};
        if (visitor->IsFailed()) failure = "the bundle " + bundleName + " could not be loaded";
    }
    if (failure.empty()) {
        auto operation = Engine::SceneManager::LoadSceneAsync(sceneName);
        preloading.PushLoadingTask(sceneName, AsyncOperationTask::Create(operation, 1));
        while (!operation->IsDone()) co_await Engine::NextFrame{};
        if (operation->Failed()) failure = "the scene " + sceneName + " could not be loaded";
    }
    if (!failure.empty()) {
        // Nothing to show: say why and give the player the screen back; the callback is not called.
        Engine::Debug::LogError("Scene change to " + sceneName + " failed: " + failure);
        UIManager::Instance().HideLoading();
        co_return;
    }
    // Replaced only once the new scene has loaded, so a failed change leaves the old holder in
    // place.
    m_currentSceneAssetBundleVisitor = std::move(visitor);  // the previous scene's bundle is given back

    co_await Game::GridMapSystem::GridMapManager::Instance().CreateMap(sceneName);
    co_await UIManager::Instance().DoChangeActivitedUIFramework(uiFramework);
    while (!preloading.IsLoadingDomainDone(sceneName)) co_await Engine::NextFrame{};

    // Lowered before the callback, which would otherwise still see a change under way, as the
    // guard clears the flag only when the routine ends. If another change is running the count is
    // above 1 and the flag stays up.
    if (m_running == 1) m_isChangingScene = false;
    if (closeLoading) UIManager::Instance().HideLoading();
    if (luafunc) luafunc();
}

}  // namespace Game::SceneSystem
