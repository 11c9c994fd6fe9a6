#pragma once
// The outcome of an update phase, told from the asset updater's events (the runner's "update
// phase ended" line), and the headless update phase the runner goes through for a game without
// an update scene: an AssetUpdater on its own scene object checks for a patch; a resource update
// is downloaded only when accepted up front, otherwise declined. Every outcome lets the game go on.
#include <optional>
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

// Fed every event of one updater; done at the first outcome that ends the phase. During a
// download an Error names one file and the download goes on: only its final Error ends it.
class UpdateOutcome {
public:
    void OnEvent(UpdateEvent e, const UpdatePayload& payload);
    // The resource update offered was not taken.
    void Decline();
    bool IsDone() const { return m_done; }
    const UpdatePhaseResult& Result() const { return m_result; }
    // The bytes of the resource update offered, once one was.
    std::optional<int32_t> OfferedBytes() const { return m_offered; }

private:
    void End(UpdatePhaseOutcome outcome, std::string detail);

    bool m_done = false;
    bool m_downloading = false;
    std::optional<int32_t> m_offered;
    UpdatePhaseResult m_result;
};

// "HotFix::Resource update of <n> bytes accepted" / "... declined": the answer, as logged.
void LogResUpdateAnswer(int32_t bytes, bool accepted);

class UpdatePhase {
public:
    explicit UpdatePhase(UpdatePhaseOptions options = {});
    ~UpdatePhase();  // destroys the updater's scene object
    UpdatePhase(const UpdatePhase&) = delete;
    UpdatePhase& operator=(const UpdatePhase&) = delete;

    // Polled once per frame by the runner's loop.
    bool IsDone() const { return m_outcome.IsDone(); }
    const UpdatePhaseResult& Result() const { return m_outcome.Result(); }

private:
    void OnEvent(UpdateEvent e, const UpdatePayload& payload);

    UpdatePhaseOptions m_options;
    Engine::Ref<AssetUpdater> m_updater;
    UpdateOutcome m_outcome;
};

// Runs frames (Engine::Runtime::Step) until the phase is done; for runners without a loop of
// their own at this point.
UpdatePhaseResult RunUpdatePhase(const UpdatePhaseOptions& options = {});

}  // namespace Game::Hotfix
