/*
 * Samples a keyframe curve by finding the two keys around a time and then holding, interpolating
 * linearly or blending with tangents. The search is binary and nothing here sorts, so the keys
 * must arrive in time order.
 */
#include "engine/animation/animation_curve.h"

#include <algorithm>

namespace Engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_keys(std::move(keys)) {}

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty()) return 0;
    if (time <= m_keys.front().time) return m_keys.front().value;
    if (time >= m_keys.back().time) return m_keys.back().value;
    // The segment whose end is the first key after `time`.
    const auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    // A time strictly between the first and last key has a key on either side, so both iterators
    // are valid.
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    if (m_stepped) return a.value;
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float t = (time - a.time) / span;
    if (!(a.hasTangents && b.hasTangents)) return a.value + (b.value - a.value) * t;
    // Tangents are slopes per unit of time, so they are scaled by the span to fit t running from 0
    // to 1. With values 0 and 1, flat tangents and t = 0.5, the result is 0.5.
    const float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * a.value + (t3 - 2 * t2 + t) * span * a.outTangent + (-2 * t3 + 3 * t2) * b.value +
           (t3 - t2) * span * b.inTangent;
}

}  // namespace Engine
