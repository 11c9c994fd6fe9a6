#pragma once
// Axis-aligned 2-D rectangle: position of the minimum corner plus size.
#include <iosfwd>

#include "engine/math/vector.h"

namespace Engine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
    constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
    static constexpr Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    // Min and Max are the true corners even for a negative width or height.
    constexpr Vector2 Min() const { return {Mathf::Min(x, x + width), Mathf::Min(y, y + height)}; }
    constexpr Vector2 Max() const { return {Mathf::Max(x, x + width), Mathf::Max(y, y + height)}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Half-open: the minimum edges belong to the rectangle, the maximum edges do not, so
    // rectangles that tile a plane claim each point once.
    constexpr bool Contains(Vector2 p) const {
        Vector2 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x < hi.x && p.y >= lo.y && p.y < hi.y;
    }
    // Touching edges do not overlap.
    constexpr bool Overlaps(const Rect& o) const {
        Vector2 aLo = Min(), aHi = Max(), bLo = o.Min(), bHi = o.Max();
        return bHi.x > aLo.x && bLo.x < aHi.x && bHi.y > aLo.y && bLo.y < aHi.y;
    }

    friend constexpr bool operator==(const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

std::ostream& operator<<(std::ostream& os, const Rect& r);

}  // namespace Engine
