#pragma once
// The UI system's script-facing classes (CS.Game.UISystem.*). Register before the Lua
// environment runs scripts that name them; later calls do nothing.
namespace Game::UISystem {
void RegisterLuaClasses();
// Part of RegisterLuaClasses: CS.Game.UISystem.TweenUtils.
void BindTweenUtils();
// Part of RegisterLuaClasses: text effects, layout aids and localization.
void BindTextEffects();
// The pointer components (part of RegisterLuaClasses).
void BindPointerClasses();
// The recycling scroll view (part of RegisterLuaClasses).
void BindScrollViewClasses();
}
