#pragma once
// The gesture system: once per frame it collects the touches (and the mouse, under the reserved
// ids), drops new touches that start on an interactive UI control, and feeds the began, moved
// and ended touches to every registered gesture in registration order. One per process; it
// survives scene changes.
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/math/vector.h"
#include "framework/input/gesture.h"

namespace Engine {
class SceneObject;
}

namespace AnyInput {

class AnyInputSystem : public Engine::Behaviour {
    VELMORA_TYPE(AnyInputSystem, Engine::Behaviour)
public:
    static constexpr int DefaultDPI = 200;
    static constexpr float MouseWheelDeltaMultiplier = 0.025f;
    static constexpr float MouseDistanceInUnitsForScaleAndRotate = 2.0f;

    // The scene objects that the UI event system's ray cast hits at a screen point (one pointer,
    // click count 1, through all ray casters): the current event system's hit test, or the one
    // set here (tests). With neither, nothing is filtered.
    using UIRaycast = std::function<void(Engine::Vector2 screen, std::vector<Engine::SceneObject*>& hits)>;
    static void SetUIRaycast(UIRaycast raycast);
    // Fills `hits` and returns true, or returns false when there is no UI event system.
    static bool UIRaycastAt(Engine::Vector2 screen, std::vector<Engine::SceneObject*>& hits);

    // Null once the application is quitting.
    static AnyInputSystem* Instance();
    // The instance if there is one, never making one: for owners that unregister while the
    // scene is torn down.
    static AnyInputSystem* Existing();

    bool AddGesture(const std::shared_ptr<Gesture>& gesture);
    bool RemoveGesture(const std::shared_ptr<Gesture>& gesture);
    const std::vector<std::shared_ptr<Gesture>>& Gestures() const noexcept { return m_Gestures; }

    // This frame's lists, as the gestures received them.
    const std::vector<GestureTouch>& TouchesBegan() const noexcept { return m_TouchesBegan; }
    const std::vector<GestureTouch>& TouchesMoved() const noexcept { return m_TouchesMoved; }
    const std::vector<GestureTouch>& TouchesEnded() const noexcept { return m_TouchesEnded; }
    float PinchScale() const noexcept { return m_PinchScale; }

    // One frame's collection and dispatch (the component's Update).
    void Update() override;
    void Awake() override;
    void OnDestroy() override;

private:
    void AddTouch(int id, Engine::Vector2 position, Engine::TouchPhase phase);
    void CollectMouse();
    void FilterUITouches();
    Engine::Routine TimerRoutine(float seconds, std::function<void()> action);

    std::vector<std::shared_ptr<Gesture>> m_Gestures;
    std::vector<GestureTouch> m_TouchesBegan, m_TouchesMoved, m_TouchesEnded;
    std::unordered_map<int, Engine::Vector2> m_PrevTouchPositions;
    std::vector<const Engine::TypeInfo*> m_TypesToDenyPassThrough;
    std::vector<Engine::SceneObject*> m_hits;  // reused by the UI filter
    float m_PinchScale = 1;
};

}  // namespace AnyInput
