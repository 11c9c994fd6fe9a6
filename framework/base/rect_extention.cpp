/*
 * Computes bounding, containment, margin and remapping results for axis-aligned rectangles. The
 * functions work on minimum and maximum corners where they can, then rebuild a rectangle from
 * them; none keeps state between calls. Both bounding overloads feed one accumulator, a point
 * counting as a box whose corners coincide.
 */
#include "framework/base/rect_extention.h"

#include <limits>

#include "engine/math/mathf.h"

namespace GameFramework::Base {

inline namespace RectExtention {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();

// Starts inverted, with min above max, so the first Add replaces both corners without a special
// case.
struct Extent {
    Engine::Vector2 min{kInf, kInf};
    Engine::Vector2 max{-kInf, -kInf};
    void Add(Engine::Vector2 lo, Engine::Vector2 hi) {
        min = Engine::Vector2::Min(min, lo);
        max = Engine::Vector2::Max(max, hi);
    }
    Engine::Rect ToRect() const { return Engine::Rect::MinMaxRect(min.x, min.y, max.x, max.y); }
};

// Keeps the edge's relative position: 5 in 0..10 is halfway, so it maps to 150 in 100..200.
float MapEdge(float edge, float oldMin, float oldMax, float newMin, float newMax) {
    return Engine::Mathf::Lerp(newMin, newMax, Engine::Mathf::InverseLerp(oldMin, oldMax, edge));
}
}  // namespace

Engine::Rect GetBoundRect(std::span<const Engine::Rect> rects) {
    Extent e;
    for (const Engine::Rect& r : rects) e.Add(r.Min(), r.Max());
    return e.ToRect();
}

Engine::Rect GetBoundRect(std::span<const Engine::Vector2> positions) {
    Extent e;
    for (Engine::Vector2 p : positions) e.Add(p, p);
    return e.ToRect();
}

// Containment is strict on all four sides: 0..10 does not encapsulate 0..5, nor a rectangle
// itself. A default-constructed rectangle on either side gives false.
bool Encapsulates(const Engine::Rect& a, const Engine::Rect& b) {
    const Engine::Rect zero;
    if (a == zero || b == zero) return false;
    Engine::Vector2 aLo = a.Min(), aHi = a.Max(), bLo = b.Min(), bHi = b.Max();
    return aLo.x < bLo.x && aHi.x > bHi.x && aLo.y < bLo.y && aHi.y > bHi.y;
}

Engine::Rect ExpandBy(const Engine::Rect& rect, float margin) { return ExpandBy(rect, margin, margin); }

Engine::Rect ExpandBy(const Engine::Rect& rect, float xMargin, float yMargin) {
    // The size grows by twice the margin because the origin also moves: x 10, width 20 and margin
    // 5 give x 5, width 30.
    return {rect.x - xMargin, rect.y - yMargin, rect.width + 2.0f * xMargin, rect.height + 2.0f * yMargin};
}

Engine::Rect TransformSpace(const Engine::Rect& rect, const Engine::Rect& oldContainer,
                            const Engine::Rect& newContainer) {
    Engine::Vector2 oLo = oldContainer.Min(), oHi = oldContainer.Max();
    Engine::Vector2 nLo = newContainer.Min(), nHi = newContainer.Max();
    Engine::Vector2 lo = rect.Min(), hi = rect.Max();
    return Engine::Rect::MinMaxRect(MapEdge(lo.x, oLo.x, oHi.x, nLo.x, nHi.x), MapEdge(lo.y, oLo.y, oHi.y, nLo.y, nHi.y),
                                    MapEdge(hi.x, oLo.x, oHi.x, nLo.x, nHi.x), MapEdge(hi.y, oLo.y, oHi.y, nLo.y, nHi.y));
}

}  // namespace RectExtention

}  // namespace GameFramework::Base
