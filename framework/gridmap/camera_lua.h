#pragma once
// The map camera as scripts see it: CS.Game.GridMapSystem.TopDownCamera.
namespace Game::GridMapSystem {
void RegisterCameraLuaClasses();
}
