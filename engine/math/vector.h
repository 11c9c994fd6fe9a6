/*
 * Provides the value types for positions, directions and grid cells: three float vectors and two
 * integer ones, with nearly all their simple arithmetic inline and constexpr. The compound
 * assignments do the component work, and the binary operators apply them to a copy of the left
 * operand, so a change to += also changes +. Lengths build on each other: Normalized and Distance
 * use Magnitude, which is the root of SqrMagnitude. Integer vectors turn into float ones
 * implicitly, while the way back needs an explicit choice of rounding. The hash specializations at
 * the end must agree with the integer operator==, because unordered containers use the two
 * together.
 */
#pragma once
// Float and integer vectors. Left-handed coordinates: x right, y up, z forward.
// == compares exactly; use Approximately (per component or on the distance) for tolerance.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "engine/math/mathf.h"

namespace Engine {

struct Vector2Int;
struct Vector3Int;

// Members start at zero, so a default-constructed vector equals Zero().
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }
    static constexpr Vector2 Up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 Down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 Right() { return {1.0f, 0.0f}; }
    static constexpr Vector2 Left() { return {-1.0f, 0.0f}; }

    // Index 0 is x and every other index lands on y. There is no range check, so callers keep i to
    // 0 or 1. The reference lets a component chosen at run time be written in place.
    constexpr float& operator[](std::size_t i) { return i == 0 ? x : y; }
    constexpr float operator[](std::size_t i) const { return i == 0 ? x : y; }

    // Has no square root, so it can run at compile time and is the cheaper way to compare lengths:
    // {3, 4} gives 25, to be compared with the square of a limit, 5 * 5.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Zero for vectors too short to give a direction.
    Vector2 Normalized() const {
        float m = Magnitude();
        // The cut-off keeps the division away from zero: {3, 4} has length 5 and gives {0.6, 0.8},
        // while {0.000001, 0} gives {0, 0}. A NaN length fails the comparison as well and gives
        // zero.
        return m > 1e-5f ? Vector2{x / m, y / m} : Zero();
    }
    // A vector at or below the length limit is overwritten with zero, not left as it was, so its
    // old direction is lost.
    void Normalize() { *this = Normalized(); }

    // Positive when the angle between the two is under 90 degrees, zero when they are
    // perpendicular, negative beyond that. It equals the cosine only if both have length 1.
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.Magnitude(); }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Works on each component by itself, so the result can differ from both inputs: {1, 5} and {3,
    // 2} give {1, 2}. Together with Max this yields the corners of the box around two points.
    static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    // A t outside 0 to 1 extends the line past its ends: from 0 to 10, t = 1.5 gives 15. Since the
    // result is a plus a scaled difference, t = 1 can miss b by a rounding error, which matters to
    // an exact ==.
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    // Limits t first and then uses the same formula, so from 0 to 10, t = 1.5 gives 10 where
    // LerpUnclamped gives 15.
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    // Unsigned angle in degrees.
    static float Angle(Vector2 from, Vector2 to);

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // The factor is taken by value. That makes v *= v.x work: {2, 3} becomes {4, 6}, whereas a
    // reference would see x already changed when y is scaled.
    constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Divides without testing s. A zero divisor follows float rules and leaves infinite or NaN
    // components, so callers that may have zero test it first.
    constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
    // The left operand is a copy, so += alters only that copy and the caller's vector is
    // unchanged. The other binary operators work the same way.
    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return a += b; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return a -= b; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return a *= s; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return a *= s; }
    friend constexpr Vector2 operator/(Vector2 a, float s) { return a /= s; }
    // By float rules a vector holding a NaN is not equal even to itself, and 0 equals -0.
    friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    // With z defaulting to 0, {x, y} is accepted wherever a Vector3 is expected.
    constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Explicit, so a Vector2 does not slip into a 3D call with z silently 0; the caller has to
    // write the conversion and can give z there.
    constexpr explicit Vector3(Vector2 v, float z_ = 0.0f) : x(v.x), y(v.y), z(z_) {}

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }

    // 0 is x, 1 is y and anything else is z, unchecked. The writable form lets code build an axis
    // from a number: setting [1] of a zero vector to 1 gives Up().
    constexpr float& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr Vector2 XY() const { return {x, y}; }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Uses the same length limit as Vector2, so {0, 3, 4} gives {0, 0.6, 0.8} and a near-zero
    // vector gives Zero(). Code that needs a unit vector has to handle that zero result.
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Zero();
    }
    void Normalize() { *this = Normalized(); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs, with the order deciding the sign: Right() by Up() gives
    // Forward(), and Up() by Right() gives Back(). Parallel inputs give zero. The length is not
    // normalized, so non-perpendicular unit vectors give a result shorter than 1.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.Magnitude(); }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static float Angle(Vector3 from, Vector3 to);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // Expects a normal of length 1; another length scales the correction by its square. With
    // direction {1, -1, 0} and normal {0, 1, 0} the dot product is -1, so twice the normal is
    // added and the result is {1, 1, 0}. Negating the normal changes nothing, as the sign cancels
    // out.
    static constexpr Vector3 Reflect(Vector3 direction, Vector3 normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
    // Per-component Mathf::SmoothDamp; deltaTime first among the trailing arguments, as there.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                              float maxSpeed = Mathf::Infinity);

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return a += b; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return a -= b; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return a *= s; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return a *= s; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return a /= s; }
    // Compares exactly, z included, so positions reached by different calculations often differ in
    // the last bits.
    friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // w becomes 0 unless given. In homogeneous coordinates 0 marks a direction and 1 a point, so a
    // point needs the 1 passed explicitly.
    constexpr explicit Vector4(Vector3 v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static constexpr Vector4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 One() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    // Indexes 0 to 2 are x, y and z, and every other index is w.
    constexpr float& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr float operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    // Drops w without dividing by it, so a projected point has to be divided by w separately.
    constexpr Vector3 XYZ() const { return {x, y, z}; }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // w counts towards the length and is scaled too: {0, 0, 3, 4} gives {0, 0, 0.6, 0.8}. To
    // normalize only the first three components, go through XYZ().
    Vector4 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? Vector4{x / m, y / m, z / m, w / m} : Zero();
    }
    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // The subtraction is declared further down. That works because member bodies are compiled as
    // if after the whole class.
    static float Distance(Vector4 a, Vector4 b) { return (a - b).Magnitude(); }
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) { return a + (b - a) * t; }
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4& operator+=(Vector4 o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    constexpr Vector4& operator-=(Vector4 o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    constexpr Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    constexpr Vector4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    friend constexpr Vector4 operator+(Vector4 a, Vector4 b) { return a += b; }
    friend constexpr Vector4 operator-(Vector4 a, Vector4 b) { return a -= b; }
    friend constexpr Vector4 operator*(Vector4 a, float s) { return a *= s; }
    friend constexpr Vector4 operator*(float s, Vector4 a) { return a *= s; }
    friend constexpr Vector4 operator/(Vector4 a, float s) { return a /= s; }
    friend constexpr bool operator==(Vector4 a, Vector4 b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
};

struct Vector2Int {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    static constexpr Vector2Int Zero() { return {0, 0}; }
    static constexpr Vector2Int One() { return {1, 1}; }
    static constexpr Vector2Int Up() { return {0, 1}; }
    static constexpr Vector2Int Down() { return {0, -1}; }
    static constexpr Vector2Int Right() { return {1, 0}; }
    static constexpr Vector2Int Left() { return {-1, 0}; }

    // Widening to float is always meaningful; the other way goes through Round/Floor/Ceil.
    constexpr operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }
    // The three conversions differ only in the rounding applied to each component, and the rounded
    // value has to fit in an int32_t.
    static Vector2Int RoundToInt(Vector2 v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }
    // The one to use for finding a grid cell: flooring takes -0.5 to -1 and 0.5 to 0, while a
    // plain cast would put both in cell 0.
    static Vector2Int FloorToInt(Vector2 v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
    static Vector2Int CeilToInt(Vector2 v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }

    constexpr int32_t& operator[](std::size_t i) { return i == 0 ? x : y; }
    constexpr int32_t operator[](std::size_t i) const { return i == 0 ? x : y; }
    // Stays in int32_t, so the sum of squares must fit: {30000, 30000} gives 1800000000, but a
    // single component of 46341 already goes past the limit. Use Magnitude for longer vectors.
    constexpr int32_t SqrMagnitude() const { return x * x + y * y; }
    // Converts to float before squaring, so the int32_t limit of SqrMagnitude does not apply. A
    // float holds every integer exactly only up to 16777216, and larger components may be rounded.
    float Magnitude() const { return static_cast<Vector2>(*this).Magnitude(); }
    // Subtracts as integers and converts afterwards, so two nearby cells far from the origin keep
    // their exact difference.
    static float Distance(Vector2Int a, Vector2Int b) { return (a - b).Magnitude(); }
    static constexpr Vector2Int Scale(Vector2Int a, Vector2Int b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2Int Min(Vector2Int a, Vector2Int b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static constexpr Vector2Int Max(Vector2Int a, Vector2Int b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }

    constexpr Vector2Int operator-() const { return {-x, -y}; }
    constexpr Vector2Int& operator+=(Vector2Int o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2Int& operator-=(Vector2Int o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2Int& operator*=(int32_t s) { x *= s; y *= s; return *this; }
    friend constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) { return a += b; }
    friend constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) { return a -= b; }
    // The factor is an integer. For a fractional scale convert first: Vector2(v) * 0.5f takes {3,
    // 5} to {1.5, 2.5}.
    friend constexpr Vector2Int operator*(Vector2Int a, int32_t s) { return a *= s; }
    friend constexpr Vector2Int operator*(int32_t s, Vector2Int a) { return a *= s; }
    friend constexpr bool operator==(Vector2Int a, Vector2Int b) { return a.x == b.x && a.y == b.y; }
};

struct Vector3Int {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    constexpr Vector3Int() = default;
    constexpr Vector3Int(int32_t x_, int32_t y_, int32_t z_ = 0) : x(x_), y(y_), z(z_) {}
    // Explicit like its float counterpart, so moving a 2D cell into 3D, and the layer it gets,
    // shows at the call.
    constexpr explicit Vector3Int(Vector2Int v, int32_t z_ = 0) : x(v.x), y(v.y), z(z_) {}

    static constexpr Vector3Int Zero() { return {0, 0, 0}; }
    static constexpr Vector3Int One() { return {1, 1, 1}; }
    static constexpr Vector3Int Up() { return {0, 1, 0}; }
    static constexpr Vector3Int Down() { return {0, -1, 0}; }
    static constexpr Vector3Int Right() { return {1, 0, 0}; }
    static constexpr Vector3Int Left() { return {-1, 0, 0}; }
    static constexpr Vector3Int Forward() { return {0, 0, 1}; }
    static constexpr Vector3Int Back() { return {0, 0, -1}; }

    // Implicit, so a cell can be passed straight to code taking a Vector3. Components beyond
    // 16777216 may be rounded on the way.
    constexpr operator Vector3() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    // Cells that differ only in z give the same result, so it can serve as the key of a column but
    // not of a single cell.
    constexpr Vector2Int XY() const { return {x, y}; }
    static Vector3Int RoundToInt(Vector3 v) {
        return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
    }
    static Vector3Int FloorToInt(Vector3 v) {
        return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
    }
    static Vector3Int CeilToInt(Vector3 v) {
        return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
    }

    constexpr int32_t& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr int32_t operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Three squares share the int32_t range here, so the usable components are smaller than in 2D:
    // 26000 on all three axes gives 2028000000, which still fits.
    constexpr int32_t SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return static_cast<Vector3>(*this).Magnitude(); }
    static float Distance(Vector3Int a, Vector3Int b) { return (a - b).Magnitude(); }
    static constexpr Vector3Int Scale(Vector3Int a, Vector3Int b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3Int Min(Vector3Int a, Vector3Int b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3Int Max(Vector3Int a, Vector3Int b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }

    constexpr Vector3Int operator-() const { return {-x, -y, -z}; }
    constexpr Vector3Int& operator+=(Vector3Int o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3Int& operator-=(Vector3Int o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3Int& operator*=(int32_t s) { x *= s; y *= s; z *= s; return *this; }
    friend constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) { return a += b; }
    friend constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) { return a -= b; }
    friend constexpr Vector3Int operator*(Vector3Int a, int32_t s) { return a *= s; }
    friend constexpr Vector3Int operator*(int32_t s, Vector3Int a) { return a *= s; }
    friend constexpr bool operator==(Vector3Int a, Vector3Int b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// "(x, y, z)" for logs and test messages.
std::ostream& operator<<(std::ostream& os, Vector2 v);
std::ostream& operator<<(std::ostream& os, Vector3 v);
std::ostream& operator<<(std::ostream& os, Vector4 v);
std::ostream& operator<<(std::ostream& os, Vector2Int v);
std::ostream& operator<<(std::ostream& os, Vector3Int v);

}  // namespace Engine

// Integer vectors key grid maps.
template <>
struct std::hash<Engine::Vector2Int> {
    // Packs x into the upper 32 bits and y into the lower ones, so different vectors give
    // different 64-bit keys. The cast to uint32_t has to come before widening: {1, -1} packs to
    // 0x00000001FFFFFFFF, while widening a negative y directly would fill the upper half with ones
    // and wipe out x.
    std::size_t operator()(Engine::Vector2Int v) const noexcept {
        return std::hash<uint64_t>{}((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
    }
};
// Must use every component that operator== compares and nothing else, so that equal vectors hash
// alike.
template <>
struct std::hash<Engine::Vector3Int> {
    std::size_t operator()(Engine::Vector3Int v) const noexcept {
        std::size_t h = std::hash<uint64_t>{}((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
        // Mixes z into the hash of x and y. Shifted copies of h take part in the sum, so z is not
        // merely xored on top, and the unsigned arithmetic wraps by definition. Three 32-bit
        // values go into one size_t, so different cells may share a hash and the container tells
        // them apart with ==.
        return h ^ (std::hash<uint32_t>{}(uint32_t(v.z)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
