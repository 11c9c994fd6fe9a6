/*
 * Checks the scalar math helpers against hand-computed values, with most of the weight on edges:
 * tolerance limits, reversed or empty ranges, halves, saturation, wrap-around and zero time steps.
 * Comparison and rounding run through tables of cases, so a new edge is one more row. The damping
 * test instead feeds each result and velocity into the next call, because that function keeps its
 * state in the caller's variables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/mathf.h"

using Engine::Mathf;

TEST(Mathf, ApproximatelyUsesRelativeToleranceOfTheLargerMagnitude) {
    struct Case {
        float a, b;
        bool equal;
    };
    // The smallest positive float. Its small multiples are exact, so 7 and 8 steps sit right at
    // the floor, and the limit itself counts as different.
    const float tiny = std::numeric_limits<float>::denorm_min();
    // At 1e6 a gap of 0.5 is 5e-7 relative and passes, while a gap of 2 is 2e-6 and fails.
    const Case cases[] = {
        {1.0f, 1.0f, true},
        {100.0f, 100.00005f, true},     // 5e-7 relative
        {100.0f, 100.0002f, false},     // 2e-6 relative
        {1e6f, 1e6f + 0.5f, true},      // tolerance grows with magnitude
        {1e6f, 1e6f + 2.0f, false},
        {-3.0f, -3.000001f, true},
        {-3.0f, 3.0f, false},
        {0.0f, 0.0f, true},
        {0.0f, 7.0f * tiny, true},      // absolute floor: 8 denormal steps
        {0.0f, 8.0f * tiny, false},
        {0.0f, 1e-30f, false},
        // The grid's snap test: about 1e-4 at 100.
        {100.0f, 100.00009f, true},
        {100.0f, 100.0003f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
        EXPECT_EQ(Mathf::Approximately(c.b, c.a), c.equal) << "symmetric: " << c.b << " ~ " << c.a;
    }
}

TEST(Mathf, LerpClampAndInverse) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, -1.0f), 2.0f);
    // Without the clamp the factor extrapolates: 2 + (4 - 2) * 2 = 6.
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 2.0f), 6.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.5f), 0.75f);
    // A reversed range still works: (3.5 - 4) / (2 - 4) = 0.25.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(4.0f, 2.0f, 3.5f), 0.25f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    // An empty range yields 0 instead of the NaN that 0 / 0 would give.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(1.5f), 1.0f);
}

TEST(Mathf, RoundingToInt) {
    struct Case {
        float v;
        int round, floor, ceil;
    };
    const Case cases[] = {
        {1.4f, 1, 1, 2},   {1.5f, 2, 1, 2},    {2.5f, 2, 2, 3},  // halves to even
        {-1.5f, -2, -2, -1}, {-0.5f, 0, -1, 0}, {3.0f, 3, 3, 3},
        {1e20f, 2147483647, 2147483647, 2147483647},  // saturates instead of undefined behaviour
        {-1e20f, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.v), c.round) << c.v;
        EXPECT_EQ(Mathf::FloorToInt(c.v), c.floor) << c.v;
        EXPECT_EQ(Mathf::CeilToInt(c.v), c.ceil) << c.v;
    }
    // NaN has no integer value and converting it directly is undefined, so 0 is the defined
    // answer.
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
}

TEST(Mathf, RepeatPingPongAndAngles) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(7.0f, 3.0f), 1.0f);
    // Negative input wraps upward into the range: -1 + 3 = 2.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(4.0f, 3.0f), 2.0f);
    // The wave repeats every 6, so 7 is equivalent to 1, on the rising half.
    EXPECT_FLOAT_EQ(Mathf::PingPong(7.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(1.0f, 3.0f), 1.0f);
    // The shorter way round is taken: 10 - 350 = -340, plus 360 gives 20.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1.0f, 5.0f, 1.5f), 2.5f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1.0f, 5.0f, 10.0f), 5.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(5.0f, 1.0f, 1.0f), 4.0f);
    EXPECT_NEAR(90.0f * Mathf::Deg2Rad, Mathf::PI / 2.0f, 1e-7f);
}

TEST(Mathf, SmoothDampApproachesWithoutOvershootAndRespectsMaxSpeed) {
    float value = 0.0f, velocity = 0.0f;
    float previous = value;
    // 200 steps of 1/60 s are about 3.3 s, roughly eleven smoothing times, enough to settle within
    // 0.01.
    for (int i = 0; i < 200; ++i) {
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, 1.0f / 60.0f);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 10.0f);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-2f);

    value = 0.0f;
    // Velocity carries over between calls, so it must be cleared before an unrelated run.
    velocity = 0.0f;
    value = Mathf::SmoothDamp(value, 1000.0f, velocity, 0.1f, 0.1f, 5.0f);
    EXPECT_LE(value, 5.0f * 0.1f + 1e-4f);  // at most maxSpeed * deltaTime

    velocity = 3.0f;
    // When no time passes, both the value and the stored velocity must stay as they were.
    EXPECT_FLOAT_EQ(Mathf::SmoothDamp(2.0f, 10.0f, velocity, 0.3f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(velocity, 3.0f);
}
