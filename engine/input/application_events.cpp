/*
 * Keeps one process-wide list of listeners for pause, focus and quit, and passes each raised event
 * first to them and then to the runtime. Subscribing gives out a token, which is what a listener
 * needs to leave. Everything runs synchronously on the caller's stack, without locking.
 */
#include "engine/input/application_events.h"

#include <vector>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace Engine {
namespace {

struct Entry {
    int token;
    ApplicationEvents::Listener listener;
};

struct Listeners {
    std::vector<Entry> entries;
    // Starts at 1 and only grows, so 0 is never handed out and a removed listener's token is not
    // reused.
    int next = 1;
};

Listeners& L() {
    static Listeners listeners;
    return listeners;
}

const char* KindName(ApplicationEventKind kind) {
    switch (kind) {
        case ApplicationEventKind::Pause: return "pause";
        case ApplicationEventKind::Focus: return "focus";
        case ApplicationEventKind::Quit: return "quit";
    }
    return "application";
}

}  // namespace

int ApplicationEvents::Subscribe(Listener listener) {
    // Refused here because calling an empty function in Raise would throw for every event.
    if (!listener) throw ArgumentNullError("listener");
    auto& l = L();
    l.entries.push_back({l.next, std::move(listener)});
    return l.next++;
}

void ApplicationEvents::Unsubscribe(int token) {
    std::erase_if(L().entries, [token](const Entry& e) { return e.token == token; });
}

void ApplicationEvents::Raise(const ApplicationEvent& event) {
    // Listeners may subscribe or leave while being told: walk a copy.
    const std::vector<Entry> entries = L().entries;
    // A listener removed during the walk is still in the copy and gets this event; one added waits
    // for the next.
    for (const auto& e : entries) {
        try {
            e.listener(event);
        } catch (const std::exception& ex) {
            Debug::LogError(std::string(ErrorTypeName(ex)) + " in " + KindName(event.kind) + " listener: " + ex.what());
        }
    }
    switch (event.kind) {
        case ApplicationEventKind::Pause: Runtime::SendApplicationPause(event.value); break;
        case ApplicationEventKind::Focus: Runtime::SendApplicationFocus(event.value); break;
        case ApplicationEventKind::Quit: Runtime::Quit(); break;
    }
}

}  // namespace Engine
