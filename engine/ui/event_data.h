#pragma once
// What the UI event system hands to handlers: the base data of every event (used flag, the event
// system), pointer data (one per mouse button and per finger, kept from press to release) and
// the move data of the navigation keys. Objects that may go away during a press are weak handles.
#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/math/vector.h"

namespace Engine {

class BaseRaycaster;
class Camera;
class EventSystem;

// What a ray cast found under a pointer. Results sort front to back (EventSystem::RaycastAll).
struct RaycastResult {
    Ref<SceneObject> gameObject;
    Ref<BaseRaycaster> module;        // the raycaster that found it
    float distance = 0;               // from the event camera (0 on screen overlay canvases)
    float index = 0;                  // order within its raycaster's results
    int depth = 0;                    // drawing order within the canvas (later draws on top)
    int sortingLayer = 0;             // layer value
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;

    bool IsValid() const;
    void Clear() { *this = RaycastResult(); }
};

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : eventSystem(system) {}
    virtual ~BaseEventData() = default;
    // A handler that consumed the event says so (submit / cancel / move are consumed this way).
    void Use() { used = true; }
    void Reset() { used = false; }
    bool used = false;
    EventSystem* eventSystem;
};

enum class InputButton : int32_t { Left = 0, Right = 1, Middle = 2 };
enum class MoveDirection : int32_t { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

// The mouse's pointers have negative ids, one per button; a finger's pointer has its finger id.
class PointerEventData : public BaseEventData {
public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    using BaseEventData::BaseEventData;

    int pointerId = 0;
    InputButton button = InputButton::Left;
    Vector2 position;       // screen pixels, origin at the bottom left
    Vector2 delta;          // since the last frame
    Vector2 pressPosition;  // where the press began
    Vector2 scrollDelta;    // wheel this frame

    // The object the pointer is over (its handler or not) and every object it entered.
    Ref<SceneObject> pointerEnter;
    std::vector<Ref<SceneObject>> hovered;
    // The object that took the press (the first pointer-down handler up the hierarchy, or the
    // click handler), what the ray hit at the press, and the press before this one.
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> rawPointerPress;
    Ref<SceneObject> lastPress;
    // The drag handler of the press (set at press time; dragging once it passed the threshold).
    Ref<SceneObject> pointerDrag;

    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    bool eligibleForClick = false;
    bool useDragThreshold = true;  // a potential-drag handler may turn it off
    bool dragging = false;
    int clickCount = 0;            // 1, 2 for a double click, ...
    double clickTime = 0;          // unscaled time of the last press

    // The cameras of the raycasters that found the entered and the pressed object (null for
    // screen overlay canvases).
    Camera* EnterEventCamera() const;
    Camera* PressEventCamera() const;

    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return scrollDelta.SqrMagnitude() > 0.0f; }
};

class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;
    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};

}  // namespace Engine
