#pragma once
// Ray and plane helpers of the map.
#include <vector>

#include "engine/math/vector.h"

namespace Engine {
class Transform;
}

namespace Game::GridMapSystem {

class ObjectBase;

struct MapUtil {
    // Where the line through point along direction meets the plane through planePoint with
    // normal planeUp. A line parallel to the plane has no such point: the result is not finite.
    static Engine::Vector3 GetIntersectWithLineAndPlane(const Engine::Vector3& point, const Engine::Vector3& direction,
                                                        const Engine::Vector3& planeUp, const Engine::Vector3& planePoint);
    // The map object under a screen point (the main camera's ray against the colliders), or null.
    static ObjectBase* RayCast(const Engine::Vector3& screenPos);
    // The map objects whose colliders overlap the sphere collider on the transform (its centre
    // added unrotated and unscaled), the transform's own object left out, in hit order.
    static std::vector<ObjectBase*> OverlapSphere(Engine::Transform* transform);
};

}  // namespace Game::GridMapSystem
