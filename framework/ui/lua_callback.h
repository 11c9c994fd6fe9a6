#pragma once
// A script's registration for a UI component's callback: the `self` value the script chose, its
// Lua function and an optional parameter. Calls that fail are logged as
// "<type> in <Class>.<callback> on "<object>": <message>" and the component goes on.
#include <exception>

#include <fmt/format.h>

#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/lua/lua.h"

namespace Game::UISystem {

struct LuaCallback {
    Engine::LuaValue self;
    Engine::LuaFunction func;
    Engine::LuaValue param;

    bool IsSet() const { return !func.IsNil() && func.State() != nullptr; }
    void Clear() { *this = LuaCallback(); }
};

// Calls fn(args...) and logs a failure against `owner`.
template <typename... Args>
void CallLogged(const Engine::LuaFunction& fn, const Engine::Component& owner, const char* callback, const Args&... args) {
    if (fn.IsNil() || !fn.State()) return;
    const Engine::LuaFunction keep = fn;  // the call may replace the registration
    try {
        keep.Invoke<void>(args...);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(fmt::format("{} in {}.{} on \"{}\": {}", Engine::ErrorTypeName(e), owner.GetType().name, callback,
                                            owner.GetSceneObject() ? owner.GetSceneObject()->GetName() : "", e.what()));
    }
}

}  // namespace Game::UISystem
