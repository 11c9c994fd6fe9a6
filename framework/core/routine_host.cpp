/*
 * Keeps one reference to the application root for the whole process; Set replaces it, and passing
 * null clears it.
 */
#include "framework/core/routine_host.h"

#include "engine/core/component.h"
#include "engine/core/errors.h"

namespace GameFramework {
namespace {
// Built on first use, so it is ready whichever caller comes first.
Engine::Ref<Engine::Behaviour>& Host() {
    static Engine::Ref<Engine::Behaviour> host;
    return host;
}
}  // namespace

void RoutineHost::Set(Engine::Behaviour* host) { Host() = Engine::Ref<Engine::Behaviour>(host); }

Engine::Behaviour& RoutineHost::Get() {
    Engine::Behaviour* host = Host().Get();
    if (!host) throw Engine::InvalidOperationError("GameRoot未加载");
    return *host;
}

bool RoutineHost::Exists() { return static_cast<bool>(Host()); }

}  // namespace GameFramework
