#pragma once
// Ray and plane helpers of the map.
#include "engine/math/vector.h"

namespace Game::GridMapSystem {

struct MapUtil {
    // Where the line through point along direction meets the plane through planePoint with
    // normal planeUp. A line parallel to the plane has no such point: the result is not finite.
    static Engine::Vector3 GetIntersectWithLineAndPlane(const Engine::Vector3& point, const Engine::Vector3& direction,
                                                        const Engine::Vector3& planeUp, const Engine::Vector3& planePoint);
};

}  // namespace Game::GridMapSystem
