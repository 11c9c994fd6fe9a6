#pragma once
// A map object's walk-up: a walker goes to the nearest reachable free cell around the object
// and turns to face it. The candidates live on the object (an ObjectWalkUp beside its
// ObjectBase) until a path is found, they run out, or a new walk-up replaces them.
#include <functional>
#include <optional>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "framework/gridmap/grid_group_data.h"
#include "framework/gridmap/min_heap.h"

namespace Engine {
class SceneObject;
}

namespace Game::GridMapSystem {

class ObjectBase;

class ObjectWalkUp : public Engine::Behaviour {
    VELMORA_TYPE(ObjectWalkUp, Engine::Behaviour)
public:
    Engine::Ref<Engine::SceneObject> targetObj;
    std::optional<MinHeap<GridGroupData::MinDistance>> minOpenHeap;
    GridGroupData::MinDistance minItem;
};

// Walks `walker` (with a PlayerMoveControll) up to the object; fnStarMovetartListen hears
// whether a walk started (false once every candidate failed), OnFinishWalk its end.
void AStarRun(ObjectBase& object, Engine::SceneObject* walker, std::function<void(bool)> fnStarMovetartListen,
              std::function<void()> OnFinishWalk);
// Whether some free cell around the object is reachable from the point.
bool CheckHaveAstarPathForObj(const ObjectBase& object, const Engine::Vector3& endWorldPos);

}  // namespace Game::GridMapSystem
