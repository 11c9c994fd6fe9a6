#pragma once
// Ray casters find what lies under a pointer. Every live raycaster takes part in the event
// system's ray casts; their results are merged and sorted front to back (EventSystem::RaycastAll).
// - GraphicRaycaster, on a canvas: the graphics of that canvas (nested canvases without a
//   raycaster of their own included) whose rectangle holds the point, that are raycast targets,
//   that no enclosing canvas group keeps from blocking rays and that every raycast filter above
//   them lets through (masks); the topmost first.
// - PhysicsRaycaster, on a camera: the colliders the camera's ray through the point enters
//   (engine/physics), within the camera's far plane and culling mask; the nearest first.
#include <climits>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/event_data.h"

namespace Engine {

class Camera;
class Canvas;
class Graphic;

class BaseRaycaster : public Behaviour {
    VELMORA_TYPE(BaseRaycaster, Behaviour)
public:
    // Appends what lies under eventData.position.
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    // The camera whose view the results come from (null: screen overlay).
    virtual Camera* EventCamera() const = 0;
    // Between raycasters: a higher sort order priority, then render order priority, comes first
    // (screen overlay canvases give their sorting order; the others INT_MIN).
    virtual int SortOrderPriority() const { return INT_MIN; }
    virtual int RenderOrderPriority() const { return INT_MIN; }

    // Live raycasters in the order they were enabled.
    static const std::vector<BaseRaycaster*>& All();

    void OnEnable() override;
    void OnDisable() override;
    ~BaseRaycaster() override;
};

class GraphicRaycaster : public BaseRaycaster {
    VELMORA_TYPE(GraphicRaycaster, BaseRaycaster)
public:
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* EventCamera() const override;
    int SortOrderPriority() const override;
    int RenderOrderPriority() const override;

    Canvas* GetCanvas() const;

    // Graphics turned away from the event camera are not hit.
    bool ignoreReversedGraphics = true;
};

class PhysicsRaycaster : public BaseRaycaster {
    VELMORA_TYPE(PhysicsRaycaster, BaseRaycaster)
public:
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* EventCamera() const override;

    // Layers the ray sees, and'ed with the camera's culling mask.
    int eventMask = -1;
    // At most this many hits (0: all).
    int maxRayIntersections = 0;
};

}  // namespace Engine
