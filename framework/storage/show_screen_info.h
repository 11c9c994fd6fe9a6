#pragma once
// The safety save: when the application loses the focus, goes to the background or quits, and
// whenever an error is logged, the Lua game is asked to save its data ("DataMgr.Save") and the map
// manager to save the current map. Nothing is saved while a scene change runs.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace Game::Common {

class ShowScreenInfo : public Engine::Behaviour {
    VELMORA_TYPE(ShowScreenInfo, Engine::Behaviour)
public:
    // One safety save (every trigger passes false).
    void Save(bool isAsync);

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focusStatus) override;
    void OnApplicationPause(bool pauseStatus) override;
    void OnApplicationQuit() override;

    const std::string& LastErrorMsg() const { return lastErrorMsg; }

private:
    void OnLogMessage(const std::string& message, Engine::LogType type);

    std::string lastErrorMsg;
    int m_logToken = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // main thread only
};

}  // namespace Game::Common
