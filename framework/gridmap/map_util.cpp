/*
 * Finds where a line meets a plane, and which map objects a screen ray or a sphere touches,
 * climbing from each collider to its ObjectBase.
 */
#include "framework/gridmap/map_util.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "framework/gridmap/object_base.h"

namespace Game::GridMapSystem {

using Engine::Vector3;

Vector3 MapUtil::GetIntersectWithLineAndPlane(const Vector3& point, const Vector3& direction, const Vector3& planeUp,
                                              const Vector3& planePoint) {
    const Vector3 d = direction.Normalized();
    // Distance along the unit direction. From (0, 10, 0) straight down to the plane y = 0 it is
    // -10 / -1 = 10, giving (0, 0, 0). The length of planeUp cancels out; a negative t means the
    // plane lies behind the point.
    const float t = Vector3::Dot(planePoint - point, planeUp) / Vector3::Dot(d, planeUp);
    return point + d * t;
}

ObjectBase* MapUtil::RayCast(const Vector3& screenPos) {
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) throw Engine::NullReferenceError("MapUtil.RayCast: there is no main camera");
    Engine::RaycastHit hit;
    if (!Engine::Physics::Raycast(camera->ScreenPointToRay(screenPos), hit, 2147483648.0f)) return nullptr;
    return hit.collider ? hit.collider->GetSceneObject()->GetComponentInParent<ObjectBase>() : nullptr;
}

std::vector<ObjectBase*> MapUtil::OverlapSphere(Engine::Transform* transform) {
    std::vector<ObjectBase*> out;
    if (!transform) return out;
    auto* sphere = transform->GetSceneObject()->GetComponent<Engine::SphereCollider>();
    if (!sphere) return out;
    for (Engine::Collider* c : Engine::Physics::OverlapSphere(transform->Position() + sphere->Center(), sphere->Radius())) {
        ObjectBase* obj = c->GetSceneObject()->GetComponentInParent<ObjectBase>();
        // An object with several colliders in the sphere is reported once, at its first hit.
        if (!obj || obj->GetTransform() == transform || std::find(out.begin(), out.end(), obj) != out.end()) continue;
        out.push_back(obj);
    }
    return out;
}

}  // namespace Game::GridMapSystem
