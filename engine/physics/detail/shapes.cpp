/*
 * Decides exactly whether a ray enters a box, sphere or capsule in world space, and whether such a
 * shape overlaps a sphere or a box. RayHit, OverlapsSphere and OverlapsBox switch on the shape's
 * kind and lean on the helpers above them, while Aabb gives an enclosing box for the coarser
 * search. A capsule is handled as a core segment swollen by its radius, so its tests come down to
 * nearest points, spheres and a cylinder side. Nothing is kept between calls, and the ray tests
 * write distance and normal only on a hit.
 */
#include "engine/physics/detail/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine::PhysicsDetail {
namespace {

constexpr float kParallel = 1e-12f;

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The point of the box nearest to p.
Vector3 ClosestOnBox(const WorldShape& box, const Vector3& p) {
    const Vector3 d = p - box.center;
    Vector3 q = box.center;
    for (int i = 0; i < 3; ++i) {
        const float e = box.halfExtents[static_cast<std::size_t>(i)];
        // With e = 1 an offset of 3 along the axis becomes 1 and 0.5 stays, so a point inside maps
        // to itself at distance 0. Half extents must not be negative, since std::clamp needs its
        // low bound no higher than its high one.
        q += box.axes[i] * std::clamp(Dot(d, box.axes[i]), -e, e);
    }
    return q;
}

float SqrDistanceToBox(const WorldShape& box, const Vector3& p) { return (p - ClosestOnBox(box, p)).SqrMagnitude(); }

Vector3 ClosestOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    // A segment of zero length would divide by zero below.
    if (len2 <= 0) return a;
    return a + ab * std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f);
}

// Entry of a ray into a sphere whose outside holds the origin.
bool RaySphere(const Vector3& o, const Vector3& d, const Vector3& c, float r, float& t) {
    const Vector3 oc = o - c;
    // Smaller root of t*t + 2*b*t + cc = 0, which assumes a unit d. Aimed from 5 units away at the
    // centre of a sphere of radius 1: b = -5, cc = 24, h = 1, so t = 4. A sphere behind the ray
    // gives a negative t.
    const float b = Dot(oc, d);
    const float cc = oc.SqrMagnitude() - r * r;
    const float h = b * b - cc;
    if (h < 0) return false;
    t = -b - std::sqrt(h);
    return t >= 0;
}

// Slab method: each pair of opposite faces limits t to a span, and the box is hit where the three
// spans overlap. The latest entry is the distance, and its face supplies the normal.
bool RayBox(const WorldShape& box, const Vector3& origin, const Vector3& dir, float maxDistance, float& distance,
            Vector3& normal) {
    const Vector3 rel = origin - box.center;
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float o = Dot(rel, box.axes[i]);
        const float d = Dot(dir, box.axes[i]);
        const float e = box.halfExtents[static_cast<std::size_t>(i)];
        if (o < -e || o > e) inside = false;
        // A ray running along the faces would divide by almost zero. It misses if it lies outside
        // this pair; otherwise the pair puts no limit on t.
        if (std::fabs(d) < kParallel) {
            if (o < -e || o > e) return false;
            continue;
        }
        float t1 = (-e - o) / d;
        float t2 = (e - o) / d;
        float sign = -1;  // entering through the face at -e
        // Against the axis the ray meets the +e face first. With e = 1, o = 5 and d = -1, t1 = 6
        // and t2 = 4 are swapped and the sign turns to 1.
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tEnter) {
            tEnter = t1;
            enterAxis = i;
            enterSign = sign;
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return false;
    }
    // A start inside the box or on its surface is no hit; a negative tEnter means the box lies
    // behind.
    if (inside || enterAxis < 0 || tEnter < 0 || tEnter > maxDistance) return false;
    distance = tEnter;
    normal = box.axes[enterAxis] * enterSign;
    return true;
}

bool RayCapsule(const WorldShape& cap, const Vector3& origin, const Vector3& dir, float maxDistance, float& distance,
                Vector3& normal) {
    const float r = cap.radius;
    if ((origin - ClosestOnSegment(cap.a, cap.b, origin)).SqrMagnitude() < r * r) return false;
    float best = std::numeric_limits<float>::infinity();
    Vector3 bestNormal;
    // The side of the cylinder between the ends.
    const Vector3 ba = cap.b - cap.a;
    const float baba = Dot(ba, ba);
    if (baba > 0) {
        const Vector3 oa = origin - cap.a;
        const float bard = Dot(ba, dir), baoa = Dot(ba, oa), rdoa = Dot(dir, oa), oaoa = Dot(oa, oa);
        // The quadratic is multiplied through by baba, which saves normalising the axis. qa is
        // baba times the squared sine of the angle between ray and axis, so it vanishes when they
        // are parallel and the end spheres alone decide.
        const float qa = baba - bard * bard;
        if (qa > kParallel * baba) {
            const float qb = baba * rdoa - baoa * bard;
            const float qc = baba * oaoa - baoa * baoa - r * r * baba;
            const float h = qb * qb - qa * qc;
            if (h >= 0) {
                const float t = (-qb - std::sqrt(h)) / qa;
                const float y = baoa + t * bard;
                // y is the fraction along the axis times baba; outside 0 to baba the ray has met
                // the endless cylinder beyond an end.
                if (t >= 0 && y >= 0 && y <= baba) {
                    best = t;
                    const Vector3 p = origin + dir * t;
                    bestNormal = (p - (cap.a + ba * (y / baba))).Normalized();
                }
            }
        }
    }
    for (const Vector3& end : {cap.a, cap.b}) {
        float t = 0;
        if (RaySphere(origin, dir, end, r, t) && t < best) {
            best = t;
            bestNormal = (origin + dir * t - end).Normalized();
        }
    }
    if (best > maxDistance) return false;
    distance = best;
    normal = bestNormal;
    return true;
}

// Separating axis test of two boxes; touching boxes overlap.
bool BoxBox(const WorldShape& A, const WorldShape& B) {
    float R[3][3], absR[3][3];
    const float ea[3] = {A.halfExtents.x, A.halfExtents.y, A.halfExtents.z};
    const float eb[3] = {B.halfExtents.x, B.halfExtents.y, B.halfExtents.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Dot(A.axes[i], B.axes[j]);
            absR[i][j] = std::fabs(R[i][j]) + 1e-6f;  // edges that are nearly parallel
        }
    const Vector3 d = B.center - A.center;
    const float t[3] = {Dot(d, A.axes[0]), Dot(d, A.axes[1]), Dot(d, A.axes[2])};
    // A's face normals: a gap exists if the centre offset exceeds both projected half sizes
    // together. The comparison is strict, so touching boxes pass.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > ea[i] + eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2]) return false;
    for (int j = 0; j < 3; ++j) {
        const float tb = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(tb) > ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j] + eb[j]) return false;
    }
    // The remaining axes are cross products of an edge of A with an edge of B. For parallel edges
    // the product is near zero, and the 1e-6 in absR keeps rounding from showing a false gap.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

// The squared distance from a segment to a box: convex along the segment, so a golden-section
// search finds its least value.
float SqrDistanceSegmentBox(const Vector3& a, const Vector3& b, const WorldShape& box) {
    auto f = [&](float s) { return SqrDistanceToBox(box, a + (b - a) * s); };
    float lo = 0, hi = 1;
    constexpr float kGolden = 0.6180339887f;
    // 0.618 squared equals 1 - 0.618, so one inner point, at first 0.382 or 0.618, serves again in
    // the shortened interval and a step costs one new distance.
    float x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
    float f1 = f(x1), f2 = f(x2);
    // 48 steps shrink the interval to about 1e-10 of its length, finer than a float resolves near
    // 1.
    for (int i = 0; i < 48; ++i) {
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kGolden * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kGolden * (hi - lo);
            f2 = f(x2);
        }
    }
    // The search samples between the ends, yet the least value may lie at an end, as when the
    // segment points away from the box.
    return std::min({f(0), f(1), f1, f2});
}

}  // namespace

Bounds WorldShape::Aabb() const {
    switch (kind) {
        case Kind::Box: {
            Vector3 e;
            // Sums what each of the box's own axes contributes to world axis i. Half extents of 1
            // turned 45 degrees about Up give about 1.414 on the other two axes.
            for (std::size_t i = 0; i < 3; ++i)
                e[i] = std::fabs(axes[0][i]) * halfExtents.x + std::fabs(axes[1][i]) * halfExtents.y +
                       std::fabs(axes[2][i]) * halfExtents.z;
            return Bounds(center, e);
        }
        case Kind::Sphere: return Bounds(center, Vector3(radius, radius, radius));
        case Kind::Capsule: {
            Bounds box = Bounds::FromMinMax(Vector3::Min(a, b), Vector3::Max(a, b));
            box.extents += Vector3(radius, radius, radius);
            return box;
        }
    }
    return Bounds(center, Vector3::Zero());
}

bool RayHit(const WorldShape& shape, const Vector3& origin, const Vector3& direction, float maxDistance,
            float& distance, Vector3& normal) {
    switch (shape.kind) {
        case WorldShape::Kind::Box: return RayBox(shape, origin, direction, maxDistance, distance, normal);
        case WorldShape::Kind::Sphere: {
            if ((origin - shape.center).SqrMagnitude() < shape.radius * shape.radius) return false;
            float t = 0;
            if (!RaySphere(origin, direction, shape.center, shape.radius, t) || t > maxDistance) return false;
            distance = t;
            normal = (origin + direction * t - shape.center).Normalized();
            return true;
        }
        case WorldShape::Kind::Capsule: return RayCapsule(shape, origin, direction, maxDistance, distance, normal);
    }
    return false;
}

bool OverlapsSphere(const WorldShape& shape, const Vector3& center, float radius) {
    switch (shape.kind) {
        case WorldShape::Kind::Box: return SqrDistanceToBox(shape, center) <= radius * radius;
        case WorldShape::Kind::Sphere: {
            // Squares are compared, so no root is needed: radii 1 and 2 at distance 3 touch, as 9
            // <= 9.
            const float r = radius + shape.radius;
            return (center - shape.center).SqrMagnitude() <= r * r;
        }
        case WorldShape::Kind::Capsule: {
            const float r = radius + shape.radius;
            return (center - ClosestOnSegment(shape.a, shape.b, center)).SqrMagnitude() <= r * r;
        }
    }
    return false;
}

// `box` must be of kind Box, because its axes and half extents are read without checking its kind.
bool OverlapsBox(const WorldShape& shape, const WorldShape& box) {
    switch (shape.kind) {
        case WorldShape::Kind::Box: return BoxBox(box, shape);
        case WorldShape::Kind::Sphere: return SqrDistanceToBox(box, shape.center) <= shape.radius * shape.radius;
        case WorldShape::Kind::Capsule:
            return SqrDistanceSegmentBox(shape.a, shape.b, box) <= shape.radius * shape.radius;
    }
    return false;
}

}  // namespace Engine::PhysicsDetail
