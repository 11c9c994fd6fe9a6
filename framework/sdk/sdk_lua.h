#pragma once
namespace Game::SDK {
// CS.Game.SDK.SDKManager and the bridge classes.
void RegisterLuaClasses();
}  // namespace Game::SDK
