/*
 * Works out ray hits and point distances for one collider at a time, with no search structure, so
 * a test can loop over its colliders and take the nearest or all of them. RayAny and DistanceTo
 * pick the method by the collider's type, and shared helpers turn its sizes and scale into world
 * units. A ray that starts inside a shape does not hit it. Ray directions are taken to be of unit
 * length, so the ray parameter is a distance.
 */
#pragma once
// Brute-force answers for physics queries, found another way than the engine finds them: boxes
// through the transform's inverse matrix, capsules by searching the distance to their segment.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/transform.h"
#include "engine/physics/physics.h"

namespace PhysicsTesting {

using namespace Engine;

// The collider is only pointed to, not owned. The normal is a world-space unit vector facing out
// of the shape.
struct Hit {
    Collider* collider;
    float distance;
    Vector3 normal;
};

inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Projects p onto the line and clamps to the two ends. A segment without length returns a, which
// avoids dividing 0 by 0.
inline Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    const Vector3 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    return len2 <= 0 ? a : a + ab * std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f);
}

// A capsule in world space: all points within r of the segment from a to b, whose ends are the
// centres of the caps.
struct Capsule {
    Vector3 a, b;
    float r;
};

// The radius takes the larger scale across the axis, the height the scale along it, and the caps
// are part of the height. With radius 0.5, height 4, the y axis and scale (1, 2, 3), r is 0.5 * 3
// = 1.5 and half is 4 * 2 / 2 - 1.5 = 2.5.
inline Capsule CapsuleOf(const CapsuleCollider& c) {
    const Transform& t = *c.GetTransform();
    const Vector3 s = t.LossyScale();
    const float scale[3] = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    const int axis = static_cast<int>(c.GetDirection());
    const float r = c.Radius() * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float half = std::max(c.Height() * scale[axis] / 2 - r, 0.0f);
    Vector3 unit;
    unit[static_cast<std::size_t>(axis)] = 1;
    const Vector3 center = t.TransformPoint(c.Center());
    // The half length is already in world units, so the axis must only be turned here, not scaled
    // again.
    const Vector3 offset = t.TransformDirection(unit) * half;
    return {center - offset, center + offset, r};
}

// The largest axis scale sets the radius, so a sphere stays round under an uneven scale.
inline float SphereRadius(const SphereCollider& c) {
    const Vector3 s = c.GetTransform()->LossyScale();
    return c.Radius() * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// The ray in the box's own space, where the box is axis-aligned and the ray parameter is still
// the world distance.
inline std::optional<Hit> RayBox(BoxCollider& box, const Ray& ray, float maxDistance) {
    const Matrix4x4 toLocal = box.GetTransform()->WorldToLocalMatrix();
    const Vector3 o = toLocal.MultiplyPoint(ray.origin);
    // Not normalised after the transform: that is what keeps the parameter equal along both forms
    // of the ray.
    const Vector3 d = toLocal.MultiplyVector(ray.direction);
    const Vector3 lo = box.Center() - box.Size() * 0.5f, hi = box.Center() + box.Size() * 0.5f;
    // Narrows the stretch of the ray that lies between each pair of faces in turn; the box is hit
    // if something is left after all three.
    float enter = -std::numeric_limits<float>::infinity(), exit = maxDistance;
    int face = -1;
    float faceSign = 0;
    bool inside = true;
    for (std::size_t i = 0; i < 3; ++i) {
        if (o[i] < lo[i] || o[i] > hi[i]) inside = false;
        // A ray parallel to these faces never crosses them, and dividing by 0 would give infinity
        // or NaN. It either misses the box or gets no limit from this axis.
        if (d[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
            continue;
        }
        // With faces at -1 and 1, an origin at -5 and a step of 1, t1 is 4 and t2 is 6: it enters
        // by the low face at 4.
        const float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (std::min(t1, t2) > enter) {
            enter = std::min(t1, t2);
            face = static_cast<int>(i);
            faceSign = t1 < t2 ? -1.0f : 1.0f;  // entering through the low face looks down the axis
        }
        exit = std::min(exit, std::max(t1, t2));
    }
    if (inside || face < 0 || enter > exit || enter < 0 || enter > maxDistance) return std::nullopt;
    Vector3 n;
    n[static_cast<std::size_t>(face)] = faceSign;
    // Turning the normal is enough despite the scale, since scaling along the box's own axes
    // leaves the face directions unchanged.
    return Hit{&box, enter, (box.GetTransform()->Rotation() * n).Normalized()};
}

inline std::optional<Hit> RaySphere(SphereCollider& s, const Ray& ray, float maxDistance) {
    const Vector3 c = s.GetTransform()->TransformPoint(s.Center());
    const float r = SphereRadius(s);
    const Vector3 oc = ray.origin - c;
    if (oc.SqrMagnitude() < r * r) return std::nullopt;
    // The squared-distance equation with a leading factor of 1, thanks to the unit direction.
    // Head-on from 5 away at radius 1, b is -10, cc is 24 and disc is 4, so t = (10 - 2) / 2 = 4.
    const float b = 2 * Dot(ray.direction, oc), cc = oc.SqrMagnitude() - r * r;
    const float disc = b * b - 4 * cc;
    if (disc < 0) return std::nullopt;
    const float t = (-b - std::sqrt(disc)) / 2;
    if (t < 0 || t > maxDistance) return std::nullopt;
    return Hit{&s, t, (ray.GetPoint(t) - c).Normalized()};
}

// The first t where the distance from the ray to the segment falls to the radius: that distance
// is convex in t, so find its least value, then bisect before it.
inline std::optional<Hit> RayCapsule(CapsuleCollider& c, const Ray& ray, float maxDistance) {
    const Capsule cap = CapsuleOf(c);
    // Distance from the ray's point at t to the capsule's surface, negative inside.
    auto gap = [&](double t) {
        const Vector3 p = ray.GetPoint(static_cast<float>(t));
        return (p - ClosestOnSegment(cap.a, cap.b, p)).Magnitude() - cap.r;
    };
    if (gap(0) < 0) return std::nullopt;
    // An infinite reach cannot be divided into thirds, so the search stops at 10000.
    double lo = 0, hi = std::min<double>(maxDistance, 1e4);
    // Of two samples on a convex curve, the third beyond the higher one cannot be needed to hold a
    // minimum. Each pass keeps two thirds of the interval.
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (gap(m1) <= gap(m2)) hi = m2;
        else lo = m1;
    }
    const double least = (lo + hi) / 2;
    if (gap(least) > 0) return std::nullopt;
    // The gap falls from a to b, with b kept at or inside the surface, so b closes in on the first
    // touch.
    double a = 0, b = least;
    for (int i = 0; i < 100; ++i) {
        const double m = (a + b) / 2;
        (gap(m) > 0 ? a : b) = m;
    }
    const float t = static_cast<float>(b);
    if (t > maxDistance) return std::nullopt;
    const Vector3 p = ray.GetPoint(t);
    return Hit{&c, t, (p - ClosestOnSegment(cap.a, cap.b, p)).Normalized()};
}

inline std::optional<Hit> RayAny(Collider& c, const Ray& ray, float maxDistance) {
    if (auto* b = dynamic_cast<BoxCollider*>(&c)) return RayBox(*b, ray, maxDistance);
    if (auto* s = dynamic_cast<SphereCollider*>(&c)) return RaySphere(*s, ray, maxDistance);
    // Casting to a reference throws for a type that is none of the three, instead of giving a
    // wrong answer.
    return RayCapsule(dynamic_cast<CapsuleCollider&>(c), ray, maxDistance);
}

// Distance from a point to the collider's surface (0 inside), through the collider's own frame.
inline float DistanceTo(Collider& c, Vector3 p) {
    if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
        const Transform& t = *b->GetTransform();
        const Vector3 s = t.LossyScale();
        const Vector3 half = Vector3::Scale(b->Size(), Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z))) * 0.5f;
        // Undoes only the rotation, so lengths stay in world units; that is why the half size
        // above is scaled instead.
        const Vector3 local = Quaternion::Inverse(t.Rotation()) * (p - t.TransformPoint(b->Center()));
        Vector3 outside;
        // How far the point lies beyond the faces on each axis, 0 between them. With half sizes of
        // 1, a local point (4, 5, 0) gives (3, 4, 0) and a distance of 5.
        for (std::size_t i = 0; i < 3; ++i) outside[i] = std::max(std::fabs(local[i]) - half[i], 0.0f);
        return outside.Magnitude();
    }
    if (auto* s = dynamic_cast<SphereCollider*>(&c))
        return std::max((p - s->GetTransform()->TransformPoint(s->Center())).Magnitude() - SphereRadius(*s), 0.0f);
    const Capsule cap = CapsuleOf(dynamic_cast<CapsuleCollider&>(c));
    return std::max((p - ClosestOnSegment(cap.a, cap.b, p)).Magnitude() - cap.r, 0.0f);
}

}  // namespace PhysicsTesting
