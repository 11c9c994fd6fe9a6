#pragma once
// A widget's event (a button's click, a scroll rectangle's value change): listeners added and
// removed by token, called in the order they were added. Listeners that scripts add are marked
// so that a script's RemoveAllListeners leaves the engine's own (a list's recycling) in place. A listener that fails is logged
// ("<type> in <event name> listener: <message>") and the others still run; listeners added or
// removed while it is invoked take effect from the next invocation.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace Engine {

template <typename... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    explicit UIEvent(const char* name = "UIEvent") : m_name(name) {}
    // Copies (clones of a widget) start without listeners: listeners belong to their owner.
    UIEvent(const UIEvent& other) : m_name(other.m_name) {}
    UIEvent& operator=(const UIEvent&) { return *this; }

    int AddListener(Listener fn, bool fromScript = false) {
        m_listeners.push_back({++m_next, std::move(fn), fromScript});
        return m_next;
    }
    bool RemoveListener(int token) {
        return std::erase_if(m_listeners, [token](const Entry& e) { return e.token == token; }) > 0;
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    void RemoveScriptListeners() { std::erase_if(m_listeners, [](const Entry& e) { return e.fromScript; }); }
    int ListenerCount() const { return static_cast<int>(m_listeners.size()); }

    void Invoke(Args... args) {
        if (m_listeners.empty()) return;
        const std::vector<Entry> snapshot = m_listeners;
        for (const Entry& e : snapshot) {
            try {
                e.fn(args...);
            } catch (const std::exception& ex) {
                Debug::LogError(fmt::format("{} in {} listener: {}", ErrorTypeName(ex), m_name, ex.what()));
            }
        }
    }

private:
    struct Entry {
        int token;
        Listener fn;
        bool fromScript;
    };
    const char* m_name;
    std::vector<Entry> m_listeners;
    int m_next = 0;
};

}  // namespace Engine
