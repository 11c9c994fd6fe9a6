#pragma once
// The application's own events: going to the background and back (pause), losing and getting
// the focus, and the request to quit. Subsystems subscribe (the safety save, the Lua game);
// raising one also tells every live behaviour (OnApplicationPause / OnApplicationFocus) and,
// for quit, ends the run after this frame (Runtime::Quit).
#include <functional>

namespace Engine {

enum class ApplicationEventKind { Pause = 0, Focus = 1, Quit = 2 };

struct ApplicationEvent {
    ApplicationEventKind kind = ApplicationEventKind::Pause;
    bool value = false;  // Pause: paused; Focus: focused; Quit: true
};

class ApplicationEvents {
public:
    using Listener = std::function<void(const ApplicationEvent&)>;
    // Listeners are called in the order they subscribed; a failing one is logged.
    static int Subscribe(Listener listener);
    static void Unsubscribe(int token);
    static void Raise(const ApplicationEvent& event);
};

}  // namespace Engine
