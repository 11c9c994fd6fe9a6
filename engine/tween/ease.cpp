/*
 * Turns normalised time into progress, either by a named formula or by a curve through keyframes.
 * The named curves share one entry point that pins both ends before any formula runs, with helpers
 * for the bounce and elastic families. Keyframe curves are sorted once on construction, and
 * evaluation relies on that order to find the segment around a time.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {
namespace {
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// Four parabolas with the same steepness, each moved along t and raised so that neighbours meet at
// 1. The first reaches 1 at t = 1 / 2.75, and the second dips to 0.75 at t = 1.5 / 2.75 before
// rising to 1 again.
float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return t -= 1.5f / d, n * t * t + 0.75f;
    if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
    return t -= 2.625f / d, n * t * t + 0.984375f;
}

// The elastic wave's phase shift for amplitude a and period p.
float ElasticShift(float& a, float p) {
    // The amplitude is raised through the reference, so the caller's copy changes too. Below 1,
    // asin(1 / a) would have no result. At exactly 1 the general formula also gives p / 4.
    if (a < 1) {
        a = 1;
        return p / 4;
    }
    return p / kTwoPi * std::asin(1 / a);
}

float InElastic(float t, float a, float p) {
    // Must come before a is used, because the call may raise it. The shift makes the wave reach
    // exactly 1 at t = 1.
    const float s = ElasticShift(a, p);
    t -= 1;
    return -(a * std::exp2(10 * t) * std::sin((t - s) * kTwoPi / p));
}

float OutElastic(float t, float a, float p) {
    const float s = ElasticShift(a, p);
    return a * std::exp2(-10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
}

float InOutElastic(float t, float a, float p) {
    const float s = ElasticShift(a, p);
    // Maps t to [-1, 1): the negative half grows the wave and the other half damps it. Both give
    // 0.5 where they meet.
    t = t * 2 - 1;
    if (t < 0) return -0.5f * a * std::exp2(10 * t) * std::sin((t - s) * kTwoPi / p);
    return 0.5f * a * std::exp2(-10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
}

}  // namespace

float Evaluate(Ease ease, float t, const EaseParams& params) {
    // Written as a negation so that NaN also returns 0. Pinning the ends matters for curves that
    // miss them: InExpo at 0 would give 2^-10, about 0.001.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    const float u = 1 - t;
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -(std::cos(std::numbers::pi_v<float> * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - u * u;
        // The in-out power curves join two halves at 0.5, and the factor 2^(n-1) makes each half
        // reach 0.5 there. For the quadratic, t = 0.75 gives 1 - 2 * 0.0625 = 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - u * u * u;
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - u * u * u * u;
        case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - 8 * u * u * u * u;
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: return 1 - u * u * u * u * u;
        case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - 16 * u * u * u * u * u;
        case Ease::InExpo: return std::exp2(10 * t - 10);
        case Ease::OutExpo: return 1 - std::exp2(-10 * t);
        case Ease::InOutExpo: return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - u * u);
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - 4 * u * u) + 1) / 2;
        case Ease::InElastic: return InElastic(t, params.amplitude, params.period > 0 ? params.period : 0.3f);
        case Ease::OutElastic: return OutElastic(t, params.amplitude, params.period > 0 ? params.period : 0.3f);
        case Ease::InOutElastic: return InOutElastic(t, params.amplitude, params.period > 0 ? params.period : 0.45f);
        case Ease::InBack: {
            const float s = params.overshoot;
            // Dips below 0 before rising: with s = 1.70158, t = 0.5 gives about -0.088.
            return t * t * ((s + 1) * t - s);
        }
        case Ease::OutBack: {
            const float s = params.overshoot, v = t - 1;
            return v * v * ((s + 1) * v + s) + 1;
        }
        case Ease::InOutBack: {
            const float s = params.overshoot * 1.525f;
            const float v = t * 2;
            if (v < 1) return v * v * ((s + 1) * v - s) / 2;
            const float w = v - 2;
            return (w * w * ((s + 1) * w + s) + 2) / 2;
        }
        case Ease::InBounce: return 1 - OutBounce(u);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

EaseCurve::EaseCurve(std::vector<Key> keys) : m_keys(std::move(keys)) {
    // The stable sort keeps keys with equal times in the given order, which makes a step: between
    // the outer keys, evaluation at that time uses the last of them.
    std::stable_sort(m_keys.begin(), m_keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

EaseCurve EaseCurve::Through(const std::vector<std::pair<float, float>>& points) {
    std::vector<std::pair<float, float>> p = points;
    std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Key> keys;
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        // An end point stands in for its own missing neighbour, so its slope is one-sided. For (0,
        // 0), (0.5, 0.8), (1, 1) the slopes are 1.6, 1 and 0.4. A lone point has span 0 and gets
        // slope 0.
        const auto& prev = p[i == 0 ? i : i - 1];
        const auto& next = p[i + 1 < n ? i + 1 : i];
        const float span = next.first - prev.first;
        const float slope = span > 0 ? (next.second - prev.second) / span : 0;
        keys.push_back({p[i].first, p[i].second, slope, slope});
    }
    return EaseCurve(std::move(keys));
}

float EaseCurve::Evaluate(float t) const {
    if (m_keys.empty()) return t;
    if (t <= m_keys.front().time) return m_keys.front().value;
    if (t >= m_keys.back().time) return m_keys.back().value;
    // The first key later than t. The two returns above leave t strictly between the outer keys,
    // so a key exists on both sides.
    auto next = std::upper_bound(m_keys.begin(), m_keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& a = *(next - 1);
    const Key& b = *next;
    const float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    const float s = (t - a.time) / dt, s2 = s * s, s3 = s2 * s;
    // The tangents are slopes per unit of time, so dt scales them to the segment. With flat
    // tangents from 0 to 1, s = 0.25 gives 0.15625.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outTangent + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * dt * b.inTangent;
}

}  // namespace Engine
