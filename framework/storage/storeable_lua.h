#pragma once
// What scripts reach of the save data: CS.GameFramework.StoreableSystem.StoreableManager with
// Instance, saveUserId, SaveJson, SaveJsonAsync and LoadJson, and the conversion of Lua tables
// to and from the save-file tree.
#include <functional>
#include <memory>

#include "engine/lua/lua.h"
#include "framework/storage/save_table.h"

namespace GameFramework::StoreableSystem {

// A Lua table as a save tree: string and integer keys (others are not saved), values nil,
// boolean, number, string and nested tables; functions are left out. FormatError for a table
// that contains itself or a value of another kind (userdata, thread).
std::shared_ptr<SaveTable> SaveTableFromLua(const Engine::LuaTable& table);
// A save value as a fresh Lua value of env (nested tables created there).
Engine::LuaValue SaveValueToLua(const SaveValue& value, Engine::LuaEnv& env);

// The environment LoadJson builds its tables in; the Lua manager's unless set.
void SetLuaEnvironment(std::function<Engine::LuaEnv*()> environment);

// Registers the script-facing class; call before creating the Lua environment. Idempotent.
void RegisterLuaClasses();

}  // namespace GameFramework::StoreableSystem
