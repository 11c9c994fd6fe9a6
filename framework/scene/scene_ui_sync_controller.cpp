/*
 * Projects the position of one scene object to the screen and moves a list of UI elements to that
 * point. Get finds or adds the controller, and SetSyncTransform fills its list. Both
 * SetSyncTransform and the per-frame Update go through Sync, which does the placing.
 */
#include "framework/scene/scene_ui_sync_controller.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_utility.h"

namespace Game::SceneSystem {

VELMORA_DEFINE_TYPE(SceneUISyncController, "Game.SceneSystem.SceneUISyncController") {}

namespace {

// The nearest canvas at or above the element, inactive ones included.
Engine::Canvas* CanvasOf(Engine::Transform* element) {
    for (Engine::Transform* t = element; t; t = t->Parent())
        if (auto* canvas = t->GetSceneObject()->GetComponent<Engine::Canvas>()) return canvas;
    return nullptr;
}

// The element placed at the screen point in its canvas's plane, through the canvas's event camera
// (at the canvas's origin when the point cannot be converted).
void PlaceAtScreenPoint(Engine::Transform* element, Engine::Vector2 screen) {
    Engine::Canvas* canvas = CanvasOf(element);
    if (!canvas) return;
    const Engine::Vector2 local = Engine::RectTransformUtility::ScreenToCanvasLocal(*element->GetSceneObject(), screen);
    // The converted point lies in the canvas's own space at z 0. TransformPoint turns it into a
    // world position, so the element lands correctly however deep it is nested under the canvas.
    element->SetPosition(canvas->GetTransform()->TransformPoint(Engine::Vector3(local.x, local.y, 0)));
}

}  // namespace

SceneUISyncController* SceneUISyncController::Get(Engine::SceneObject* object) {
    if (!object) throw Engine::ArgumentNullError("object");
    // Reusing the existing component keeps one element list per object, whichever overload the
    // caller uses.
    if (auto* existing = object->GetComponent<SceneUISyncController>()) return existing;
    return object->AddComponent<SceneUISyncController>();
}

SceneUISyncController* SceneUISyncController::Get(Engine::Transform* transform) {
    if (!transform) throw Engine::ArgumentNullError("transform");
    return Get(transform->GetSceneObject());
}

void SceneUISyncController::SetSyncTransform(Engine::Transform* transform) {
    if (!transform) throw Engine::ArgumentNullError("transform");
    const bool present = std::any_of(_uiTranHelpers.begin(), _uiTranHelpers.end(), [&](const auto& r) { return r.Get() == transform; });
    if (!present) _uiTranHelpers.emplace_back(transform);
    Sync();
}

void SceneUISyncController::RemoveSyncTransform(Engine::Transform* transform) {
    // Entries whose reference has become null are dropped here as well; Sync merely skips them.
    std::erase_if(_uiTranHelpers, [&](const auto& r) { return r.Get() == transform || !r; });
}

void SceneUISyncController::Update() { Sync(); }

void SceneUISyncController::Sync() {
    const Engine::Camera* camera = Engine::Camera::Main();
    // Without a main camera the elements keep their last position.
    if (!camera) return;
    // Computed once because the elements share this point; each then converts it for its own
    // canvas.
    const Engine::Vector3 screen = camera->WorldToScreenPoint(GetTransform()->Position());
    for (const auto& element : _uiTranHelpers)
        if (Engine::Transform* t = element.Get()) PlaceAtScreenPoint(t, Engine::Vector2(screen.x, screen.y));
}

}  // namespace Game::SceneSystem
