#pragma once
// Easing curves: map normalised time t in [0, 1] to progress (0 at the start, 1 at the end; the
// elastic and back curves overshoot). The numbers are part of the script interface: 0 unset,
// 1 linear, then in / out / in-out of each family, so 6 is the quadratic ease-out.
#include <cstdint>
#include <functional>
#include <vector>

namespace Engine {

enum class Ease : uint8_t {
    Unset = 0,  // the library's default ease (TweenSettings::defaultEase)
    Linear = 1,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};
inline constexpr int kLastEase = static_cast<int>(Ease::InOutBounce);

// The shape parameters of the curves that take one: the back curves' overshoot, the elastic
// curves' amplitude (at least 1) and period (0: the usual period, 0.3, or 0.45 for in-out).
struct EaseParams {
    float overshoot = 1.70158f;
    float amplitude = 1;
    float period = 0;
};

// Progress at t; t outside [0, 1] is clamped.
float Evaluate(Ease ease, float t, const EaseParams& params = {});

// A custom curve through keyframes (time in [0, 1], value, in and out tangents): cubic Hermite
// between keys, flat before the first and after the last.
class EaseCurve {
public:
    struct Key {
        float time = 0, value = 0, inTangent = 0, outTangent = 0;
    };
    EaseCurve() = default;
    explicit EaseCurve(std::vector<Key> keys);
    // A curve through the given (time, value) points with tangents that follow the neighbours.
    static EaseCurve Through(const std::vector<std::pair<float, float>>& points);
    float Evaluate(float t) const;
    bool Empty() const { return m_keys.empty(); }

private:
    std::vector<Key> m_keys;  // sorted by time
};

}  // namespace Engine
