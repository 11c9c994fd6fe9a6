#pragma once
// A keyframe curve of one float: linear between keys, or cubic Hermite where both neighbouring
// keys give tangents; constant before the first key and after the last.
#include <vector>

namespace Engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0, outTangent = 0;
    bool hasTangents = false;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);  // keys in time order

    float Evaluate(float time) const;
    const std::vector<Keyframe>& Keys() const noexcept { return m_keys; }
    bool Stepped() const noexcept { return m_stepped; }
    void SetStepped(bool stepped) noexcept { m_stepped = stepped; }

private:
    std::vector<Keyframe> m_keys;
    bool m_stepped = false;  // hold each key's value until the next key
};

}  // namespace Engine
