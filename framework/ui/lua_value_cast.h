#pragma once
// A held Lua table or function seen as a plain Lua value (shares nothing but the Lua value).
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

}  // namespace Game::UISystem
