#pragma once
namespace Game::SceneSystem {
// CS.Game.SceneSystem.GameSceneManager and SceneUISyncController.
void RegisterLuaClasses();
}  // namespace Game::SceneSystem
