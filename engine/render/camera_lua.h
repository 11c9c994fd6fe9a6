#pragma once
// Scripts see cameras as CS.Engine.Camera and rays as CS.Engine.Ray.
namespace Engine::Lua {

// Registers once per process; later calls do nothing. Call before creating environments.
void BindCamera();

}  // namespace Engine::Lua
