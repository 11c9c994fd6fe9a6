#pragma once
// Physics queries against the colliders in the world: ray casts (nearest hit, all hits) and sphere
// and box overlaps, filtered by layer mask and by whether triggers count. Every query first takes
// the changes made since the previous one (moved, rotated, scaled, enabled, disabled and destroyed
// colliders), so a query sees the world as the code before it left it, in any phase of the frame.
#include <limits>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/ray.h"
#include "engine/math/vector.h"
#include "engine/physics/collider.h"

namespace Engine {

class Transform;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;  // the outward normal of the surface at the point
    float distance = 0;

    Transform* GetTransform() const;
};

class Physics {
public:
    // Bit n selects the objects of layer n.
    static constexpr int AllLayers = -1;
    static constexpr int DefaultRaycastLayers = AllLayers;
    // Whether queries that ask UseGlobal find trigger colliders.
    static inline bool queriesHitTriggers = true;

    // The nearest collider the ray enters within maxDistance; ties go to the older collider. A
    // ray does not hit a collider it starts inside.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray enters, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere / the box (half extents, rotation), oldest first.
    static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& orientation = Quaternion::Identity(),
                                             int layerMask = AllLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Takes the pending changes now (queries do this themselves).
    static void SyncTransforms();
    // Colliders in the world now.
    static int ColliderCount();
};

}  // namespace Engine
