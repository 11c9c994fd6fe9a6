#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/math/ray.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    if (!camera) return {worldPoint.x, worldPoint.y};
    const Vector3 s = camera->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
    worldPoint = Vector3::Zero();
    const Ray ray = camera ? camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0})
                           : Ray({screenPoint.x, screenPoint.y, -100.0f}, Vector3::Forward());
    const Transform& t = *rect.GetTransform();
    const Vector3 normal = t.Rotation() * Vector3::Back();
    const float facing = Vector3::Dot(ray.direction, normal);
    if (std::fabs(facing) < 1e-6f) return false;
    const float distance = Vector3::Dot(t.Position() - ray.origin, normal) / facing;
    if (distance < 0) return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
    localPoint = Vector2::Zero();
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    const Vector3 local = rect.GetTransform()->InverseTransformPoint(world);
    localPoint = {local.x, local.y};
    return true;
}

}  // namespace Engine
