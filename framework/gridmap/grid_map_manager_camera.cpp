// The grid map manager's camera operations: forwarded to the current map's camera.
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_base.h"
#include "framework/gridmap/object_base.h"
#include "framework/gridmap/top_down_camera.h"
#include "framework/input/camera_gesture_behaviours.h"

namespace Game::GridMapSystem {
namespace {

// The pinch zoom leaves the previewed object to the player's finger.
[[maybe_unused]] const bool kPreviewHooked = (AnyInput::PinchZoom::IsPreviewTargetHit() = [](Engine::SceneObject* hit) {
    // Installed during static initialization, but the manager is touched only when the pinch zoom
    // asks. The nearest ObjectBase above the hit has to be the previewed one, so a hit on one of
    // its child objects counts. Outside preview, or with nothing hit, nearest is null and the
    // answer is no.
    GridMapManager& manager = GridMapManager::Instance();
    Engine::Transform* target = manager.IsPreview() ? manager.PreviewTarget() : nullptr;
    ObjectBase* nearest = hit && target ? hit->GetComponentInParent<ObjectBase>() : nullptr;
    return nearest && nearest->GetTransform() == target;
}, true);

}  // namespace

// Null without a map and also when the map's camera is of another kind; the operations below then
// do nothing.
TopDownCamera* GridMapManager::MapCamera() const {
    MapBase* map = GetCurMap();
    return map ? dynamic_cast<TopDownCamera*>(map->mapCamera()) : nullptr;
}

void GridMapManager::SetCameraActive(bool value) {
    if (TopDownCamera* c = MapCamera()) c->activated = value;
}
void GridMapManager::SetGestureEnabled(bool value) {
    if (TopDownCamera* c = MapCamera()) c->SetGestureEnabled(value);
}
void GridMapManager::SetLookAtTarget(Engine::Transform* target) {
    if (TopDownCamera* c = MapCamera()) c->SetLookAtTarget(target);
}
void GridMapManager::LookAt(Engine::Transform* target) {
    if (TopDownCamera* c = MapCamera()) c->LookAt(target, 0);
}
// Without a camera the callback is dropped, not called, so a caller must not rely on it to go on.
// The same holds for ZoomTo and RecoverZoom.
void GridMapManager::LookAt(Engine::Transform* target, const Engine::Vector3& offset, float speed, std::function<void()> callback) {
    if (TopDownCamera* c = MapCamera()) c->LookAt(target, offset, speed, std::move(callback));
}
void GridMapManager::ZoomTo(float targetValue, float speed, std::function<void()> callback) {
    if (TopDownCamera* c = MapCamera()) c->ZoomTo(targetValue, speed, std::move(callback));
}
void GridMapManager::RecoverZoom(float speed, std::function<void()> callback) {
    if (TopDownCamera* c = MapCamera()) c->RecoverZoom(speed, std::move(callback));
}

}  // namespace Game::GridMapSystem
