#pragma once
// Two stand-alone camera controllers beside the map camera. CameraMove3DBehavior moves a target
// (a perspective camera rig) with the pan and scale gestures and a dampened velocity, inside an
// optional circle. PinchZoom drives the main orthographic camera straight from the raw touches
// (one finger drags, two zoom), ignoring touches on UI elements and on a previewed object.
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "framework/input/gesture_kinds.h"

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

namespace AnyInput {

class CameraMove3DBehavior : public Engine::Behaviour {
    VELMORA_TYPE(CameraMove3DBehavior, Engine::Behaviour)
public:
    Engine::Ref<Engine::Transform> Target;
    float PanSpeed = -1;  // dragging moves the target against the finger
    bool PanLimitBoundary = false;
    float PanRadius = 0;
    float ZoomSpeed = 1;
    float Dampening = 0.95f;

    Engine::Vector3 MoveVelocity() const noexcept { return m_MoveVelocity; }
    Engine::Vector3 ZoomVelocity() const noexcept { return m_ZoomVelocity; }

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    Engine::Vector3 m_MoveVelocity, m_ZoomVelocity;
    std::shared_ptr<PanGesture> m_PanGesture;
    std::shared_ptr<ScaleGesture> m_ScaleGesture;
};

class PinchZoom : public Engine::Behaviour {
    VELMORA_TYPE(PinchZoom, Engine::Behaviour)
public:
    float MinSize = 1, MaxSize = 999;

    // While the map previews an object: true for a hit whose nearest map object is the previewed
    // one (the map sets it; unset, nothing is previewed).
    static std::function<bool(Engine::SceneObject* hit)>& IsPreviewTargetHit();

    void Update() override;

private:
    static bool IsBlocked(Engine::Vector2 screen);

    Engine::Vector3 startTouchPos, lastTouchPosition;
    bool isTouching = false;
    float preDist = 0, curDist = 0;
};

}  // namespace AnyInput
