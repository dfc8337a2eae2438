// Quaternions: conversions, products, interpolation and vector rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/core/matrix3.h"
#include "engine/core/quaternion.h"
#include "math_expect.h"

namespace Zarngen {
namespace {

using test::AxisAngle;
using test::MatrixNear;
using test::PI;
using test::Quat;
using test::QuatNear;
using test::SameRotation;
using test::Vec;
using test::VectorNear;

CQuaternion RandomUnit(std::mt19937& rng) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    const float x = n(rng), y = n(rng), z = n(rng), w = n(rng);
    const float k = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
    return Quat(x * k, y * k, z * k, w * k);
}

TEST(MathQuaternion, AxisAngleIgnoresAxisLengthAndTinyAxesGiveIdentity) {
    struct Case {
        CVector3 axis;
        float angle;
        CQuaternion expected;
    } cases[] = {
        {Vec(0, 0, 0), 1.0f, Quat(0, 0, 0, 1)},
        {Vec(1e-8f, 0, 0), 1.0f, Quat(0, 0, 0, 1)}, // below the float epsilon
        {Vec(0, 2, 0), PI, Quat(0, 1, 0, 0)},       // w is about 0
        {Vec(0, 0, 5), PI / 2, Quat(0, 0, 0.70710678f, 0.70710678f)},
        {Vec(3, 0, 0), -PI / 2, Quat(-0.70710678f, 0, 0, 0.70710678f)},
        {Vec(1, 1, 1), 0, Quat(0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        CQuaternion q;
        EXPECT_EQ(&q.SetAxisAngle(c.axis, c.angle), &q);
        EXPECT_TRUE(QuatNear(q, c.expected, 1e-6f));
        CQuaternion r;
        EXPECT_TRUE(QuatNear(r.FromAxisAngle(c.axis, c.angle), q, 0));
    }
}

TEST(MathQuaternion, EulerIsZThenYThenXProduct) {
    CQuaternion q;
    EXPECT_TRUE(QuatNear(q.FromEuler(0, 0, 0), Quat(0, 0, 0, 1), 0));
    EXPECT_TRUE(QuatNear(q.FromEuler(0.7f, 0, 0), AxisAngle(Vec(1, 0, 0), 0.7f), 1e-7f));

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-PI, PI);
    for (int i = 0; i < 50; ++i) {
        const float a = angle(rng), b = angle(rng), c = angle(rng);
        CQuaternion zy, zyx;
        AxisAngle(Vec(0, 0, 1), c).Multiply(zy, AxisAngle(Vec(0, 1, 0), b));
        zy.Multiply(zyx, AxisAngle(Vec(1, 0, 0), a));
        q.FromEuler(a, b, c);
        EXPECT_TRUE(QuatNear(q, zyx, 2e-6f));
        // Same rotation as the matrix built from the same angles.
        CMatrix3 fromEuler, fromQuat;
        fromEuler.FromEuler(a, b, c);
        EXPECT_TRUE(MatrixNear(fromQuat.FromQuaternion(q), fromEuler, 2e-6f));
    }
}

TEST(MathQuaternion, FromMatrixTakesEachBranch) {
    struct Case {
        const char* name;
        CMatrix3 m;
        CQuaternion expected;
    } cases[] = {
        {"identity", CMatrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, Quat(0, 0, 0, 1)},
        {"half turn about x", CMatrix3{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, Quat(1, 0, 0, 0)},
        {"half turn about y (i = 1)", CMatrix3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, Quat(0, 1, 0, 0)},
        {"half turn about z (i = 2)", CMatrix3{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, Quat(0, 0, 1, 0)},
        {"quarter turn about z", CMatrix3{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
         Quat(0, 0, 0.70710678f, 0.70710678f)},
    };
    for (const Case& c : cases) {
        CQuaternion q;
        EXPECT_EQ(&q.FromMatrix(c.m), &q);
        EXPECT_TRUE(QuatNear(q, c.expected, 1e-6f)) << c.name;
    }
    // 170 degrees about a slanted axis: trace below 0, the largest diagonal element picks the branch.
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        const CQuaternion q = RandomUnit(rng);
        CMatrix3 m;
        m.FromQuaternion(q);
        CQuaternion back;
        EXPECT_TRUE(SameRotation(back.FromMatrix(m), q, 3e-6f)) << i;
    }
    const CQuaternion slanted = AxisAngle(Vec(0.2f, -0.5f, 0.8f), 170 * PI / 180);
    CMatrix3 m;
    CQuaternion back;
    EXPECT_TRUE(SameRotation(back.FromMatrix(m.FromQuaternion(slanted)), slanted, 2e-6f));
}

TEST(MathQuaternion, FromAxesValuesAndLookAtGoThroughTheMatrix) {
    CQuaternion q;
    q.FromAxes(Vec(0, 1, 0), Vec(-1, 0, 0), Vec(0, 0, 1)); // columns of the quarter turn about z
    EXPECT_TRUE(QuatNear(q, Quat(0, 0, 0.70710678f, 0.70710678f), 1e-6f));
    q.FromValues(0, -1, 0, 1, 0, 0, 0, 0, 1); // the same matrix in row order
    EXPECT_TRUE(QuatNear(q, Quat(0, 0, 0.70710678f, 0.70710678f), 1e-6f));

    // The look-at rotation takes +z onto the unit direction.
    const CVector3 directions[] = {Vec(0, 0, 5), Vec(1, 2, -3), Vec(-4, 0.5f, 0.1f), Vec(0, 1, 0)};
    for (const CVector3& d : directions) {
        q.LookAt(d, Vec(0, 1, 0));
        CVector3 image, unit;
        QuatRotate(image, q, Vec(0, 0, 1));
        EXPECT_TRUE(VectorNear(image, d.Normalized(unit), 2e-6f));
    }
}

TEST(MathQuaternion, ProductsComposeRotations) {
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i) {
        const CQuaternion p = RandomUnit(rng), r = RandomUnit(rng);
        const CVector3 v = Vec(0.3f, -1.2f, 2.0f);
        CQuaternion pr;
        p.Multiply(pr, r);
        CVector3 once, step, twice;
        QuatRotate(once, pr, v);
        QuatRotate(twice, p, QuatRotate(step, r, v)); // first r, then p
        EXPECT_TRUE(VectorNear(once, twice, 1e-5f));

        CQuaternion relative, expected;
        p.MultiplyConjugate(relative, r);
        Conjugate(p).Multiply(expected, r);
        EXPECT_TRUE(QuatNear(relative, expected, 1e-6f));
        // The result may be an operand.
        CQuaternion same = p;
        same.Multiply(same, r);
        EXPECT_TRUE(QuatNear(same, pr, 0));
    }
    CQuaternion scaled;
    EXPECT_TRUE(QuatNear(Quat(1, -2, 3, 0.5f).Scale(scaled, 2), Quat(2, -4, 6, 1), 0));
}

TEST(MathQuaternion, SlerpEndsShorterArcAndNearlyEqualInputs) {
    const CQuaternion q = AxisAngle(Vec(1, 2, 3), 0.8f);
    const CQuaternion minusQ = Quat(-q.x, -q.y, -q.z, -q.w);
    const CQuaternion r = AxisAngle(Vec(-2, 0, 1), 2.1f);
    CQuaternion out;
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        CQuaternion::Slerp(out, q, minusQ, t);
        EXPECT_TRUE(QuatNear(out, q, 1e-6f)) << t; // q and -q: the same rotation for every t
        CQuaternion::Slerp(out, q, q, t);
        EXPECT_TRUE(QuatNear(out, q, 1e-6f)) << t; // linear weights
    }
    EXPECT_TRUE(QuatNear(CQuaternion::Slerp(out, q, r, 0), q, 1e-7f));
    EXPECT_TRUE(QuatNear(CQuaternion::Slerp(out, q, r, 1), r, 1e-6f));
    // A negative dot product takes the shorter way: t = 1 gives -r.
    const CQuaternion minusR = Quat(-r.x, -r.y, -r.z, -r.w);
    const float dot = q.x * minusR.x + q.y * minusR.y + q.z * minusR.z + q.w * minusR.w;
    ASSERT_LT(dot, 0);
    EXPECT_TRUE(QuatNear(CQuaternion::Slerp(out, q, minusR, 1), r, 1e-6f));

    // Midway between the identity and a quarter turn about z is an eighth turn.
    CQuaternion::Slerp(out, Quat(0, 0, 0, 1), AxisAngle(Vec(0, 0, 1), PI / 2), 0.5f);
    EXPECT_TRUE(QuatNear(out, AxisAngle(Vec(0, 0, 1), PI / 4), 1e-6f));
}

TEST(MathQuaternion, SlerpSpinAddsHalfTurns) {
    const CQuaternion a = Quat(0, 0, 0, 1);
    const CQuaternion b = AxisAngle(Vec(0, 0, 1), PI / 2);
    CQuaternion out, plain;
    for (float t : {0.0f, 0.3f, 1.0f}) {
        CQuaternion::SlerpSpin(out, a, b, t, 0);
        EXPECT_TRUE(QuatNear(out, CQuaternion::Slerp(plain, a, b, t), 1e-6f)) << t;
    }
    // Each spin adds a half turn of the quaternion arc: t = 1 ends on -b after one, on b after two.
    EXPECT_TRUE(QuatNear(CQuaternion::SlerpSpin(out, a, b, 1, 1), Quat(-b.x, -b.y, -b.z, -b.w), 1e-6f));
    EXPECT_TRUE(QuatNear(CQuaternion::SlerpSpin(out, a, b, 1, 2), b, 1e-6f));
    EXPECT_TRUE(QuatNear(CQuaternion::SlerpSpin(out, a, b, 0, 1), a, 1e-6f));
    // Half way with one spin: (pi / 4 + pi) / 2 along the great circle, still a unit quaternion.
    CQuaternion::SlerpSpin(out, a, b, 0.5f, 1);
    EXPECT_NEAR(out.w, std::cos(5 * PI / 8), 1e-6f);
    EXPECT_NEAR(out.z * out.z + out.w * out.w, 1.0f, 1e-5f);
    EXPECT_LT(out.w, 0.0f); // past the half way of the quaternion arc
    EXPECT_TRUE(QuatNear(CQuaternion::SlerpSpin(out, b, b, 0.7f, 2), b, 1e-6f)); // nearly equal: linear
}

TEST(MathQuaternion, ExpAndLog) {
    CQuaternion out;
    EXPECT_TRUE(QuatNear(CQuaternion::Log(out, Quat(0, 0, 0, 1)), Quat(0, 0, 0, 0), 0));
    EXPECT_TRUE(QuatNear(CQuaternion::Exp(out, Quat(0, 0, 0, 5)), Quat(0, 0, 0, 1), 0));
    // The rotation vector of a turn by a about n is (a / 2) n.
    EXPECT_TRUE(QuatNear(CQuaternion::Log(out, AxisAngle(Vec(0, 1, 0), 1.2f)), Quat(0, 0.6f, 0, 0), 1e-6f));
    std::mt19937 rng(5);
    for (int i = 0; i < 50; ++i) {
        CQuaternion q = RandomUnit(rng);
        CQuaternion log, back;
        CQuaternion::Exp(back, CQuaternion::Log(log, q));
        EXPECT_TRUE(QuatNear(back, q, 2e-6f)) << i;
        EXPECT_EQ(log.w, 0.0f);
    }
}

TEST(MathQuaternion, RotateAndInverseRotate) {
    const CQuaternion quarterZ = Quat(0, 0, 0.7071068f, 0.7071068f);
    CVector3 out;
    EXPECT_TRUE(VectorNear(QuatRotate(out, quarterZ, Vec(1, 0, 0)), Vec(0, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(QuatInverseRotate(out, quarterZ, Vec(1, 0, 0)), Vec(0, -1, 0), 1e-6f));
    // A non-unit quaternion also scales by its squared length.
    EXPECT_TRUE(VectorNear(QuatRotate(out, Quat(0, 0, 0, 2), Vec(1, 2, 3)), Vec(4, 8, 12), 0));
    // Agrees with the matrix of the quaternion, and the inverse undoes the rotation.
    std::mt19937 rng(9);
    for (int i = 0; i < 50; ++i) {
        const CQuaternion q = RandomUnit(rng);
        const CVector3 v = Vec(1.5f, -0.25f, 3.0f);
        CMatrix3 m;
        CVector3 viaMatrix, back;
        m.FromQuaternion(q).Transform(viaMatrix, v);
        EXPECT_TRUE(VectorNear(QuatRotate(out, q, v), viaMatrix, 1e-5f));
        EXPECT_TRUE(VectorNear(QuatInverseRotate(back, q, out), v, 1e-5f));
    }
}

} // namespace
} // namespace Zarngen
