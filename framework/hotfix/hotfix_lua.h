#pragma once
// What scripts reach of the hot update: CS.Game.Hotfix.AssetUpdaterConfig with its constants and
// the two version operations.
namespace Game::Hotfix {

// Registers the script-facing classes; call before creating the Lua environment. Idempotent.
void RegisterLuaClasses();

}  // namespace Game::Hotfix
