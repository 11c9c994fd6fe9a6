// The grid map manager's camera operations: forwarded to the current map's camera.
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_base.h"
#include "framework/gridmap/top_down_camera.h"

namespace Game::GridMapSystem {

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
