#pragma once
// Scripts see CS.Engine.Physics (queries), CS.Engine.RaycastHit, CS.Engine.QueryTriggerInteraction
// and the colliders CS.Engine.BoxCollider, SphereCollider and CapsuleCollider.
namespace Engine::Lua {

// Registers once per process; later calls do nothing. Call before creating environments.
void BindPhysics();

}  // namespace Engine::Lua
