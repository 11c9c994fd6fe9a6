/*
 * Checks the float and integer vector types against small hand-worked results. Exact comparison is
 * used where the arithmetic has exact results, and a tolerance where roots or divisions may round.
 * Most calls are independent; smoothing is the exception, as it carries a velocity from one call
 * to the next.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/math/vector.h"
#include "tests/engine/math/expect_near.h"

using namespace Engine;
using Engine::Testing::Near;

TEST(Vector, ArithmeticAndProducts) {
    Vector3 a{1, 2, 3}, b{4, -5, 6};
    EXPECT_EQ(a + b, Vector3(5, -3, 9));
    EXPECT_EQ(a - b, Vector3(-3, 7, -3));
    EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(b / 2.0f, Vector3(2, -2.5f, 3));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    // 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(Vector3::Dot(a, b), 12.0f);
    // Left-handed basis: right x up = forward.
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    EXPECT_EQ(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
    EXPECT_EQ(Vector3::Scale(a, b), Vector3(4, -10, 18));
    EXPECT_EQ(Vector2(1, 2) + Vector2(3, 4), Vector2(4, 6));
    EXPECT_FLOAT_EQ(Vector2::Dot({1, 2}, {3, 4}), 11.0f);
    EXPECT_EQ(Vector4(1, 2, 3, 4) * 2.0f, Vector4(2, 4, 6, 8));
}

TEST(Vector, LengthsAndNormalisation) {
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).SqrMagnitude(), 25.0f);
    EXPECT_TRUE(Near(Vector3(0, 0, 7).Normalized(), Vector3::Forward()));
    // A vector this short has no dependable direction, so normalising gives zero rather than
    // dividing by a tiny length.
    EXPECT_EQ(Vector3(1e-7f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
    EXPECT_FLOAT_EQ(Vector2(6, 8).Normalized().Magnitude(), 1.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Right(), Vector3::Up()), 90.0f);
    // A zero vector makes no angle with anything; the answer is 0 and not NaN.
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Right(), Vector3::Zero()), 0.0f);
    EXPECT_FLOAT_EQ(Vector2::Angle({1, 0}, {-1, 0}), 180.0f);
}

TEST(Vector, LerpAndMoveTowards) {
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 0.5f), Vector3(5, 10, 15));
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 1.5f), Vector3(10, 20, 30));
    EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {10, 20, 30}, 1.5f), Vector3(15, 30, 45));
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 10, 0}, 3.0f), {0, 3, 0}));
    // The step of 3 exceeds the distance of 1, so the result is the target itself, without
    // overshoot.
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 1, 0}, 3.0f), Vector3(0, 1, 0));
    // The target is 5 away, so a step of 2.5 covers half of it.
    EXPECT_TRUE(Near(Vector3(Vector2::MoveTowards({0, 0}, {3, 4}, 2.5f)), {1.5f, 2.0f, 0}));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::Up()), {1, 0, 3}));
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::Up()), {1, 1, 0}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 10, 0}, 2.0f), {0, 2, 0}));
}

TEST(Vector, SmoothDampLimitsTheWholeVectorsSpeed) {
    Vector3 velocity;
    // A top speed of 5 over a step of 0.1 allows 0.5 of travel. Limiting each axis on its own
    // would allow about 0.71 along this diagonal.
    Vector3 v = Vector3::SmoothDamp({0, 0, 0}, {100, 100, 0}, velocity, 0.1f, 0.1f, 5.0f);
    EXPECT_LE(v.Magnitude(), 0.5f + 1e-4f);
    // Limiting must shorten the move without bending it, so x and y stay equal.
    EXPECT_NEAR(v.x, v.y, 1e-5f);
    Vector3 p;
    // The velocity is state left by the previous call and would push the new motion off if it were
    // kept.
    velocity = {};
    // 300 steps of 1/60 make 5 seconds, 25 times the smoothing time of 0.2, which is ample to
    // settle.
    for (int i = 0; i < 300; ++i) p = Vector3::SmoothDamp(p, {3, -2, 1}, velocity, 0.2f, 1.0f / 60.0f);
    EXPECT_TRUE(Near(p, {3, -2, 1}, 1e-3f));
}

TEST(Vector, IntegerFormsAndConversions) {
    Vector3Int a{1, -2, 3};
    EXPECT_EQ(a + Vector3Int(1, 1, 1), Vector3Int(2, -1, 4));
    EXPECT_EQ(a * 3, Vector3Int(3, -6, 9));
    EXPECT_EQ(a.SqrMagnitude(), 14);
    EXPECT_FLOAT_EQ(Vector3Int(3, 4, 0).Magnitude(), 5.0f);
    Vector3 f = a;
    EXPECT_EQ(f, Vector3(1, -2, 3));
    // Floor goes towards negative infinity, so -1.2 gives -2 where a cast would give -1.
    EXPECT_EQ(Vector3Int::FloorToInt({1.7f, -1.2f, 0.5f}), Vector3Int(1, -2, 0));
    EXPECT_EQ(Vector3Int::CeilToInt({1.7f, -1.2f, 0.5f}), Vector3Int(2, -1, 1));
    // The tie at 0.5 goes to 0, where rounding halves up would give 1.
    EXPECT_EQ(Vector3Int::RoundToInt({1.7f, -1.2f, 0.5f}), Vector3Int(2, -1, 0));
    Vector2 g = Vector2Int(5, 6);
    EXPECT_EQ(g, Vector2(5, 6));
    EXPECT_EQ(Vector2Int::FloorToInt({-0.5f, 2.5f}), Vector2Int(-1, 2));
    EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
    EXPECT_EQ(Vector3Int(Vector2Int(1, 2), 7).XY(), Vector2Int(1, 2));

    // The repeated (1, 0, 0) collapses, which needs the hash and equality to agree.
    std::unordered_set<Vector3Int> cells{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    EXPECT_EQ(cells.size(), 3u);
}
