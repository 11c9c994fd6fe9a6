#pragma once
// The map camera: an orthographic camera looking down at the map that the player drags with one
// finger (with inertia after release) and zooms with two (by its orthographic size), inside a
// pan box and a size range it springs back into. It shows a click effect where the player taps,
// follows a look-at target, and runs scripted moves and zooms that call back when they arrive.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "framework/input/gesture_kinds.h"

namespace Engine {
class Camera;
class Slider;
class Text;
class Transform;
}  // namespace Engine

namespace Game::GridMapSystem {

class TopDownCamera : public Engine::Behaviour {
    VELMORA_TYPE(TopDownCamera, Engine::Behaviour)
public:
    using Callback = std::function<void()>;

    static inline const Engine::Vector3 LookAtOffset{-42.0f, 60.0f, -42.0f};
    static inline const Engine::Color GizmosColor{0.0f, 0.0f, 0.0f, 0.5f};

    // Pans and pinches move the camera only while activated; taps always show the effect.
    bool activated = true;
    float ZoomExpand = 0.2f;    // how far a pinch may overshoot the size range
    float PanDampening = 0.9f;  // per-frame factor of the inertia velocity
    bool PanLimitBoundary = false;
    Engine::Vector2 PanLimitBoxMin, PanLimitBoxMax;  // x: world x, y: world z
    float ZoomSpeed = 1.0f;
    float ZoomMinSize = 2.0f, ZoomMaxSize = 10.0f;
    std::vector<Callback> onCameraMoveEnd;

    const std::shared_ptr<AnyInput::ScaleGesture>& ScaleGesture() const noexcept { return m_ScaleGesture; }
    void SetZoomSpeed(float speed);

    void SetGestureEnabled(bool value);
    void AddCameraMoveEvent(Callback callback);
    void SetLookAtTarget(Engine::Transform* target);
    Engine::Transform* LookAtTarget() const;
    void LookAt(Engine::Transform* target, Engine::Vector3 offset, float speed, Callback callback);
    void LookAt(Engine::Transform* target, float speed) { LookAt(target, LookAtOffset, speed, nullptr); }
    void ZoomTo(float targetValue, float speed, Callback callback);
    void RecoverZoom(float speed, Callback callback);
    bool ChechCameraOnAnim() const noexcept { return m_IsLoking || m_IsPaning; }

    // The tap effect: its particle systems restart where the player taps. Made from "fx_dianji"
    // of the bundle "effects" when the asset system has it; a game may set its own.
    void SetClickEffect(Engine::Transform* effect);
    Engine::Transform* ClickEffect() const;
    Engine::Vector3 PanVelocity() const noexcept { return m_PanVelocity; }
    Engine::Camera* Target() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void OnTap(AnyInput::GestureState state);
    void OnPan(AnyInput::GestureState state);
    void OnScale(AnyInput::GestureState state);
    void RaiseMoveEnd();
    void Zoom(float targetValue, float speed, Callback callback);
    Engine::Routine LookAtRoutine(Engine::Ref<Engine::Transform> target, Engine::Vector3 offset, float speed, Callback callback);
    Engine::Routine ZoomRoutine(float targetValue, float speed, Callback callback);

    Engine::Ref<Engine::Transform> _clickEffect;
    std::shared_ptr<AnyInput::TapGesture> m_TapGesture;
    std::shared_ptr<AnyInput::PanGesture> m_PanGesture;
    std::shared_ptr<AnyInput::ScaleGesture> m_ScaleGesture;
    Engine::Ref<Engine::Camera> m_Target;
    bool m_IsPaning = false;
    Engine::Vector3 m_PanVelocity;
    float m_CachedZoom = -1;
    bool m_IsLoking = false;
    Engine::Ref<Engine::Transform> m_LookAtTarget;
};

// The debug panel: two sliders that tune the map camera live (the inertia's dampening and the
// zoom speed), each with a text showing its value. It survives scene changes.
class TopDownCameraSettings : public Engine::Behaviour {
    VELMORA_TYPE(TopDownCameraSettings, Engine::Behaviour)
public:
    Engine::Ref<TopDownCamera> _camera;
    Engine::Ref<Engine::Slider> panDampening, zoomSpeed;
    Engine::Ref<Engine::Text> panDampeningValue, zoomSpeedValue;

    // Binds the panel to the camera and sets the sliders to its values.
    void Reset(TopDownCamera* camera);

    void Awake() override;
    void OnDestroy() override;

private:
    void Listen();
    void Show(Engine::Text* text, float value);
    int m_dampeningToken = 0, m_zoomToken = 0;
    Engine::Ref<Engine::Slider> m_listenedDampening, m_listenedZoom;
};

}  // namespace Game::GridMapSystem
