#pragma once
// Rectangle helpers over Engine::Rect (x/y minimum and size).
#include <array>
#include <span>

#include "engine/math/bounds.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/rect.h"

namespace GameFramework::Base {

inline namespace RectExtention {

// The smallest rectangle holding every input. For no input the minimum is +infinity and the
// size -infinity: a rectangle that contains and overlaps nothing.
Engine::Rect GetBoundRect(std::span<const Engine::Rect> rects);
Engine::Rect GetBoundRect(std::span<const Engine::Vector2> positions);

// a strictly contains b on all four sides; false when either is the all-zero rectangle.
bool Encapsulates(const Engine::Rect& a, const Engine::Rect& b);
Engine::Rect ExpandBy(const Engine::Rect& rect, float margin);
Engine::Rect ExpandBy(const Engine::Rect& rect, float xMargin, float yMargin);
// Keeps each edge's relative place: from oldContainer's frame into newContainer's.
Engine::Rect TransformSpace(const Engine::Rect& rect, const Engine::Rect& oldContainer,
                            const Engine::Rect& newContainer);

// The box's viewport rectangle, y measured from the top (y' = 1 - y). The all-zero rectangle
// when the box centre is behind the camera. `camera` is anything with
// WorldToViewportPoint(Vector3) -> Vector3 (x, y in 0..1 across the view, z the depth).
template <typename Camera>
Engine::Rect ToViewRect(const Engine::Bounds& bounds, const Camera& camera) {
    if (camera.WorldToViewportPoint(bounds.center).z < 0.0f) return {};
    Engine::Vector3 lo = bounds.Min(), hi = bounds.Max();
    std::array<Engine::Vector2, 8> corners;
    for (int i = 0; i < 8; ++i) {
        Engine::Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        Engine::Vector3 v = camera.WorldToViewportPoint(corner);
        corners[static_cast<std::size_t>(i)] = {v.x, 1.0f - v.y};
    }
    return GetBoundRect(corners);
}

}  // namespace RectExtention

}  // namespace GameFramework::Base
