/*
 * Reduces an updater's stream of events to one result and runs a whole update without a user
 * interface. UpdatePhase creates the updater, listens to it and hands each event to an
 * UpdateOutcome, which records the offer and the first ending. An offer is answered at once from
 * the options, by starting the download or by declining. RunUpdatePhase steps frames until that
 * result is there.
 */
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

void UpdateOutcome::End(UpdatePhaseOutcome outcome, std::string detail) {
    // The first ending stands; a later event can't replace the result a caller may already have
    // read.
    if (m_done) return;
    m_done = true;
    m_result = {outcome, std::move(detail), AssetUpdaterConfig::GetResVersion()};
}

// The detail is the size offered, so an offer of 2048 bytes gives "2048".
void UpdateOutcome::Decline() { End(UpdatePhaseOutcome::Declined, m_offered ? std::to_string(*m_offered) : std::string()); }

void UpdateOutcome::OnEvent(UpdateEvent e, const UpdatePayload& payload) {
    switch (e) {
        case UpdateEvent::NoUpdate:
            End(UpdatePhaseOutcome::NoUpdate, {});
            break;
        case UpdateEvent::NewAppVersion: {
            const auto* version = std::get_if<std::string>(&payload);
            End(UpdatePhaseOutcome::NewAppVersion, version ? *version : std::string());
            break;
        }
        case UpdateEvent::NewResVersion:
            if (const auto* bytes = std::get_if<int32_t>(&payload)) m_offered = *bytes;
            break;
        case UpdateEvent::Error: {
            // During the download an Error names one file; the routine goes on and ends with a
            // final Error of its own. Before it, an Error ends the check.
            const auto* text = std::get_if<std::string>(&payload);
            // An Error with no text also ends the phase. The prefix is matched against the message
            // itself, so the text the updater sends and this literal have to change together.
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

void LogResUpdateAnswer(int32_t bytes, bool accepted) {
    Engine::Debug::Log("HotFix::Resource update of " + std::to_string(bytes) + " bytes " + (accepted ? "accepted" : "declined"));
}

UpdatePhase::UpdatePhase(UpdatePhaseOptions options) : m_options(options) {
    auto* object = Engine::SceneObject::Create("AssetUpdater");
    auto* updater = object->AddComponent<AssetUpdater>();
    m_updater = updater;
    // The listener keeps a bare pointer to this object, so the object must stay where it is and
    // its destructor has to take the updater down.
    updater->OnStateUpdate.Add([this](UpdateEvent e, const UpdatePayload& p) { OnEvent(e, p); });
    // Comes last so that an event raised by the check finds the listener and m_updater in place.
    updater->CheckVersionFile();
}

UpdatePhase::~UpdatePhase() {
    if (auto* updater = m_updater.Get()) Engine::Object::DestroyImmediate(updater->GetSceneObject());
}

void UpdatePhase::OnEvent(UpdateEvent e, const UpdatePayload& payload) {
    m_outcome.OnEvent(e, payload);
    // Relies on the call above, which stores the size offered.
    if (e != UpdateEvent::NewResVersion || !m_outcome.OfferedBytes()) return;
    const int32_t bytes = *m_outcome.OfferedBytes();
    LogResUpdateAnswer(bytes, m_options.acceptResUpdate);
    if (!m_options.acceptResUpdate) {
        m_outcome.Decline();
        return;
    }
    if (auto* updater = m_updater.Get()) updater->UpdateResFiles();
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
    // Copied out before phase and its updater are destroyed.
    return phase.Result();
}

}  // namespace Game::Hotfix
