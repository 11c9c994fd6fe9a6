#pragma once
// Keeps UI elements over the scene object it sits on: every frame each registered element is
// placed where the main camera shows the object, in its canvas's coordinates.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

namespace Game::SceneSystem {

class SceneUISyncController : public Engine::Behaviour {
    VELMORA_TYPE(SceneUISyncController, Engine::Behaviour)
public:
    // The controller on it, added when missing.
    static SceneUISyncController* Get(Engine::Transform* transform);
    static SceneUISyncController* Get(Engine::SceneObject* object);

    // Adds the element (once) and places every element at once.
    void SetSyncTransform(Engine::Transform* transform);
    void RemoveSyncTransform(Engine::Transform* transform);
    std::size_t Count() const { return _uiTranHelpers.size(); }

    void Update() override;

private:
    void Sync();
    std::vector<Engine::Ref<Engine::Transform>> _uiTranHelpers;
};

}  // namespace Game::SceneSystem
