/*
 * Checks quaternion construction and algebra by turning known vectors and comparing the result,
 * mostly within a tolerance. Table rows run through one shared loop, with degenerate inputs such
 * as a zero axis or parallel directions beside the ordinary ones. Rotations are compared as
 * rotations rather than by components, since a quaternion and its negation turn vectors alike. The
 * exact comparisons are kept for inputs that must yield the identity itself.
 */
#include <gtest/gtest.h>

#include "engine/math/quaternion.h"
#include "tests/engine/math/expect_near.h"

using namespace Engine;
using Engine::Testing::Near;
using Engine::Testing::SameRotation;

TEST(Quaternion, AxisRotationsFollowTheLeftHandedConvention) {
    struct Case {
        Vector3 axis;
        float degrees;
        Vector3 input, expected;
    };
    // The 120 degree turn about the diagonal cycles the axes, x to y to z to x. Its axis is not of
    // unit length, so AngleAxis has to cope with that.
    const Case cases[] = {
        {Vector3::Up(), 90, Vector3::Forward(), Vector3::Right()},   // turn right
        {Vector3::Up(), -90, Vector3::Forward(), Vector3::Left()},
        {Vector3::Right(), 90, Vector3::Forward(), Vector3::Down()}, // pitch down
        {Vector3::Right(), 90, Vector3::Up(), Vector3::Forward()},
        {Vector3::Forward(), 90, Vector3::Right(), Vector3::Up()},   // roll
        {Vector3::Up(), 180, {1, 2, 3}, {-1, 2, -3}},
        {{1, 1, 1}, 120, Vector3::Right(), Vector3::Up()},
        {Vector3::Zero(), 45, {1, 2, 3}, {1, 2, 3}},                 // no axis: identity
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(Quaternion::AngleAxis(c.degrees, c.axis) * c.input, c.expected))
            << c.degrees << " about " << c.axis;
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    Quaternion q = Quaternion::Euler(30, 60, 45);
    // The rightmost factor acts first, so this reads as 45 about z, then 30 about x, then 60 about
    // y.
    Quaternion composed = Quaternion::AngleAxis(60, Vector3::Up()) * Quaternion::AngleAxis(30, Vector3::Right()) *
                          Quaternion::AngleAxis(45, Vector3::Forward());
    EXPECT_TRUE(SameRotation(q, composed));
    Vector3 v{0.3f, -0.7f, 1.1f};
    // Turns the vector one step at a time, which ties the quaternion product to the way a
    // quaternion acts on a vector.
    Vector3 stepwise = Quaternion::AngleAxis(60, Vector3::Up()) *
                       (Quaternion::AngleAxis(30, Vector3::Right()) * (Quaternion::AngleAxis(45, Vector3::Forward()) * v));
    EXPECT_TRUE(Near(q * v, stepwise));
}

TEST(Quaternion, EulerRoundTrips) {
    const Vector3 cases[] = {
        {0, 0, 0},      {10, 20, 30},    {45, 0, 0},    {0, 270, 0},   {0, 0, 359},
        {80, 190, 300}, {350, 10, 200},  {-30, -60, -90}, {89.9f, 45, 0},
        {90, 30, 0},    {270, 120, 0},   // gimbal lock: the rotation survives, not the split
    };
    for (Vector3 e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.EulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f) << e;
            EXPECT_LT(back[i], 360.0f) << e;
        }
        // Compares rotations, not angles: at an x of 90 or 270 the y and z turns share an axis, so
        // many triples describe the same rotation.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q, 0.1f)) << e << " came back as " << back;
    }
    // Away from the poles the angles come back themselves.
    EXPECT_TRUE(Near(Quaternion::Euler(10, 20, 30).EulerAngles(), {10, 20, 30}, 1e-3f));
    // Each negative angle comes back 360 higher, as -30 does as 330.
    EXPECT_TRUE(Near(Quaternion::Euler(-30, -60, -90).EulerAngles(), {330, 300, 270}, 1e-3f));
}

TEST(Quaternion, FromToRotationMapsOneDirectionOntoTheOther) {
    struct Case {
        Vector3 from, to;
    };
    // Opposite directions have a zero cross product and so no natural axis; any perpendicular one
    // will do, and the checks below accept any. The target of length 5 shows that only direction
    // matters.
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Right()}, {{1, 2, 3}, {-2, 0.5f, 4}}, {Vector3::Up(), Vector3::Up() * 5.0f},
        {Vector3::Up(), Vector3::Down()},       {Vector3::Right(), Vector3::Left()}, {{1, 1, 0}, {-1, -1, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized())) << c.from << " -> " << c.to;
        // The turn must be no larger than the angle between the directions, which rules out an
        // added twist about the target.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), Vector3::Angle(c.from, c.to), 0.05f);
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity());
}

TEST(Quaternion, LookRotationFacesForwardWithUpKept) {
    struct Case {
        Vector3 forward, up;
    };
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Up()}, {Vector3::Right(), Vector3::Up()}, {{1, -1, 2}, Vector3::Up()},
        {Vector3::Back(), Vector3::Up()},    {Vector3::Forward(), Vector3::Right()},
        {Vector3::Up(), Vector3::Up()},      // degenerate: forward still honoured
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(Near(q * Vector3::Forward(), c.forward.Normalized())) << c.forward;
        Vector3 up = q * Vector3::Up();
        // The cross product vanishes when up and forward are parallel. No up direction is left to
        // keep then, so only the forward check applies to that row.
        if (Vector3::Cross(c.up, c.forward).SqrMagnitude() > 1e-6f) {
            // For a sloping forward such as (1, -1, 2) the turned up cannot equal the requested
            // one. It must be perpendicular to forward and lean to the requested side.
            EXPECT_NEAR(Vector3::Dot(up, c.forward.Normalized()), 0.0f, 1e-4f);
            EXPECT_GT(Vector3::Dot(up, c.up), 0.0f) << c.forward;
        }
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Right()), Quaternion::Euler(0, 90, 0)));
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
}

TEST(Quaternion, InverseSlerpAndAngle) {
    Quaternion q = Quaternion::Euler(20, 70, -15);
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::Identity()));
    Vector3 v{1, 2, 3};
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));

    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 110, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 100.0f, 0.01f);
    // Halfway along the 100 degree arc from 10 is 60.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 60, 0)));
    // A fraction above 1 is clamped; extrapolating would give 210 degrees.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));
    // Equal inputs have no angle between them, where a blend that divides by its sine would break
    // down.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, a, 0.3f), a));
    // The shorter arc even when the inputs sit in opposite hemispheres.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // Without a sign flip the blend would take the 260 degree way round and land at 240 instead of
    // 60.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 60, 0)));
    // 10 plus a step of 30 is 40. The next line's step of 300 exceeds the 100 left, so it must
    // stop at the target.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 30.0f), Quaternion::Euler(0, 40, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 300.0f), b));
}
