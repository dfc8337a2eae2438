// Comparison helpers shared by the math and transform tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/matrix3.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"

namespace Zarngen::test {

constexpr float PI = 3.14159265358979f;

// Set fills the local vector, and returning by value copies it out before the local goes away.
inline CVector3 Vec(float x, float y, float z) {
    CVector3 v;
    return v.Set(x, y, z);
}

inline CQuaternion Quat(float x, float y, float z, float w) {
    CQuaternion q;
    return q.Set(x, y, z, w);
}

inline CQuaternion AxisAngle(const CVector3& axis, float angle) {
    CQuaternion q;
    return q.SetAxisAngle(axis, angle);
}

// Compares each component on its own, limits included, so a tolerance of 0 asks for equal values.
// NaN fails because every comparison with it is false; two equal infinities fail too, since their
// difference is NaN.
inline ::testing::AssertionResult VectorNear(const CVector3& actual, const CVector3& expected,
                                             float tolerance) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
           << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Signs count here: q and -q are far apart, so use SameRotation where either form will do.
inline ::testing::AssertionResult QuatNear(const CQuaternion& actual, const CQuaternion& expected,
                                           float tolerance) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance && std::fabs(actual.w - expected.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
           << ") is not within " << tolerance << " of (" << expected.x << ", " << expected.y << ", "
           << expected.z << ", " << expected.w << ")";
}

// The same rotation: q or -q.
inline ::testing::AssertionResult SameRotation(const CQuaternion& actual, const CQuaternion& expected,
                                               float tolerance) {
    if (QuatNear(actual, expected, tolerance)) return ::testing::AssertionSuccess();
    // On failure the message shows the negated expected value, because this second comparison is
    // the one returned.
    return QuatNear(actual, Quat(-expected.x, -expected.y, -expected.z, -expected.w), tolerance);
}

// Stops at the first element that is off, going row by row, and names its position.
inline ::testing::AssertionResult MatrixNear(const CMatrix3& actual, const CMatrix3& expected,
                                             float tolerance) {
    // The condition below is written as not (difference <= tolerance) rather than as a
    // greater-than test, so that a NaN element is reported instead of passing.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(actual.m[r][c] - expected.m[r][c]) <= tolerance))
                return ::testing::AssertionFailure() << "element [" << r << "][" << c << "] is "
                                                     << actual.m[r][c] << ", expected " << expected.m[r][c];
    return ::testing::AssertionSuccess();
}

} // namespace Zarngen::test
