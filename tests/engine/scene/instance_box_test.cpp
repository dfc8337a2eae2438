// Boxes of point lists and boxes moved between node frames.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/transform.h"
#include "engine/scene/instance_box.h"
#include "tests/engine/scene/geometry_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

TEST(InstanceBox, BoxOfPoints) {
    AxisBox box;
    BoxOfPoints(box, std::vector<CVector3>{});
    EXPECT_TRUE(SameVector(box.min, Vec(3.4028235e38f, 3.4028235e38f, 3.4028235e38f)));
    EXPECT_TRUE(SameVector(box.max, Vec(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f)));
    BoxOfPoints(box, std::vector<CVector3>{Vec(1, -2, 3)});
    EXPECT_TRUE(SameVector(box.min, Vec(1, -2, 3)));
    EXPECT_TRUE(SameVector(box.max, Vec(1, -2, 3)));
    EXPECT_EQ(&BoxOfPoints(box, std::vector<CVector3>{Vec(1, 5, 0), Vec(-1, 2, 7), Vec(0, 9, -4)}), &box);
    EXPECT_TRUE(SameVector(box.min, Vec(-1, 2, -4)));
    EXPECT_TRUE(SameVector(box.max, Vec(1, 9, 7)));
}

TEST(InstanceBox, TransformBoxBetweenFrames) {
    CTransform source, target;
    const AxisBox box{Vec(-1, -2, -3), Vec(1, 2, 3)};
    AxisBox moved;
    // Identical poses give the box back.
    source.SetPosition(*RootTransform, Vec(5, 6, 7));
    target.SetPosition(*RootTransform, Vec(5, 6, 7));
    TransformBoxBetweenFrames(moved, target, source, box);
    EXPECT_TRUE(VectorNear(moved.min, box.min, 1e-5f));
    EXPECT_TRUE(VectorNear(moved.max, box.max, 1e-5f));

    // Source turned a quarter about y and scaled by 2, target moved: every corner maps as a point does.
    CQuaternion quarter;
    quarter.SetAxisAngle(Vec(0, 1, 0), 1.5707964f);
    source.SetRotation(*RootTransform, quarter);
    float two = 2.0f;
    source.SetScale(*RootTransform, two);
    target.SetPosition(*RootTransform, Vec(1, 0, 0));
    TransformBoxBetweenFrames(moved, target, source, box);
    BoxExtremes expected;
    for (int c = 0; c < 8; ++c) {
        CVector3 p;
        TransformPointBetween(p, target, source,
                              Vec(c & 1 ? 1.0f : -1.0f, c & 2 ? 2.0f : -2.0f, c & 4 ? 3.0f : -3.0f));
        expected.Fold(p);
    }
    EXPECT_TRUE(VectorNear(moved.min, expected.min, 1e-4f));
    EXPECT_TRUE(VectorNear(moved.max, expected.max, 1e-4f));
    // A quarter turn about y swaps the x and z extents: 6 wide in x, 2 in z, doubled.
    EXPECT_NEAR(moved.max.x - moved.min.x, 12.0f, 1e-4f);
    EXPECT_NEAR(moved.max.z - moved.min.z, 4.0f, 1e-4f);

    // A degenerate box maps to a box of zero size around the mapped point.
    const AxisBox point{Vec(1, 1, 1), Vec(1, 1, 1)};
    TransformBoxBetweenFrames(moved, target, source, point);
    CVector3 mapped;
    TransformPointBetween(mapped, target, source, Vec(1, 1, 1));
    EXPECT_TRUE(VectorNear(moved.min, mapped, 1e-5f));
    EXPECT_TRUE(SameVector(moved.min, moved.max));
}
