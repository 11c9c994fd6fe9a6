#pragma once
// Small helpers for Lua references held by the UI system.
// ToLuaValue: a held Lua table or function seen as a plain Lua value.
#include "engine/lua/lua_ref.h"

namespace Game::UISystem {

inline Engine::LuaValue ToLuaValue(const Engine::LuaRef& ref) {
    lua_State* L = ref.State();
    if (!L) return Engine::LuaValue();
    ref.Push(L);
    Engine::LuaValue value(L, -1);
    lua_pop(L, 1);
    return value;
}

// Whether a hook was found: an absent function holds no reference at all, so this costs no
// registry read (unlike asking for the value's type).
inline bool HasFunction(const Engine::LuaFunction& fn) { return fn.State() != nullptr; }

}  // namespace Game::UISystem
