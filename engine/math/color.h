/*
 * Provides colour arithmetic in floats and a compact byte form, with conversions between them.
 * Color operators do not clamp, so intermediate results may leave 0..1 until ToColor32 brings them
 * back into range. Color32 converts to Color implicitly, while the lossy direction needs an
 * explicit call.
 */
#pragma once
// Colours: Color with float channels (nominally 0..1), Color32 with byte channels.
#include <cstdint>
#include <iosfwd>

#include "engine/math/mathf.h"
#include "engine/math/vector.h"

namespace Engine {

// Declared ahead because Color::ToColor32 returns it; the body has to wait until Color32 is
// complete.
struct Color32;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // Alpha defaults to 0 here but to 1 in the three-channel constructor, so Color() equals
    // Clear(), not Black().
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Yellow() { return {1.0f, 0.92f, 0.016f, 1.0f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }

    // Channels are clamped to 0..1 and rounded to the nearest byte.
    constexpr Color32 ToColor32() const;
    constexpr explicit operator Vector4() const { return {r, g, b, a}; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    // Values of t outside 0..1 extrapolate: going from 0.2 to 0.4 with t = 2 gives 0.6.
    static constexpr Color LerpUnclamped(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

    // Alpha is added like the other channels, so the sum of two opaque colours has alpha 2.
    friend constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    friend constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    // Channel-wise product (tinting).
    friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    // Scales alpha too: White() * 0.5f is half transparent. Use WithAlpha afterwards to dim a
    // colour and keep its opacity.
    friend constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
    friend constexpr Color operator*(float s, Color x) { return x * s; }
    friend constexpr Color operator/(Color x, float s) { return {x.r / s, x.g / s, x.b / s, x.a / s}; }
    friend constexpr bool operator==(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
};

struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}

    // Byte 255 maps to exactly 1, and ToColor32 turns each result back into the same byte.
    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    constexpr operator Color() const { return ToColor(); }

    static constexpr Color32 Lerp(Color32 x, Color32 y, float t) {
        t = Mathf::Clamp01(t);
        auto mix = [t](uint8_t p, uint8_t q) {
            // Works in float because q - p may be negative. The cast truncates, so adding 0.5
            // rounds: 10 to 20 at t = 0.25 is 12.5, stored as 13.
            return static_cast<uint8_t>(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t + 0.5f);
        };
        return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
    }

    friend constexpr bool operator==(Color32 x, Color32 y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
};

// Clamping comes before the cast, since converting an out-of-range float to a byte is undefined.
// An input of 0.5 becomes 127.5 + 0.5 = 128, and 1 becomes 255.5, cut to 255.
constexpr Color32 Color::ToColor32() const {
    // NaN reads as 0 rather than an undefined conversion.
    auto byte = [](float v) { return v == v ? static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f) : uint8_t{0}; };
    return {byte(r), byte(g), byte(b), byte(a)};
}

std::ostream& operator<<(std::ostream& os, Color c);
std::ostream& operator<<(std::ostream& os, Color32 c);

}  // namespace Engine
