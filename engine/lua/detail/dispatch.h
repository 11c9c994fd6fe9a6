#pragma once
// Internal to the binding layer's sources: the C entry points Lua calls and the helpers that
// build per-environment tables.
#include "engine/lua/detail/class_info.h"

namespace Engine::Lua::Detail {

void PushMetatable(lua_State* L, const ClassInfo* cls);
void PushClassTable(lua_State* L, const ClassInfo* cls);
// Installs CS, typeof and the helper table into a fresh state.
void InstallBindings(lua_State* L);
// Raises the text a failed C++ call left in the environment, with the caller's position.
int RaiseStored(lua_State* L);
// The engine's object test seen from Lua: nil, or a handle whose object was destroyed.
bool IsNullValue(lua_State* L, int idx);
// Stores the current exception's message for RaiseStored.
void StoreCurrentException(lua_State* L) noexcept;

}  // namespace Engine::Lua::Detail
