#pragma once
// Scripts see the map world as CS.Game.GridMapSystem.GridMapManager, MapBase, MapUtil,
// ObjectBase, ObjectHandler and ObjectType (RegisterLuaClasses registers these too).
namespace Game::GridMapSystem {

void RegisterMapLuaClasses();

}  // namespace Game::GridMapSystem
