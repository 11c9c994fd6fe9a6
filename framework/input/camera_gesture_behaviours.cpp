/*
 * Moves cameras in two independent ways. CameraMove3DBehavior registers two gestures whose
 * listeners only add to velocities; LateUpdate then applies, dampens and limits the movement.
 * PinchZoom polls the raw touches in its own Update and changes the main camera at once, using
 * AnyInputSystem only for the UI ray cast.
 */
#include "framework/input/camera_gesture_behaviours.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "framework/input/any_input_system.h"

namespace AnyInput {

VELMORA_DEFINE_TYPE(CameraMove3DBehavior, "AnyInput.CameraMove3DBehavior") {
    type.Field("PanSpeed", &CameraMove3DBehavior::PanSpeed);
    type.Field("PanLimitBoundary", &CameraMove3DBehavior::PanLimitBoundary);
    type.Field("PanRadius", &CameraMove3DBehavior::PanRadius);
    type.Field("ZoomSpeed", &CameraMove3DBehavior::ZoomSpeed);
    type.Field("Dampening", &CameraMove3DBehavior::Dampening);
}

VELMORA_DEFINE_TYPE(PinchZoom, "AnyInput.PinchZoom") {
    type.Field("MinSize", &PinchZoom::MinSize);
    type.Field("MaxSize", &PinchZoom::MaxSize);
}

using Engine::Vector3;

// The listeners hold a Ref to the component and reach the gestures through it. Capturing the
// shared pointers instead would make each gesture own itself through its listener. A missing
// component or target turns the callbacks into no-ops.
void CameraMove3DBehavior::Awake() {
    Engine::Ref<CameraMove3DBehavior> self(this);
    m_PanGesture = std::make_shared<PanGesture>();
    m_ScaleGesture = std::make_shared<ScaleGesture>();
    m_PanGesture->AddStateUpdated([self](GestureState state) {
        CameraMove3DBehavior* b = self.Get();
        Engine::Transform* target = b ? b->Target.Get() : nullptr;
        if (!target || state != GestureState::Executing) return;
        const Engine::Vector2 d = b->m_PanGesture->FocusDetalUnits();
        // Only the yaw is used, so a drag moves a tilted target level with the ground. The zoom
        // below follows the full forward direction, tilt included.
        const Engine::Quaternion yaw = Engine::Quaternion::Euler(0, target->EulerAngles().y, 0);
        // With the default PanSpeed of -1, a drag of 0.5 units right in a 0.02 s frame adds -0.01
        // along the target's right.
        b->m_MoveVelocity += (yaw * Vector3::Right() * d.x + yaw * Vector3::Forward() * d.y) * Engine::Time::DeltaTime() * b->PanSpeed;
    });
    m_ScaleGesture->AddStateUpdated([self](GestureState state) {
        CameraMove3DBehavior* b = self.Get();
        Engine::Transform* target = b ? b->Target.Get() : nullptr;
        if (!target || state != GestureState::Executing) return;
        // Signed: spreading the fingers moves forward, pinching them moves back (the bare
        // multiplier, near 1 either way, moved forward for both).
        b->m_ZoomVelocity += target->Forward() * Engine::Time::DeltaTime() * b->ZoomSpeed * b->m_ScaleGesture->ScaleMultiplierRange();
    });
    if (AnyInputSystem* input = AnyInputSystem::Instance()) {
        input->AddGesture(m_PanGesture);
        input->AddGesture(m_ScaleGesture);
    }
}

void CameraMove3DBehavior::OnDestroy() {
    // The input system shares ownership of the gestures, so without this removal it would go on
    // feeding them after the component is gone.
    if (AnyInputSystem* input = AnyInputSystem::Existing()) {
        input->RemoveGesture(m_PanGesture);
        input->RemoveGesture(m_ScaleGesture);
    }
}

// The velocities are distances per frame, added without the frame time. With Dampening 0.95 a
// single push of 0.01 moves the target 0.01, then 0.0095 and so on, about 0.2 in total. Dampening
// must stay below 1 for the movement to die out.
void CameraMove3DBehavior::LateUpdate() {
    Engine::Transform* target = Target.Get();
    if (!target || (m_MoveVelocity == Vector3::Zero() && m_ZoomVelocity == Vector3::Zero())) return;
    target->SetPosition(target->Position() + m_MoveVelocity + m_ZoomVelocity);
    m_MoveVelocity = m_MoveVelocity * Dampening;
    m_ZoomVelocity = m_ZoomVelocity * Dampening;
    if (!PanLimitBoundary) return;
    // The circle is centred on this component's own object, not on Target, and ignores height; the
    // y of the 2D offset holds the world z. With the centre at 0 and a radius of 10, a target at x
    // 12, z 16 is 20 away and is put back to x 6, z 8.
    const Vector3 center = GetTransform()->Position();
    Vector3 p = target->Position();
    const Engine::Vector2 offset{p.x - center.x, p.z - center.z};
    if (offset.Magnitude() > PanRadius) {
        const Engine::Vector2 onCircle = offset.Normalized() * PanRadius;
        p.x = center.x + onCircle.x;
        p.z = center.z + onCircle.y;
        target->SetPosition(p);
    }
}

// Returns a reference so that the hook can be assigned through it. One hook serves all PinchZoom
// instances.
std::function<bool(Engine::SceneObject*)>& PinchZoom::IsPreviewTargetHit() {
    static std::function<bool(Engine::SceneObject*)> hook;
    return hook;
}

// An object without a collider counts as UI and blocks the touch; one with a collider blocks only
// if the preview hook accepts it. With no event system and no raycast set, nothing blocks.
bool PinchZoom::IsBlocked(Engine::Vector2 screen) {
    std::vector<Engine::SceneObject*> hits;
    if (!AnyInputSystem::UIRaycastAt(screen, hits)) return false;
    return std::any_of(hits.begin(), hits.end(), [](Engine::SceneObject* hit) {
        if (!hit) return false;
        if (!hit->GetComponent<Engine::Collider>()) return true;  // a UI element
        const auto& previewed = IsPreviewTargetHit();
        return previewed && previewed(hit);
    });
}

void PinchZoom::Update() {
    Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) return;
    using Engine::TouchPhase;
    const auto& touches = Engine::Input::Touches();
    auto worldAt = [camera](Engine::Vector2 p) { return camera->ScreenToWorldPoint({p.x, p.y, 0}); };
    if (touches.size() == 1) {
        const Engine::Touch& t = touches[0];
        if (IsBlocked(t.position)) return;
        if (t.phase == TouchPhase::Ended) {
            isTouching = false;
        } else if (t.phase == TouchPhase::Began) {
            startTouchPos = lastTouchPosition = worldAt(t.position);
            isTouching = true;
        } else if (t.phase == TouchPhase::Moved && isTouching && (t.deltaPosition.x != 0 || t.deltaPosition.y != 0)) {
            Engine::Transform* ct = camera->GetTransform();
            ct->SetPosition(ct->Position() - (worldAt(t.position) - lastTouchPosition));
            // Converted again because the camera has just moved, and the world point under the
            // finger with it. In an orthographic view, an anchor at x 3 and a finger at 5 move the
            // camera by -2, after which the finger is over 3 again. Keeping 5 would push the
            // camera back on the next move.
            lastTouchPosition = worldAt(t.position);
        }
    } else if (touches.size() == 2) {
        const Engine::Touch &a = touches[0], &b = touches[1];
        if (IsBlocked(a.position) || IsBlocked(b.position)) return;
        auto gone = [](const Engine::Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; };
        // A pair with a lifted or canceled finger no longer describes a pinch, so the size is left
        // alone.
        if (gone(a) || gone(b)) return;
        if (a.phase == TouchPhase::Moved || b.phase == TouchPhase::Moved) {
            // Subtracting each finger's delta gives last frame's distance. Going from 200 to 300
            // changes the size by 100 / -100 = -1, so spreading the fingers zooms in.
            preDist = Engine::Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
            curDist = Engine::Vector2::Distance(a.position, b.position);
            if (!Engine::Mathf::Approximately(curDist, preDist)) camera->orthographicSize += (curDist - preDist) / -100.0f;
        }
    }
    // Also reached with no touches, so a size set elsewhere is brought into range too. std::clamp
    // requires MinSize to be no greater than MaxSize.
    camera->orthographicSize = std::clamp(camera->orthographicSize, MinSize, MaxSize);
}

}  // namespace AnyInput
