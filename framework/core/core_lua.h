#pragma once
// The application core for scripts: CS.GameFramework.GameAPI and CS.GameFramework.SceneObjectPool.
namespace GameFramework {
void RegisterCoreLuaClasses();
}
