#pragma once
// The root of the UI system: the "UIRoot" object with the UI camera under it, the registry of
// contexts, the frameworks read from the Lua table "UIConfig", the framework switch, the
// loading context and the UI event router.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/routine.h"
#include "framework/core/singleton.h"
#include "framework/events/event_router.h"
#include "framework/ui/ui_types.h"

namespace Engine {
class Behaviour;
class Camera;
class Component;
class Transform;
}  // namespace Engine

namespace Game::UI::Effects {
class CircleWipe;
}

namespace Game::UISystem {

class LoadingUIContext;

class UIManager : public GameFramework::SingletonClass<UIManager> {
public:
    UIManager();
    ~UIManager();

    void Init();
    void Start();
    void Update();
    // Starts the switch on the application's routine host (the root) and returns at once.
    void ChangeUIFramework(const std::string& key);
    // The switch itself, for routines that run it nested.
    Engine::Routine DoChangeActivitedUIFramework(std::string key);
    void RegisterContext(const std::shared_ptr<IUIContext>& context);

    void ShowLoading(const std::string& loadingDomainName);
    void HideLoading();
    void ShowTinyLoading();
    void HideTinyLoading();

    std::vector<std::shared_ptr<IUIContext>> AllContexts() const { return allContexts; }
    bool isStarted() const { return m_isStarted; }
    Engine::Camera* UICamera() const;
    // The circle-wipe effect on the UI camera's object, or null.
    Game::UI::Effects::CircleWipe* CircleWipe() const;
    GameFramework::EventSystem::EventRouter<int>* mUIEventRouter() const;
    Engine::Transform* root() const;
    const std::shared_ptr<LoadingUIContext>& loadingContext() const { return m_loadingContext; }
    const IUIFramework* FindFramework(const std::string& key) const;
    IUIContext* FindContext(const std::string& key) const;

private:
    void InitUISystemFromLua();

    std::unordered_map<std::string, std::unique_ptr<IUIFramework>> allUIFrameworks;
    std::vector<std::shared_ptr<IUIContext>> allContexts;  // registration order
    std::unordered_map<std::string, size_t> m_contextIndex;
    std::shared_ptr<LoadingUIContext> m_loadingContext;
    bool m_isStarted = false;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

}  // namespace Game::UISystem
