#include "framework/hotfix/update_phase.h"

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "framework/hotfix/asset_updater.h"
#include "framework/hotfix/asset_updater_config.h"

namespace Game::Hotfix {

const char* UpdatePhaseOutcomeName(UpdatePhaseOutcome outcome) {
    switch (outcome) {
        case UpdatePhaseOutcome::NoUpdate: return "NoUpdate";
        case UpdatePhaseOutcome::NewAppVersion: return "NewAppVersion";
        case UpdatePhaseOutcome::Declined: return "Declined";
        case UpdatePhaseOutcome::Installed: return "Installed";
        case UpdatePhaseOutcome::Failed: return "Failed";
    }
    return "Unknown";
}

UpdatePhase::UpdatePhase(UpdatePhaseOptions options) : m_options(options) {
    auto* object = Engine::SceneObject::Create("AssetUpdater");
    auto* updater = object->AddComponent<AssetUpdater>();
    m_updater = updater;
    updater->OnStateUpdate.Add([this](UpdateEvent e, const UpdatePayload& p) { OnEvent(e, p); });
    updater->CheckVersionFile();
}

UpdatePhase::~UpdatePhase() {
    if (auto* updater = m_updater.Get()) Engine::Object::DestroyImmediate(updater->GetSceneObject());
}

void UpdatePhase::End(UpdatePhaseOutcome outcome, std::string detail) {
    if (m_done) return;
    m_done = true;
    m_result = {outcome, std::move(detail), AssetUpdaterConfig::GetResVersion()};
}

void UpdatePhase::OnEvent(UpdateEvent e, const UpdatePayload& payload) {
    switch (e) {
        case UpdateEvent::NoUpdate:
            End(UpdatePhaseOutcome::NoUpdate, {});
            break;
        case UpdateEvent::NewAppVersion:
            End(UpdatePhaseOutcome::NewAppVersion, std::get<std::string>(payload));
            break;
        case UpdateEvent::NewResVersion: {
            const auto size = std::to_string(std::get<int32_t>(payload));
            if (!m_options.acceptResUpdate) {
                Engine::Debug::Log("HotFix::Resource update of " + size + " bytes declined");
                End(UpdatePhaseOutcome::Declined, size);
                break;
            }
            Engine::Debug::Log("HotFix::Resource update of " + size + " bytes accepted");
            if (auto* updater = m_updater.Get()) updater->UpdateResFiles();
            break;
        }
        case UpdateEvent::Error: {
            // During the download an Error names one file; the routine goes on and ends with a
            // final Error of its own. Before it, an Error ends the check.
            const auto* text = std::get_if<std::string>(&payload);
            const bool final = !text || text->starts_with("HotFix::Update not installed") || !m_downloading;
            if (final) End(UpdatePhaseOutcome::Failed, text ? *text : std::string());
            break;
        }
        case UpdateEvent::DownloadProgress:
            m_downloading = true;
            break;
        case UpdateEvent::DownloadComplete:
            End(UpdatePhaseOutcome::Installed, {});
            break;
        case UpdateEvent::UpdateComplete:
            break;
    }
}

// No time limit of its own: the updater ends every check within its deadline, and every
// transfer that falls below its minimum speed (AssetUpdaterConfig::Settings()).
UpdatePhaseResult RunUpdatePhase(const UpdatePhaseOptions& options) {
    UpdatePhase phase(options);
    while (!phase.IsDone()) {
        Engine::Runtime::Step();
        // Web transfers finish on their own thread; a frame a millisecond is plenty to notice.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return phase.Result();
}

}  // namespace Game::Hotfix
