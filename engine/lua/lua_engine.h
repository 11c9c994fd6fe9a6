#pragma once
// The engine core as scripts see it (CS.Engine.*), and the conversion of the type registry's
// field values. Every environment binds the core on creation.
#include "engine/core/value.h"
#include "engine/lua/detail/convert.h"

namespace Engine::Lua {

// Registers the engine core classes once per process; later calls do nothing.
void BindEngineCore();

// The engine's object test on a script value: nil, or an engine object that was destroyed.
bool IsNull(const LuaValue& value);

}  // namespace Engine::Lua

namespace Engine::Lua::Detail {

// Field values of the type registry: numbers keep their integer/float kind, vectors and
// colours travel as their bound value types, object references as weak handles, lists as
// sequences.
template <>
struct Convert<Value> {
    static void Push(lua_State* L, const Value& v);
    static int Score(lua_State*, int) { return 1; }
    static Value Get(lua_State* L, int idx);
    static std::string Name() { return "any"; }
};

}  // namespace Engine::Lua::Detail
