/*
 * Checks 4x4 matrices by building the same result in two ways or by projecting points whose images
 * can be worked out by hand. A shared table of placements feeds the composition and inverse tests,
 * so each new row is exercised by both. The projection tests use view space with depth along
 * positive z and expect clip depth to run from -1 at the near plane to 1 at the far plane.
 */
#include <gtest/gtest.h>

#include "engine/math/matrix4x4.h"
#include "tests/engine/math/expect_near.h"

using namespace Engine;
using Engine::Testing::Near;

namespace {

// One transform to compose; euler holds angles in degrees.
struct Placement {
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
};

const Placement kPlacements[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {0, 90, 0}, {1, 1, 1}},
    {{-5, 0.5f, 12}, {30, 45, 60}, {2, 2, 2}},
    {{0, -3, 0}, {10, 200, 350}, {0.5f, 3, 1.25f}},
    {{100, 0, -100}, {0, 0, 0}, {-1, 1, 1}},  // mirrored
};

}  // namespace

TEST(Matrix4x4, TrsAppliesScaleThenRotationThenTranslation) {
    for (const Placement& p : kPlacements) {
        Quaternion r = Quaternion::Euler(p.euler);
        Matrix4x4 m = Matrix4x4::TRS(p.position, r, p.scale);
        // The rightmost factor acts on the point first, so scaling happens before rotation, and
        // translation comes last.
        EXPECT_TRUE(Near(m, Matrix4x4::Translate(p.position) * Matrix4x4::Rotate(r) * Matrix4x4::Scale(p.scale)));
        Vector3 v{0.7f, -1.3f, 2.1f};
        EXPECT_TRUE(Near(m.MultiplyPoint3x4(v), p.position + r * Vector3::Scale(p.scale, v)));
        // TRS leaves w at 1, so the perspective divide in MultiplyPoint changes nothing.
        EXPECT_TRUE(Near(m.MultiplyPoint(v), m.MultiplyPoint3x4(v)));
        // Directions take the scale and rotation but no translation.
        EXPECT_TRUE(Near(m.MultiplyVector(v), r * Vector3::Scale(p.scale, v)));
        EXPECT_TRUE(Near(m.GetPosition(), p.position));
    }
}

TEST(Matrix4x4, InverseRoundTrips) {
    for (const Placement& p : kPlacements) {
        Matrix4x4 m = Matrix4x4::TRS(p.position, Quaternion::Euler(p.euler), p.scale);
        Matrix4x4 inv = m.Inverse();
        EXPECT_TRUE(Near(m * inv, Matrix4x4::Identity()));
        EXPECT_TRUE(Near(inv * m, Matrix4x4::Identity()));
        Vector3 v{4, -2, 9};
        // The tolerance is looser because rounding errors from two transforms add up, with
        // positions as large as 100.
        EXPECT_TRUE(Near(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(v)), v, 1e-3f));
        // A rotation has determinant 1, so only the scales remain; the mirrored placement gives
        // -1.
        EXPECT_NEAR(m.Determinant(), p.scale.x * p.scale.y * p.scale.z, 1e-3f);
    }
    Matrix4x4 proj = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    EXPECT_TRUE(Near(proj * proj.Inverse(), Matrix4x4::Identity(), 1e-3f));
    // Singular: no inverse, the zero matrix.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4::Zero());
    EXPECT_TRUE(Near(Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(1, 2, 3), {1, 1, 1}).Transpose().Transpose(),
                     Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(1, 2, 3), {1, 1, 1})));
}

TEST(Matrix4x4, StorageIsColumnMajor) {
    Matrix4x4 t = Matrix4x4::Translate({7, 8, 9});
    // Column 3, row 0 is stored at 3 * 4 + 0 = 12, while the call operator takes the row first.
    EXPECT_EQ(t.m[12], 7.0f);
    EXPECT_EQ(t(0, 3), 7.0f);
    EXPECT_EQ(t.GetColumn(3), Vector4(7, 8, 9, 1));
    EXPECT_EQ(t.GetRow(0), Vector4(1, 0, 0, 7));
    // With w = 1 the vector picks up the translation; with w = 0 below it does not.
    EXPECT_EQ(t * Vector4(1, 1, 1, 1), Vector4(8, 9, 10, 1));
    EXPECT_EQ(t * Vector4(1, 1, 1, 0), Vector4(1, 1, 1, 0));
}

TEST(Matrix4x4, PerspectiveProjectsKnownPoints) {
    // 90 degrees vertical, square: the frustum edge at depth d is at height d.
    Matrix4x4 p = Matrix4x4::Perspective(90, 1, 1, 101);
    struct Case {
        Vector3 view, clip;
    };
    // Depth maps to (z * 102 - 2 * 101) / 100 / z for these planes: z = 1 gives -1, z = 101 gives
    // 1 and z = 10 already gives 0.818. x and y are simply divided by depth, so 5 at depth 10
    // becomes 0.5.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, -1}},     // centre of the near plane
        {{0, 0, 101}, {0, 0, 1}},    // centre of the far plane
        {{1, 1, 1}, {1, 1, -1}},     // near top-right corner
        {{-50, 50, 50}, {-1, 1, 50.0f * 102 / 100 / 50 - 2.0f * 101 / 100 / 50}},
        {{5, 0, 10}, {0.5f, 0, (10.0f * 102 - 2.0f * 101) / 100 / 10}},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(p.MultiplyPoint(c.view), c.clip)) << c.view;

    Matrix4x4 wide = Matrix4x4::Perspective(60, 2, 0.5f, 50);
    // Half of the 60 degree vertical angle gives a half height of about 5.77 at depth 10; the
    // aspect of 2 doubles that for the width.
    float halfHeight = 10.0f * std::tan(30.0f * Mathf::Deg2Rad);
    // The top-right edge of the frustum at depth 10 lands on the clip corner.
    Vector3 corner = wide.MultiplyPoint({2 * halfHeight, halfHeight, 10});
    // Depth is zeroed on purpose, as only the position of the corner is being compared.
    EXPECT_TRUE(Near({corner.x, corner.y, 0}, {1, 1, 0}));
}

TEST(Matrix4x4, OrthoProjectsKnownPoints) {
    Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -3, 3, 0.5f, 10.5f);
    struct Case {
        Vector3 view, clip;
    };
    // Each axis maps linearly to -1..1, so depth 3 gives (3 - 0.5) / 10 * 2 - 1 = -0.5.
    const Case cases[] = {
        {{-4, -3, 0.5f}, {-1, -1, -1}},
        {{4, 3, 10.5f}, {1, 1, 1}},
        {{0, 0, 5.5f}, {0, 0, 0}},
        {{2, -1.5f, 3}, {0.5f, -0.5f, -0.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(o.MultiplyPoint(c.view), c.clip)) << c.view;
        // An orthographic projection keeps w at 1, so skipping the divide must give the same
        // point.
        EXPECT_TRUE(Near(o.MultiplyPoint3x4(c.view), c.clip)) << c.view;
    }
    // Off-centre boxes shift as well as scale.
    EXPECT_TRUE(Near(Matrix4x4::Ortho(0, 800, 0, 600, -1, 1).MultiplyPoint({400, 150, 0}), {0, -0.5f, 0}));
}
