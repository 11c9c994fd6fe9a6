/*
 * Stores a box as centre and extents and derives the corners on each call. Growing the box goes
 * the other way: Encapsulate merges corners, and FromMinMax turns them back into centre and
 * extents. Encapsulate keeps the current box inside the result, so a union over points should
 * start from a zero-size box at the first point.
 */
#pragma once
// Axis-aligned 3-D box as centre and extents (half the size).
#include <iosfwd>

#include "engine/math/vector.h"

namespace Engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 center_, Vector3 extents_) : center(center_), extents(extents_) {}
    static constexpr Bounds FromCenterSize(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }
    // On one axis, min 2 and max 6 give centre 4 and extent 2. Swapped corners are not reordered:
    // they give negative extents, and Contains is then false for every point.
    static constexpr Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

    constexpr Vector3 Size() const { return extents * 2.0f; }
    constexpr Vector3 Min() const { return center - extents; }
    constexpr Vector3 Max() const { return center + extents; }
    constexpr void SetMinMax(Vector3 min, Vector3 max) { *this = FromMinMax(min, max); }

    // Faces included.
    constexpr bool Contains(Vector3 p) const {
        Vector3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // Touching boxes intersect.
    constexpr bool Intersects(const Bounds& o) const {
        Vector3 aLo = Min(), aHi = Max(), bLo = o.Min(), bHi = o.Max();
        return aLo.x <= bHi.x && aHi.x >= bLo.x && aLo.y <= bHi.y && aHi.y >= bLo.y && aLo.z <= bHi.z &&
               aHi.z >= bLo.z;
    }
    constexpr void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }
    constexpr void Encapsulate(const Bounds& b) {
        SetMinMax(Vector3::Min(Min(), b.Min()), Vector3::Max(Max(), b.Max()));
    }
    // The amount is added to the full size, so each face moves by half: Expand(2) turns size 4
    // into 6.
    constexpr void Expand(float amount) { extents += Vector3{amount, amount, amount} * 0.5f; }

    friend constexpr bool operator==(const Bounds& a, const Bounds& b) {
        return a.center == b.center && a.extents == b.extents;
    }
};

std::ostream& operator<<(std::ostream& os, const Bounds& b);

}  // namespace Engine
