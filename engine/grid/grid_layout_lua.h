#pragma once
// Scripts see grid layouts as CS.Engine.GridLayout.
namespace Engine::Lua {

// Registers once per process; later calls do nothing. Call before creating environments.
void BindGridLayout();

}  // namespace Engine::Lua
