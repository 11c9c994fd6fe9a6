#pragma once
// Scripts see tile layers as CS.Engine.TileLayer and their bounds as CS.Engine.BoundsInt.
namespace Engine::Lua {

// Registers once per process; later calls do nothing. Call before creating environments.
void BindTileLayer();

}  // namespace Engine::Lua
