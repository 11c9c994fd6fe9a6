#pragma once
// World-space collider shapes and the exact tests that queries run on them. The broad phase only
// proposes candidates; these decide.
#include "engine/math/bounds.h"
#include "engine/math/vector.h"

namespace Engine::PhysicsDetail {

struct WorldShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vector3 center;                    // every kind
    Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};  // box: unit axes
    Vector3 halfExtents;               // box
    float radius = 0;                  // sphere, capsule
    Vector3 a, b;                      // capsule: the ends of its core segment

    Bounds Aabb() const;
};

// The entry of a ray (unit direction) into the shape within [0, maxDistance]: distance and
// outward normal. A ray that starts inside a shape does not hit it.
bool RayHit(const WorldShape& shape, const Vector3& origin, const Vector3& direction, float maxDistance,
            float& distance, Vector3& normal);
// Touching counts as overlapping.
bool OverlapsSphere(const WorldShape& shape, const Vector3& center, float radius);
bool OverlapsBox(const WorldShape& shape, const WorldShape& box);

}  // namespace Engine::PhysicsDetail
