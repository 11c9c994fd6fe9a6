#pragma once
// The update screen: on the scene object that carries the asset updater, it shows the installed
// versions, runs the version check, asks the player about a resource update, shows the download,
// and after every outcome loads the scene "Main" (once, whatever the updater reports after).
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timer/timer.h"
#include "engine/tween/tween.h"
#include "framework/hotfix/update_event.h"

namespace Engine {
class Button;
class Slider;
class Text;
class Transform;
}  // namespace Engine

namespace Game::Hotfix {

class AssetUpdater;

class HotfixView : public Engine::Behaviour {
    VELMORA_TYPE(HotfixView, Engine::Behaviour)
public:
    static constexpr const char* kMainScene = "Main";
    static constexpr double kLoadDelay = 2, kCompleteDelay = 3;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

    void SetVersionData();
    void CheckUpdate();
    void ShowTips(const std::string& text);
    void HideTips();
    void ShowUpdateTips(int64_t fileSize);
    void StartUpdate();
    void UpdateProgress(float percent);
    void OnComplete();
    void OnAssetUpdate(UpdateEvent e, const UpdatePayload& payload);

    Engine::Ref<Engine::Text> m_AppVersion, m_ResVersion, m_Tips, m_ProgressValue, m_UpdateText;
    Engine::Ref<Engine::Slider> m_Progress;
    Engine::Ref<Engine::Transform> m_UpdateTips;
    Engine::Ref<Engine::Button> m_BtnCancel, m_BtnConfirm;
    Engine::Ref<AssetUpdater> m_AssetUpdater;
    Engine::Sequence m_TipsSequence;
    float m_UpdateSize = 0;

private:
    int m_listener = 0;
    bool m_completing = false;
    Engine::Timer::Id m_completeTimer = 0, m_loadTimer = 0;
};

}  // namespace Game::Hotfix
