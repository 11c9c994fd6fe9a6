/*
 * Builds gtest results that compare vectors, rotations and matrices within a tolerance and carry
 * both values in the failure text, for use inside EXPECT_TRUE.
 */
#pragma once
// Tolerance checks for the math tests.
#include <gtest/gtest.h>

#include "engine/math/math.h"

namespace Engine::Testing {

inline ::testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-4f) {
    if (Vector3::Distance(a, b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

// Same rotation: q and -q both count.
inline ::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float tolDegrees = 0.05f) {
    float angle = Quaternion::Angle(a, b);
    if (angle <= tolDegrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b << " differ by " << angle << " degrees";
}

inline ::testing::AssertionResult Near(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
    // The tolerance bounds each element's absolute difference separately, not a sum over the
    // matrix, and the first excess ends the comparison.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tol) return ::testing::AssertionFailure() << "\n" << a << "\nvs\n" << b;
    return ::testing::AssertionSuccess();
}

}  // namespace Engine::Testing
