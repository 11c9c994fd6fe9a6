#include "framework/gridmap/map_util.h"

namespace Game::GridMapSystem {

using Engine::Vector3;

Vector3 MapUtil::GetIntersectWithLineAndPlane(const Vector3& point, const Vector3& direction, const Vector3& planeUp,
                                              const Vector3& planePoint) {
    const Vector3 d = direction.Normalized();
    const float t = Vector3::Dot(planePoint - point, planeUp) / Vector3::Dot(d, planeUp);
    return point + d * t;
}

}  // namespace Game::GridMapSystem
