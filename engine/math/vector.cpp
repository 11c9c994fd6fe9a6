/*
 * Implements the vector operations that need a square root or trigonometry, plus stream output.
 * Both Angle versions share one helper, and the stepping functions return the target itself once
 * it is reached, so callers can compare for equality. SmoothDamp uses ClampMagnitude for its speed
 * limit and keeps its state in the caller's velocity.
 */
#include "engine/math/vector.h"

#include <ostream>

namespace Engine {

namespace {

// Angle between two directions, in degrees, robust for nearly parallel vectors.
float UnsignedAngle(float dot, float sqrMagProduct) {
    // Taking the product of squared lengths needs one root instead of two. A zero-length vector
    // has no direction and gives 0.
    float denominator = std::sqrt(sqrMagProduct);
    if (denominator < 1e-15f) return 0.0f;
    return std::acos(Mathf::Clamp(dot / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

}  // namespace

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 delta = target - current;
    float distance = delta.Magnitude();
    // The zero test also protects the division below. From (0, 0) to (3, 4) with a step of 2, the
    // distance is 5 and the result (1.2, 1.6).
    if (distance == 0.0f || (maxDistanceDelta >= 0.0f && distance <= maxDistanceDelta)) return target;
    return current + delta / distance * maxDistanceDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    return UnsignedAngle(Dot(from, to), from.SqrMagnitude() * to.SqrMagnitude());
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 delta = target - current;
    float distance = delta.Magnitude();
    if (distance == 0.0f || (maxDistanceDelta >= 0.0f && distance <= maxDistanceDelta)) return target;
    // A negative step moves away from target.
    return current + delta / distance * maxDistanceDelta;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    return UnsignedAngle(Dot(from, to), from.SqrMagnitude() * to.SqrMagnitude());
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    float sqr = v.SqrMagnitude();
    // Comparing squares spares short vectors the root, and an infinite maxLength returns v
    // untouched.
    if (sqr <= maxLength * maxLength) return v;
    return v / std::sqrt(sqr) * maxLength;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    float sqr = onNormal.SqrMagnitude();
    if (sqr < 1e-15f) return Zero();
    // Dividing by the squared length means onNormal need not be unit length: (3, 4, 0) onto (2, 0,
    // 0) scales it by 6 / 4, giving (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sqr);
}

// A near-zero planeNormal projects to zero, so v comes back unchanged.
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                            float maxSpeed) {
    if (!(deltaTime > 0.0f)) return current;
    // The float version's spring on the whole vector: the speed limit applies to the length,
    // so diagonal moves are no faster than straight ones.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 goal = target;
    Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    // The spring aims at this nearer point when the distance was limited; goal keeps the real
    // target.
    target = current - change;
    Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * decay;
    Vector3 output = target + (change + temp) * decay;
    // Positive once output lies beyond goal in the direction of travel; stopping there with zero
    // velocity prevents swinging back.
    if (Dot(goal - current, output - goal) > 0.0f) {
        output = goal;
        velocity = Zero();
    }
    return output;
}

std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << '(' << v.x << ", " << v.y << ')'; }
std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}
std::ostream& operator<<(std::ostream& os, Vector4 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}
std::ostream& operator<<(std::ostream& os, Vector2Int v) { return os << '(' << v.x << ", " << v.y << ')'; }
std::ostream& operator<<(std::ostream& os, Vector3Int v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

}  // namespace Engine
