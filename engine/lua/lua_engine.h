#pragma once
// The engine core as scripts see it (CS.Engine.*). Every environment binds it on creation.
namespace Engine::Lua {

// Registers the engine core classes once per process; later calls do nothing.
void BindEngineCore();

}  // namespace Engine::Lua
