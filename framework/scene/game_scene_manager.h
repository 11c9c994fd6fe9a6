#pragma once
// Scene changes on the scripts' request: the loading screen, the scene's bundle and the scene,
// the new scene's map, the UI framework switch, the scene's preloading domain, then the script's
// callback. The change runs as a routine on the application root, frame by frame.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/routine.h"
#include "framework/core/singleton.h"

namespace GameFramework::AssetSystem {
class IAssetBundleVisitor;
}

namespace Game::SceneSystem {

class GameSceneManager : public GameFramework::SingletonClass<GameSceneManager> {
public:
    // Starts DoChangeGameScene on the application root and returns at once.
    void ChangeGameScene(const std::string& sceneName, const std::string& assetBundleName, const std::string& uiFramework,
                         bool closeLoading, std::function<void()> luafunc);
    Engine::Routine DoChangeGameScene(std::string sceneName, std::string assetBundleName, std::string uiFramework, bool closeLoading,
                                      std::function<void()> luafunc);

    bool mIsChangingScene() const { return m_isChangingScene; }
    const std::shared_ptr<GameFramework::AssetSystem::IAssetBundleVisitor>& currentSceneAssetBundleVisitor() const {
        return m_currentSceneAssetBundleVisitor;
    }

private:
    bool m_isChangingScene = false;
    // Changes running at once (nothing stops a second one): the flag is down when all have ended.
    int m_running = 0;
    std::shared_ptr<GameFramework::AssetSystem::IAssetBundleVisitor> m_currentSceneAssetBundleVisitor;
};

}  // namespace Game::SceneSystem
