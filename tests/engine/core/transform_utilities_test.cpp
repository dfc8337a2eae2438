// Point and vector conversions between transforms, the mirror reflection of a point and the box clear.
#include <gtest/gtest.h>

#include "engine/core/oriented_box.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "math_expect.h"

namespace Zarngen {
namespace {

using test::AxisAngle;
using test::PI;
using test::Vec;

void ExpectVec(const CVector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST(TransformUtilities, TransformPointScalesRotatesThenMoves) {
    CTransform parent;
    parent.SetPosition(*RootTransform, Vec(10, 0, 0));
    parent.SetScale(*RootTransform, 2.0f);
    CTransform t(parent, Vec(0, 5, 0), AxisAngle(Vec(0, 0, 1), PI / 2), 1.0f);
    // World: scale 2, a quarter turn about z, position (10, 10, 0).
    CVector3 out;
    CTransform::TransformPoint(out, t, Vec(1, 0, 0));
    ExpectVec(out, 10, 12, 0);
}

TEST(TransformUtilities, RelativeScale) {
    CTransform a, b;
    a.SetScale(*RootTransform, 4.0f);
    b.SetScale(*RootTransform, 2.0f);
    float s = 0.0f;
    EXPECT_FLOAT_EQ(CTransform::RelativeScale(s, a, b, 3.0f), 1.5f);
    // A factor of 0 gives 1 / a's scale.
    EXPECT_FLOAT_EQ(CTransform::RelativeScale(s, a, b, 0.0f), 0.25f);
    b.SetScale(*RootTransform, 0.0f);
    EXPECT_FLOAT_EQ(CTransform::RelativeScale(s, a, b, 3.0f), 0.25f);
}

TEST(TransformUtilities, RotateBetweenExpressesBsDirectionInA) {
    CTransform a, b;
    a.SetRotation(*RootTransform, AxisAngle(Vec(0, 1, 0), PI / 2));
    b.SetRotation(*RootTransform, AxisAngle(Vec(0, 0, 1), PI / 2));
    b.SetPosition(*RootTransform, Vec(100, 100, 100)); // positions play no part
    CVector3 out;
    // b's x axis is world y; a's frame turns about y, which leaves y alone.
    CTransform::RotateBetween(out, a, b, Vec(1, 0, 0));
    ExpectVec(out, 0, 1, 0);
    // b's y axis is world -x; a's z axis is world x, so world -x is a's -z.
    CTransform::RotateBetween(out, a, b, Vec(0, 1, 0));
    ExpectVec(out, 0, 0, -1);
}

TEST(TransformUtilities, ReflectPointInPlane) {
    CVector3 out;
    ReflectPointInPlane(out, Vec(1, 7, 3), Vec(0, 1, 0), 5.0f);
    ExpectVec(out, 1, 3, 3);
    ReflectPointInPlane(out, Vec(2, 2, 0), Vec(0.70710678f, 0.70710678f, 0), 0.0f);
    ExpectVec(out, -2, -2, 0);
    // A point on the plane stays.
    ReflectPointInPlane(out, Vec(4, 5, 6), Vec(0, 0, 1), 6.0f);
    ExpectVec(out, 4, 5, 6);
}

TEST(TransformUtilities, OrientedBoxClearZeroesCentreAndAxes) {
    OrientedBox box;
    box.Set(Vec(1, 2, 3), Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1), 1, 2, 2);
    box.Clear();
    ExpectVec(box.centre, 0, 0, 0);
    for (const CVector3& a : box.axis)
        ExpectVec(a, 0, 0, 0);
}

} // namespace
} // namespace Zarngen
