#pragma once
// What the asset updater reports, and the multicast callback it reports through.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace Game::Hotfix {

enum class UpdateEvent : int32_t {
    Error = 0,
    NoUpdate = 1,
    NewAppVersion = 2,
    NewResVersion = 3,
    DownloadProgress = 4,
    DownloadComplete = 5,
    UpdateComplete = 6,  // defined, never raised
};

const char* UpdateEventName(UpdateEvent e);

// Nothing; a string (Error, NewAppVersion); a 32-bit size (NewResVersion); a fraction in [0, 1]
// (DownloadProgress).
using UpdatePayload = std::variant<std::monostate, std::string, int32_t, float>;

using UpdateListener = std::function<void(UpdateEvent, const UpdatePayload&)>;

// Subscribers are called in subscription order; one may unsubscribe itself while being called.
class StateUpdateCallback {
public:
    int Add(UpdateListener listener);
    void Remove(int token);
    bool Empty() const { return m_listeners.empty(); }
    void Invoke(UpdateEvent e, const UpdatePayload& payload) const;

private:
    std::vector<std::pair<int, UpdateListener>> m_listeners;
    int m_nextToken = 1;
};

}  // namespace Game::Hotfix
