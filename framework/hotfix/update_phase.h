#pragma once
// The update phase the runner goes through before the main scene, until the update screen takes
// it over: an AssetUpdater on its own scene object checks for a patch; a resource update is
// downloaded only when accepted up front, otherwise declined. Every outcome lets the game go on.
#include <string>

#include "engine/core/object.h"
#include "framework/hotfix/update_event.h"

namespace Game::Hotfix {

class AssetUpdater;

struct UpdatePhaseOptions {
    bool acceptResUpdate = false;
};

enum class UpdatePhaseOutcome { NoUpdate, NewAppVersion, Declined, Installed, Failed };

const char* UpdatePhaseOutcomeName(UpdatePhaseOutcome outcome);

struct UpdatePhaseResult {
    UpdatePhaseOutcome outcome = UpdatePhaseOutcome::Failed;
    std::string detail;      // the error text, the new application version, or the size offered
    std::string resVersion;  // the installed resource version when the phase ended
};

class UpdatePhase {
public:
    explicit UpdatePhase(UpdatePhaseOptions options = {});
    ~UpdatePhase();  // destroys the updater's scene object
    UpdatePhase(const UpdatePhase&) = delete;
    UpdatePhase& operator=(const UpdatePhase&) = delete;

    // Polled once per frame by the runner's loop.
    bool IsDone() const { return m_done; }
    const UpdatePhaseResult& Result() const { return m_result; }

private:
    void OnEvent(UpdateEvent e, const UpdatePayload& payload);
    void End(UpdatePhaseOutcome outcome, std::string detail);

    UpdatePhaseOptions m_options;
    Engine::Ref<AssetUpdater> m_updater;
    bool m_done = false;
    UpdatePhaseResult m_result;
    bool m_downloading = false;
};

// Runs frames (Engine::Runtime::Step) until the phase is done; for runners without a loop of
// their own at this point.
UpdatePhaseResult RunUpdatePhase(const UpdatePhaseOptions& options = {});

}  // namespace Game::Hotfix
