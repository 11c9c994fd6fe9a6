/*
 * Names update events and passes each one on to the subscribed listeners in the order they joined.
 */
#include "framework/hotfix/update_event.h"

#include <algorithm>

namespace Game::Hotfix {

const char* UpdateEventName(UpdateEvent e) {
    switch (e) {
        case UpdateEvent::Error: return "Error";
        case UpdateEvent::NoUpdate: return "NoUpdate";
        case UpdateEvent::NewAppVersion: return "NewAppVersion";
        case UpdateEvent::NewResVersion: return "NewResVersion";
        case UpdateEvent::DownloadProgress: return "DownloadProgress";
        case UpdateEvent::DownloadComplete: return "DownloadComplete";
        case UpdateEvent::UpdateComplete: return "UpdateComplete";
    }
    return "Unknown";
}

int StateUpdateCallback::Add(UpdateListener listener) {
    // Counts up from 1 and is not reused, so a stale token can't remove a later listener.
    const int token = m_nextToken++;
    m_listeners.emplace_back(token, std::move(listener));
    return token;
}

void StateUpdateCallback::Remove(int token) {
    // An unknown token removes nothing.
    std::erase_if(m_listeners, [token](const auto& entry) { return entry.first == token; });
}

void StateUpdateCallback::Invoke(UpdateEvent e, const UpdatePayload& payload) const {
    // A listener removed during the round is still called in it; one added waits for the next.
    const auto snapshot = m_listeners;  // listeners may subscribe or leave while being called
    for (const auto& [token, listener] : snapshot)
        if (listener) listener(e, payload);
}

}  // namespace Game::Hotfix
