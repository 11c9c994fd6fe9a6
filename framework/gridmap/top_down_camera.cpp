/*
 * Moves and zooms one target camera from two sides: gesture callbacks change it directly, and
 * routines carry scripted moves and zooms over several frames. Awake picks the camera, builds the
 * gestures and binds any tuning panel it finds; OnEnable then hands the gestures to the input
 * system. LateUpdate applies the inertia left by a drag and pulls position and size back into
 * their limits, whoever changed them. Scripted moves and zooms share one routine slot, so starting
 * either stops the other. The panel writes slider values straight into the camera.
 */
#include "framework/gridmap/top_down_camera.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/core/scene.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "framework/assets/asset_manager.h"
#include "framework/input/any_input_system.h"

namespace Game::GridMapSystem {

VELMORA_DEFINE_TYPE(TopDownCamera, "Game.GridMapSystem.TopDownCamera") {
    type.Field("activated", &TopDownCamera::activated);
    type.Field("ZoomExpand", &TopDownCamera::ZoomExpand);
    type.Field("PanDampening", &TopDownCamera::PanDampening);
    type.Field("PanLimitBoundary", &TopDownCamera::PanLimitBoundary);
    type.Field("PanLimitBoxMin", &TopDownCamera::PanLimitBoxMin);
    type.Field("PanLimitBoxMax", &TopDownCamera::PanLimitBoxMax);
    type.Field("ZoomMinSize", &TopDownCamera::ZoomMinSize);
    type.Field("ZoomMaxSize", &TopDownCamera::ZoomMaxSize);
}

namespace {

using AnyInput::GestureState;
using Engine::Vector3;

// Applied once per frame, so 0.95 of the gap is left after each: about half remains after 14
// frames.
constexpr float kSpringBack = 0.05f;     // of the gap per frame
constexpr float kPanOvershoot = 2.0f;    // world units beyond the pan box while dragging
// Serves moves in world units and zooms in orthographic size alike.
constexpr float kArrivalDistance = 0.1f;
constexpr float kFollowSpeed = 5.0f;

// The rotation about world up only: pans move along the ground whatever the camera's pitch.
Engine::Quaternion Yaw(const Engine::Transform& t) { return Engine::Quaternion::Euler(0, t.EulerAngles().y, 0); }

}  // namespace

Engine::Camera* TopDownCamera::Target() const { return m_Target.Get(); }
Engine::Transform* TopDownCamera::ClickEffect() const { return _clickEffect.Get(); }
void TopDownCamera::SetClickEffect(Engine::Transform* effect) { _clickEffect = effect; }
Engine::Transform* TopDownCamera::LookAtTarget() const { return m_LookAtTarget.Get(); }

void TopDownCamera::Awake() {
    // Whatever the scene stored: scripts set the box and the flag afterwards.
    PanDampening = 0.9f;
    // Set before the scale gesture and the panels below, since both take their starting values
    // from these fields.
    ZoomSpeed = 1.0f;
    PanLimitBoundary = false;
    Engine::Camera* own = GetSceneObject()->GetComponent<Engine::Camera>();
    // Without a camera on its own object this drives the main one. The result may be null, which
    // is why the other methods check m_Target before using it.
    m_Target = own ? own : Engine::Camera::Main();

    // The gestures keep these handlers, so each holds a Ref and looks the camera up again when it
    // fires, doing nothing if it is gone.
    Engine::Ref<TopDownCamera> self(this);
    auto handler = [self](void (TopDownCamera::*fn)(GestureState)) {
        return [self, fn](GestureState s) {
            if (TopDownCamera* camera = self.Get()) (camera->*fn)(s);
        };
    };
    m_TapGesture = std::make_shared<AnyInput::TapGesture>();
    m_TapGesture->AddStateUpdated(handler(&TopDownCamera::OnTap));
    m_PanGesture = std::make_shared<AnyInput::PanGesture>();
    m_PanGesture->AddStateUpdated(handler(&TopDownCamera::OnPan));
    m_ScaleGesture = std::make_shared<AnyInput::ScaleGesture>();
    m_ScaleGesture->ZoomSpeed = ZoomSpeed;
    m_ScaleGesture->AddStateUpdated(handler(&TopDownCamera::OnScale));

    // The break leaves only the inner loop: in each loaded scene the first root holding a panel is
    // bound, and the search goes on with the next scene.
    for (Engine::Scene* scene : Engine::SceneManager::LoadedScenes())
        for (Engine::SceneObject* root : scene->RootObjects())
            if (auto* settings = root->GetComponentInChildren<TopDownCameraSettings>(true)) {
                settings->Reset(this);
                break;
            }

    auto& assets = GameFramework::AssetSystem::AssetManager::GetInstance();
    // An effect that is already set is kept. Otherwise it is loaded only once the asset system is
    // initialised and has the bundle; without one, OnTap simply returns.
    if (!_clickEffect && assets.IsInit() && GameFramework::AssetSystem::AssetManager::CheckAssetBundleExist("effects")) {
        if (Engine::SceneObject* effect = assets.LoadSceneObjectAsset("fx_dianji", "effects", GetTransform())) {
            effect->GetTransform()->SetLocalPosition({0, 0, 5});
            _clickEffect = effect->GetTransform();
        }
    }
}

void TopDownCamera::OnEnable() {
    if (AnyInput::AnyInputSystem* input = AnyInput::AnyInputSystem::Instance()) {
        input->AddGesture(m_TapGesture);
        input->AddGesture(m_PanGesture);
        input->AddGesture(m_ScaleGesture);
    }
}

void TopDownCamera::OnDisable() {
    if (AnyInput::AnyInputSystem* input = AnyInput::AnyInputSystem::Existing()) {
        input->RemoveGesture(m_TapGesture);
        input->RemoveGesture(m_PanGesture);
        input->RemoveGesture(m_ScaleGesture);
    }
}

// Keeps the field and the gesture's own copy in step; writing ZoomSpeed alone would not reach an
// existing gesture. Before Awake there is no gesture yet, and Awake then sets the speed to 1.
void TopDownCamera::SetZoomSpeed(float speed) {
    ZoomSpeed = speed;
    if (m_ScaleGesture) m_ScaleGesture->ZoomSpeed = speed;
}

// Needs the gestures made in Awake. Both are reset whichever way the flag goes, and the tap
// gesture is left as it was.
void TopDownCamera::SetGestureEnabled(bool value) {
    m_PanGesture->SetEnabled(value);
    m_ScaleGesture->SetEnabled(value);
    m_PanGesture->Reset();
    m_ScaleGesture->Reset();
}

void TopDownCamera::AddCameraMoveEvent(Callback callback) {
    // Empty callbacks are dropped here because RaiseMoveEnd calls each entry unchecked, and
    // calling an empty std::function throws.
    if (callback) onCameraMoveEnd.push_back(std::move(callback));
}

void TopDownCamera::RaiseMoveEnd() {
    // By index: a callback may add another.
    for (std::size_t i = 0; i < onCameraMoveEnd.size(); ++i) {
        // Called through a copy: if the callback adds another, the vector may reallocate and
        // destroy the function that is still running. The size is read again each round, so the
        // new entry is called in this same pass.
        Callback fn = onCameraMoveEnd[i];
        fn();
    }
}

void TopDownCamera::SetLookAtTarget(Engine::Transform* target) { m_LookAtTarget = target; }

void TopDownCamera::OnTap(GestureState state) {
    if (state != GestureState::Ended) return;
    Engine::Transform* effect = _clickEffect.Get();
    Engine::Camera* camera = m_Target.Get();
    if (!effect || !camera) return;
    const Engine::Vector2 focus = m_TapGesture->Focus();
    const Vector3 world = camera->ScreenToWorldPoint({focus.x, focus.y, 0});
    const Vector3 local = camera->GetTransform()->InverseTransformPoint(world);
    // Only x and y come from the tap. The fixed local z of 5 keeps the effect in front of the
    // camera, where the world point for depth 0 would lie at the camera itself.
    effect->SetLocalPosition({local.x, local.y, 5});
    // Playing again from the start: the effect's components restart with the object.
    Engine::SceneObject* object = effect->GetSceneObject();
    object->SetActive(false);
    object->SetActive(true);
}

void TopDownCamera::OnPan(GestureState state) {
    Engine::Camera* camera = m_Target.Get();
    if (!activated || !camera) return;
    switch (state) {
        case GestureState::Began:
            m_IsPaning = true;
            // Touching the map again stops the glide left by the previous drag.
            m_PanVelocity = Vector3::Zero();
            break;
        case GestureState::Executing: {
            const Engine::Vector2 d = m_PanGesture->FocusDelta();
            // The difference of two projected points gives the drag as a world offset; under an
            // orthographic view it does not depend on where on the screen the finger is.
            const Vector3 a = camera->ScreenToWorldPoint({0, 0, 0});
            const Vector3 b = camera->ScreenToWorldPoint({d.x, d.y, 0});
            // The map follows the finger.
            camera->GetTransform()->SetPosition(camera->GetTransform()->Position() + (a - b));
            // A drag takes over from a scripted move: LookAtRoutine sees the cleared flag at its
            // next step and finishes early.
            m_IsLoking = false;
            break;
        }
        case GestureState::Ended: {
            m_IsPaning = false;
            const auto w = static_cast<float>(Engine::Screen::width), h = static_cast<float>(Engine::Screen::height);
            const Vector3 w0 = camera->ScreenToWorldPoint({0, 0, 0});
            const Vector3 w1 = camera->ScreenToWorldPoint({w, h, 0});
            // Pixels per second into world units per second; a view with no extent along an
            // axis gives no inertia along it.
            const float spanX = w1.x - w0.x, spanY = w1.y - w0.y;
            // With a screen 1000 pixels wide spanning 10 world units there are 100 pixels to a
            // unit, so 500 pixels per second become -5 units per second. The sign is negative
            // because the camera moves against the finger.
            const float vx = spanX != 0 ? -m_PanGesture->VelocityX() / (w / spanX) : 0.0f;
            const float vz = spanY != 0 ? -m_PanGesture->VelocityY() / (h / spanY) : 0.0f;
            const Engine::Quaternion yaw = Yaw(*camera->GetTransform());
            // The yawed axes have no vertical part, so the glide keeps the camera's height.
            // LateUpdate spends this velocity.
            m_PanVelocity += yaw * Vector3::Right() * vx + yaw * Vector3::Forward() * vz;
            RaiseMoveEnd();
            break;
        }
        default: break;
    }
}

void TopDownCamera::OnScale(GestureState state) {
    Engine::Camera* camera = m_Target.Get();
    if (!activated || !camera || state != GestureState::Executing) return;
    // Spreading the fingers shrinks the view: a multiplier of 1.1 gives a factor of 0.9, so size 5
    // becomes 4.5. With the default limits a pinch can reach 1.8 to 10.2, and LateUpdate then
    // eases the size back to 2 to 10.
    camera->orthographicSize = std::clamp(camera->orthographicSize * (2 - m_ScaleGesture->ScaleMultiplier()), ZoomMinSize - ZoomExpand,
                                          ZoomMaxSize + ZoomExpand);
}

void TopDownCamera::LateUpdate() {
    Engine::Camera* camera = m_Target.Get();
    if (!camera) return;
    Engine::Transform* t = camera->GetTransform();
    // A squared length, so the glide ends below a speed of 0.00001. The dampening is applied per
    // frame, not per second: at 0.9, about a third of the velocity is left after ten frames.
    if (m_PanVelocity.SqrMagnitude() >= 1e-10f) {
        t->SetPosition(t->Position() + m_PanVelocity * Engine::Time::DeltaTime());
        m_PanVelocity = m_PanVelocity * PanDampening;
    }
    if (Engine::Transform* target = m_LookAtTarget.Get()) LookAt(target, kFollowSpeed);
    if (PanLimitBoundary) {
        // Checked after the inertia step, so a glide past the edge is already corrected in the
        // same frame.
        Vector3 p = t->Position();
        if (m_IsPaning) {
            p.x = std::clamp(p.x, PanLimitBoxMin.x - kPanOvershoot, PanLimitBoxMax.x + kPanOvershoot);
            p.z = std::clamp(p.z, PanLimitBoxMin.y - kPanOvershoot, PanLimitBoxMax.y + kPanOvershoot);
            t->SetPosition(p);
        } else if (p.x < PanLimitBoxMin.x || p.x > PanLimitBoxMax.x || p.z < PanLimitBoxMin.y || p.z > PanLimitBoxMax.y) {
            // The box's y limits world z, and the height is left alone. With a maximum x of 10, a
            // camera released at 12 moves to 11.9 in the first frame.
            const Vector3 clamped{std::clamp(p.x, PanLimitBoxMin.x, PanLimitBoxMax.x), p.y, std::clamp(p.z, PanLimitBoxMin.y, PanLimitBoxMax.y)};
            t->SetPosition(p + (clamped - p) * kSpringBack);
        }
    }
    const float size = camera->orthographicSize;
    if (size < ZoomMinSize || size > ZoomMaxSize)
        camera->orthographicSize = size + (std::clamp(size, ZoomMinSize, ZoomMaxSize) - size) * kSpringBack;
}

void TopDownCamera::LookAt(Engine::Transform* target, Vector3 offset, float speed, Callback callback) {
    Engine::Camera* camera = m_Target.Get();
    if (!target || !camera) return;
    // Speed 0 means a jump: the camera is placed at once and no routine starts. With LookAtOffset,
    // a target at (10, 0, 10) puts it at (-32, 60, -32).
    if (speed == 0) {
        camera->GetTransform()->SetPosition(target->Position() + offset);
        return;
    }
    // This also stops a running zoom, whose callback is then not called.
    StopAllRoutines();
    StartRoutine(LookAtRoutine(target, offset, speed, std::move(callback)));
}

// Closes a share of the remaining gap each frame, so the move slows as it nears the goal. Arrival,
// a lost target or camera, and a drag that clears m_IsLoking all leave the loop the same way, and
// each of them runs the callback and the move-end events.
Engine::Routine TopDownCamera::LookAtRoutine(Engine::Ref<Engine::Transform> target, Vector3 offset, float speed, Callback callback) {
    m_IsLoking = true;
    while (m_IsLoking) {
        Engine::Transform* goalObject = target.Get();
        Engine::Camera* camera = m_Target.Get();
        if (!goalObject || !camera) break;
        Engine::Transform* t = camera->GetTransform();
        // Read anew each frame, so a target that moves is still reached.
        const Vector3 goal = goalObject->Position() + offset;
        Vector3 p = t->Position();
        // At speed 5 a frame of 0.02 s covers a tenth of the gap. The clamp matters in long
        // frames: 0.3 s would give 1.5 and throw the camera past the goal.
        p = p + (goal - p) * Engine::Mathf::Clamp01(Engine::Time::DeltaTime() * speed);
        if (Vector3::Distance(p, goal) < kArrivalDistance) {
            t->SetPosition(goal);
            break;
        }
        t->SetPosition(p);
        co_await Engine::NextFrame{};
    }
    // Cleared before the callbacks, so that they see the move as over in ChechCameraOnAnim and a
    // move they start is not ended by this line.
    m_IsLoking = false;
    if (callback) callback();
    RaiseMoveEnd();
}

void TopDownCamera::ZoomTo(float targetValue, float speed, Callback callback) {
    // Remembers the size at the moment of the call for RecoverZoom: from size 6, ZoomTo(3) stores
    // 6. A second ZoomTo overwrites it with the size reached by then.
    if (Engine::Camera* camera = m_Target.Get()) m_CachedZoom = camera->orthographicSize;
    Zoom(targetValue, speed, std::move(callback));
}

void TopDownCamera::RecoverZoom(float speed, Callback callback) {
    // -1 marks that nothing is stored. Each stored size is used once, so a repeated call does
    // nothing.
    if (m_CachedZoom < 0) return;
    const float size = m_CachedZoom;
    m_CachedZoom = -1;
    Zoom(size, speed, std::move(callback));
}

void TopDownCamera::Zoom(float targetValue, float speed, Callback callback) {
    Engine::Camera* camera = m_Target.Get();
    if (!camera) return;
    if (speed == 0) {
        camera->orthographicSize = std::clamp(targetValue, ZoomMinSize - ZoomExpand, ZoomMaxSize + ZoomExpand);
        return;
    }
    StopAllRoutines();
    // The stopped routine cannot clear its own flag, and ChechCameraOnAnim would go on reporting a
    // move.
    m_IsLoking = false;  // a stopped look-at move no longer runs
    StartRoutine(ZoomRoutine(targetValue, speed, std::move(callback)));
}

Engine::Routine TopDownCamera::ZoomRoutine(float targetValue, float speed, Callback callback) {
    while (Engine::Camera* camera = m_Target.Get()) {
        // Clamped without ZoomExpand, because LateUpdate would pull against a goal outside the
        // range and the zoom might not arrive.
        const float goal = std::clamp(targetValue, ZoomMinSize, ZoomMaxSize);
        if (camera->orthographicSize != goal)
            camera->orthographicSize = Engine::Mathf::Lerp(camera->orthographicSize, goal, Engine::Time::DeltaTime() * speed);
        if (std::abs(camera->orthographicSize - goal) < kArrivalDistance) {
            if (callback) callback();
            co_return;
        }
        co_await Engine::NextFrame{};
    }
}

VELMORA_DEFINE_TYPE(TopDownCameraSettings, "Game.GridMapSystem.TopDownCameraSettings") {
    type.Field("_camera", &TopDownCameraSettings::_camera);
    type.Field("panDampening", &TopDownCameraSettings::panDampening);
    type.Field("panDampeningValue", &TopDownCameraSettings::panDampeningValue);
    type.Field("zoomSpeed", &TopDownCameraSettings::zoomSpeed);
    type.Field("zoomSpeedValue", &TopDownCameraSettings::zoomSpeedValue);
}

// The panel may be bound by a camera's Awake before or after this runs, so both this and Reset
// call Listen.
void TopDownCameraSettings::Awake() {
    Engine::SceneManager::DontDestroyOnLoad(GetSceneObject()->GetTransform()->Root()->GetSceneObject());
    Listen();
}

void TopDownCameraSettings::OnDestroy() {
    // Removes the listener from the slider it was added to, which need not be the one the field
    // holds now.
    if (Engine::Slider* s = m_listenedDampening.Get()) s->onValueChanged.RemoveListener(m_dampeningToken);
    if (Engine::Slider* s = m_listenedZoom.Get()) s->onValueChanged.RemoveListener(m_zoomToken);
}

void TopDownCameraSettings::Show(Engine::Text* text, float value) {
    if (text) text->SetText(fmt::format("{:.2f}", value));
}

// Each slider writes its value to the camera and shows it.
void TopDownCameraSettings::Listen() {
    Engine::Ref<TopDownCameraSettings> self(this);
    // Compared with the slider already listened to, so repeated calls do not add a second listener
    // to it.
    if (Engine::Slider* s = panDampening.Get(); s && m_listenedDampening.Get() != s) {
        m_listenedDampening = s;
        m_dampeningToken = s->onValueChanged.AddListener([self](float v) {
            TopDownCameraSettings* panel = self.Get();
            if (!panel) return;
            if (TopDownCamera* camera = panel->_camera.Get()) camera->PanDampening = v;
            panel->Show(panel->panDampeningValue.Get(), v);
        });
    }
    if (Engine::Slider* s = zoomSpeed.Get(); s && m_listenedZoom.Get() != s) {
        m_listenedZoom = s;
        m_zoomToken = s->onValueChanged.AddListener([self](float v) {
            TopDownCameraSettings* panel = self.Get();
            if (!panel) return;
            if (TopDownCamera* camera = panel->_camera.Get()) camera->SetZoomSpeed(v);
            panel->Show(panel->zoomSpeedValue.Get(), v);
        });
    }
}

void TopDownCameraSettings::Reset(TopDownCamera* camera) {
    _camera = camera;
    Listen();
    if (!camera) return;
    // Set without notifying, so that showing the camera's values does not write them back through
    // the listeners. The listeners also fill the texts, hence the direct Show calls below.
    if (Engine::Slider* s = panDampening.Get()) s->SetValueWithoutNotify(camera->PanDampening);
    if (Engine::Slider* s = zoomSpeed.Get()) s->SetValueWithoutNotify(camera->ZoomSpeed);
    Show(panDampeningValue.Get(), camera->PanDampening);
    Show(zoomSpeedValue.Get(), camera->ZoomSpeed);
}

}  // namespace Game::GridMapSystem
