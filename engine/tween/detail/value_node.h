/*
 * Animates a value by reading its start through a getter, mixing towards an end each frame and
 * passing the result to a setter. Startup must run before Apply, because it fills in start, end
 * and change and turns a speed into a duration. ValueOps supplies the arithmetic for each stored
 * kind, so one node template serves numbers, vectors, colours and rotations. The shaped and text
 * nodes declare their own Startup and Apply on the same base.
 */
#pragma once
// Tweens of one value kind through a getter and a setter, and the shaped position tweens (jump,
// punch, shake) and text tweens built on the same node.
#include <cmath>
#include <string>
#include <vector>

#include "engine/math/random.h"
#include "engine/tween/detail/tween_node.h"

namespace Engine::detail {

// Arithmetic per value kind: S is what is stored and mixed, T what the setter gets.
template <typename S>
struct ValueOps {
    // The progress e may leave [0, 1] with elastic and back curves, so the result can pass the
    // end.
    static S Mix(const S& start, const S&, const S& change, float e) { return start + change * e; }
    static S Add(const S& a, const S& b) { return a + b; }
    static S Sub(const S& a, const S& b) { return a - b; }
    static S Scale(const S& a, float s) { return a * s; }
    static double Length(const S& change) { return change.Magnitude(); }
    static constexpr bool kAdditive = true;
};
template <>
struct ValueOps<float> {
    static float Mix(float start, float, float change, float e) { return start + change * e; }
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
    static float Scale(float a, float s) { return a * s; }
    static double Length(float change) { return std::fabs(change); }
    static constexpr bool kAdditive = true;
};
template <>
struct ValueOps<Color> {
    static Color Mix(const Color& start, const Color&, const Color& change, float e) { return start + change * e; }
    static Color Add(const Color& a, const Color& b) { return a + b; }
    static Color Sub(const Color& a, const Color& b) { return a - b; }
    static Color Scale(const Color& a, float s) { return a * s; }
    static double Length(const Color& c) { return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a); }
    static constexpr bool kAdditive = true;
};
template <>
struct ValueOps<Quaternion> {
    static Quaternion Mix(const Quaternion& start, const Quaternion& end, const Quaternion&, float e) {
        // Rotations mix from start and end directly, which leaves change unused. The unclamped
        // form lets overshooting curves turn past the end.
        return Quaternion::SlerpUnclamped(start, end, e);
    }
    // Adding means composing: a relative end is the start rotation multiplied by the setting.
    static Quaternion Add(const Quaternion& a, const Quaternion& b) { return a * b; }
    static Quaternion Sub(const Quaternion& a, const Quaternion&) { return a; }
    static Quaternion Scale(const Quaternion& a, float) { return a; }
    static double Length(const Quaternion&) { return 0; }
    // Turns off the incremental offset in Apply, since Scale does not scale a rotation.
    static constexpr bool kAdditive = false;
};

template <typename T, typename S>
inline T ToSetter(const S& v) {
    // Rounds to the nearest integer with halves away from zero, so 2.5 becomes 3. A plain cast
    // would reach the end value only at the very end.
    if constexpr (std::is_same_v<T, int>) return static_cast<int>(std::lround(v));
    else return v;
}

template <typename T, typename S = T>
struct ValueNode : TweenNode {
    using Ops = ValueOps<S>;
    // What only the start needs, apart from what every frame reads.
    struct Setup : PooledBlock {
        std::function<T()> getter;
        S endSetting{}, fromValue{};
        bool fromSet = false, fromRelative = false, relative = false;
    };
    std::function<void(T)> setter;
    S start{}, end{}, change{};
    std::unique_ptr<Setup> setup = std::make_unique<Setup>();

    // Without a getter the current value counts as S{}. A relative "from" is added to it: current
    // 3 with from 2 starts at 5.
    void ReadStart() {
        const Setup& u = *setup;
        const S current = u.getter ? static_cast<S>(u.getter()) : S{};
        start = u.fromSet ? (u.fromRelative ? Ops::Add(current, u.fromValue) : u.fromValue) : current;
    }
    void ComputeEnd() {
        // A relative end builds on start, which may already include a "from" value. Start 5 with a
        // setting of 4 ends at 9 and gives a change of 4.
        end = setup->relative ? Ops::Add(start, setup->endSetting) : setup->endSetting;
        change = Ops::Sub(end, start);
    }
    void Startup() override {
        ReadStart();
        ComputeEnd();
        // Until now duration held a speed in units per second: a distance of 10 at speed 5 becomes
        // 2 seconds. Rotations measure their distance as the angle between the ends.
        if (speedBased) {
            if constexpr (std::is_same_v<S, Quaternion>) {
                duration = duration > 0 ? Quaternion::Angle(start, end) / duration : 0;
            } else {
                duration = duration > 0 ? Ops::Length(change) / duration : 0;
            }
            // Cleared so that another Startup does not take the computed duration for a speed.
            speedBased = false;
        }
    }
    void Release() override {
        TweenNode::Release();
        setter = nullptr;
        setup->getter = nullptr;
    }
    void Apply(double position, int loop, bool yoyoBack) override {
        // A loop running back mirrors the time before easing, so it retraces the same curve in
        // reverse.
        const float e = EasedTime(yoyoBack ? duration - position : position);
        S v = Ops::Mix(start, end, change, e);
        // Each finished loop shifts the value by one whole change. Start 0, change 10, loop 2 at
        // half progress gives 5 + 20 = 25.
        if constexpr (Ops::kAdditive)
            if (loopType == LoopType::Incremental && loop > 0) v = Ops::Add(v, Ops::Scale(change, static_cast<float>(loop)));
        if (setter) setter(ToSetter<T>(v));
    }
};

// A position with a shape on top of its straight path: jumps, or offsets at evenly spaced
// keys (punch, shake).
struct ShapedNode : ValueNode<Vector3> {
    enum class Shape { Jump, Punch, Shake } shape = Shape::Jump;
    float power = 0;
    int count = 1;  // jumps, or vibrato
    float elasticity = 1, randomness = 90;
    bool fadeOut = true, ignoreZ = true;
    std::vector<Vector3> keys;  // offsets at t = i / (n - 1)

    void Startup() override;
    void Apply(double position, int loop, bool yoyoBack) override;
};

// Text revealed over a start text.
struct TextNode : TweenNode {
    std::function<std::string()> getter;
    std::function<void(std::string)> setter;
    std::string start, end, fromValue;
    bool fromSet = false, richText = true;
    ScrambleMode scramble = ScrambleMode::None;
    std::string scrambleChars;
    RandomGenerator random{0x5eed};
    std::string scratch;

    void Startup() override;
    void Apply(double position, int loop, bool yoyoBack) override;
    // The getter and setter sit in the node itself here, so both are dropped along with the
    // extras.
    void Release() override {
        TweenNode::Release();
        setter = nullptr;
        getter = nullptr;
    }
};

}  // namespace Engine::detail
