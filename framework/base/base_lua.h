#pragma once
// The base library's script-facing classes.
namespace GameFramework::Base {

// Binds SceneObjectExtentions for Lua (CS.GameFramework.Base.SceneObjectExtentions); once.
void RegisterLuaClasses();

}  // namespace GameFramework::Base
