#pragma once
// What scripts reach of the configuration: CS.GameFramework.ConfigureSystem.LuaCfgUtils with
// configureRoot, luaGetConfigure and luaDumpConfigure; the manager and the configuration
// elements travel as handles that scripts pass back to LuaCfgUtils.
namespace GameFramework::ConfigureSystem {

// Registers the script-facing classes; call before creating the Lua environment. Idempotent.
void RegisterLuaClasses();

}  // namespace GameFramework::ConfigureSystem
