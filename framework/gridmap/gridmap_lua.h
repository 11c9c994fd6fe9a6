#pragma once
// Scripts reach the grid and the path finder as CS.Game.GridMapSystem.CellHandler.Instance and
// CS.Game.GridMapSystem.AstarMgr.Instance (also the engine's GridLayout, Camera and Ray).
namespace Game::GridMapSystem {

// Registers once per process; later calls do nothing. Call before creating environments.
void RegisterLuaClasses();

}  // namespace Game::GridMapSystem
