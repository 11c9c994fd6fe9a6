#pragma once
// The UI system's script-facing classes (CS.Game.UISystem.*). Register before the Lua
// environment runs scripts that name them; later calls do nothing.
namespace Game::UISystem {
void RegisterLuaClasses();
// The pointer components (part of RegisterLuaClasses).
void BindPointerClasses();
// The recycling scroll view (part of RegisterLuaClasses).
void BindScrollViewClasses();
}
