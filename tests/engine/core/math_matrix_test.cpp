// 3x3 matrices, frames from directions and oriented boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/core/matrix3.h"
#include "engine/core/oriented_box.h"
#include "math_expect.h"

namespace Zarngen {
namespace {

using test::MatrixNear;
using test::PI;
using test::Quat;
using test::Vec;
using test::VectorNear;

// Storage is m[row][column], so a column is gathered across the three rows. Column c is the image
// of axis c under Transform.
CVector3 Column(const CMatrix3& m, int c) {
    return Vec(m.m[0][c], m.m[1][c], m.m[2][c]);
}

// Written out here so the handedness checks do not lean on the engine's own arithmetic. The result
// is right-handed: (1, 0, 0) with (0, 1, 0) gives z = 1 * 1 - 0 * 0 = 1.
CVector3 Cross(const CVector3& a, const CVector3& b) {
    return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

TEST(MathMatrix, StorageIsRowOrderAndColumnsAreAxisImages) {
    CMatrix3 m;
    m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    float raw[9];
    // The memcpy below reads nine floats straight from the object, which holds only while the
    // matrix has no padding and no further member.
    static_assert(sizeof(CMatrix3) == sizeof(raw));
    std::memcpy(raw, &m, sizeof(raw));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(raw[i], static_cast<float>(i + 1));
    CVector3 out;
    // This tells the two conventions apart: matrix times column vector picks the first column (1,
    // 4, 7), while a row vector would give (1, 2, 3).
    EXPECT_TRUE(VectorNear(m.Transform(out, Vec(1, 0, 0)), Vec(1, 4, 7), 0));
    EXPECT_TRUE(VectorNear(m.Transform(out, Vec(1, 1, 1)), Vec(6, 15, 24), 0));
    m.FromColumns(Vec(1, 2, 3), Vec(4, 5, 6), Vec(7, 8, 9));
    EXPECT_TRUE(MatrixNear(m, CMatrix3{{{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}}, 0));
    EXPECT_TRUE(MatrixNear(m.SetIdentity(), CMatrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0));
}

TEST(MathMatrix, FromQuaternionExamples) {
    CMatrix3 m;
    EXPECT_TRUE(
        MatrixNear(m.FromQuaternion(Quat(0, 0, 0, 1)), CMatrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0));
    // A quarter turn about z has sin 45 = cos 45 = 0.7071068 in z and w.
    m.FromQuaternion(Quat(0, 0, 0.7071068f, 0.7071068f));
    EXPECT_TRUE(MatrixNear(m, CMatrix3{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, 1e-6f));
    CVector3 out;
    EXPECT_TRUE(VectorNear(m.Transform(out, Vec(1, 0, 0)), Vec(0, 1, 0), 1e-6f));
    // Not normalised: a quaternion of squared length 2 gives a matrix that is not a rotation.
    m.FromQuaternion(Quat(1, 0, 0, 1));
    // The diagonal terms are 1 - 2 x x = -1 and the others are 2 x w = 2. With a unit quaternion
    // they would stay within -1 to 1.
    EXPECT_TRUE(MatrixNear(m, CMatrix3{{{1, 0, 0}, {0, -1, -2}, {0, 2, -1}}}, 0));
}

TEST(MathMatrix, AxisAngleAndEulerAgreeWithTheQuaternionForms) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 50; ++i) {
        // The axis has random length, so both conversions have to normalise it to agree.
        const CVector3 axis = Vec(u(rng), u(rng), u(rng));
        const float angle = u(rng) * PI;
        CQuaternion q;
        CMatrix3 fromAxis, fromQuat;
        fromAxis.FromAxisAngle(axis, angle);
        EXPECT_TRUE(MatrixNear(fromAxis, fromQuat.FromQuaternion(q.SetAxisAngle(axis, angle)), 2e-6f));
    }
    // Rz Ry Rx: x first.
    CMatrix3 m;
    CVector3 out;
    // The order matters here: with y applied first, the y axis would stay put and then turn onto z
    // instead of x.
    m.FromEuler(PI / 2, PI / 2, 0);
    EXPECT_TRUE(VectorNear(m.Transform(out, Vec(0, 1, 0)), Vec(1, 0, 0), 1e-6f)); // y -> z -> x
    m.FromEuler(0, 0, PI / 2);
    EXPECT_TRUE(VectorNear(m.Transform(out, Vec(1, 0, 0)), Vec(0, 1, 0), 1e-6f));
}

TEST(MathMatrix, LookAtExamplesAndFallback) {
    struct Case {
        // The expected columns are d = unit direction, s = d x up and u = d x s, so u points away
        // from up. In the first case (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
        CVector3 direction, up, s, u, d;
    } cases[] = {
        {Vec(0, 0, 5), Vec(0, 1, 0), Vec(-1, 0, 0), Vec(0, -1, 0), Vec(0, 0, 1)},
        // Parallel to up: the rotated up vector (1, 0, 0) is used.
        {Vec(0, 1, 0), Vec(0, 1, 0), Vec(0, 0, -1), Vec(-1, 0, 0), Vec(0, 1, 0)},
        // Up along z, direction along x.
        {Vec(2, 0, 0), Vec(0, 0, 3), Vec(0, -1, 0), Vec(0, 0, -1), Vec(1, 0, 0)},
    };
    for (const Case& c : cases) {
        CMatrix3 m;
        EXPECT_EQ(&m.LookAt(c.direction, c.up), &m);
        EXPECT_TRUE(VectorNear(Column(m, 0), c.s, 1e-6f));
        EXPECT_TRUE(VectorNear(Column(m, 1), c.u, 1e-6f));
        EXPECT_TRUE(VectorNear(Column(m, 2), c.d, 1e-6f));
        EXPECT_TRUE(VectorNear(Cross(Column(m, 0), Column(m, 1)), Column(m, 2), 1e-6f)); // right-handed
    }
}

TEST(MathMatrix, RotationFromTwoDirections) {
    CMatrix3 m;
    // The second column is minus the unit second direction, (0, 1, 0). The first is the unit cross
    // product of the inputs, (1, 0, 0), and the third is first x second, (0, 0, 1).
    EXPECT_EQ(&RotationFromTwoDirections(m, Vec(0, 0, 1), Vec(0, -1, 0)), &m);
    EXPECT_TRUE(MatrixNear(m, CMatrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0));

    // Parallel directions: no axis across them, so the first and third columns are zero.
    RotationFromTwoDirections(m, Vec(0, 2, 0), Vec(0, 5, 0));
    EXPECT_TRUE(VectorNear(Column(m, 0), Vec(0, 0, 0), 0));
    EXPECT_TRUE(VectorNear(Column(m, 1), Vec(0, -1, 0), 0));
    EXPECT_TRUE(VectorNear(Column(m, 2), Vec(0, 0, 0), 0));

    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int i = 0; i < 50; ++i) {
        const CVector3 a = Vec(u(rng), u(rng), u(rng)), b = Vec(u(rng), u(rng), u(rng));
        RotationFromTwoDirections(m, a, b);
        CVector3 unitB, unitAcross, minusB;
        // Normalized returns the vector it filled, so the negation can be chained onto it.
        b.Normalized(unitB).Scale(minusB, -1);
        Cross(a, b).Normalized(unitAcross);
        EXPECT_TRUE(VectorNear(Column(m, 1), minusB, 1e-6f));
        EXPECT_TRUE(VectorNear(Column(m, 0), unitAcross, 1e-5f));
        EXPECT_TRUE(VectorNear(Cross(Column(m, 0), Column(m, 1)), Column(m, 2), 1e-5f));
    }
}

TEST(MathOrientedBox, SetComputesTheRadiusAndAssignKeepsRecordOrder) {
    OrientedBox box;
    EXPECT_EQ(&box.Set(Vec(1, 2, 3), Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1), 3, 4, 0), &box);
    // The radius is the length of the half extents: sqrt(9 + 16 + 0) = 5.
    EXPECT_EQ(box.radius, 5.0f);
    EXPECT_TRUE(VectorNear(box.centre, Vec(1, 2, 3), 0));
    EXPECT_EQ(box.halfExtent[1], 4.0f);

    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<float>(i) * 1.5f - 4;
    box.Assign(values);
    float raw[16];
    std::memcpy(raw, &box, sizeof(raw));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(raw[i], values[i]) << i;
    // values[3] is 3 * 1.5 - 4 = 0.5, so the radius sits right after the centre in the record and
    // the three axes follow it, up to values[12].
    EXPECT_EQ(box.radius, values[3]); // copied, not recomputed
    EXPECT_EQ(box.axis[2].z, values[12]);
}

} // namespace
} // namespace Zarngen
