// Boxes moved between a node's frame and world space, and between two nodes' frames.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/transform.h"
#include "engine/scene/box_frames.h"
#include "engine/scene/instance_box.h"
#include "tests/engine/scene/geometry_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

namespace {

// Places a node in world space: the angle is in radians, and the one scale factor applies to all
// three directions, which is why radii and half extents can be checked by a single multiplication.
struct Pose {
    CVector3 position;
    CVector3 axis;
    float angle;
    float scale;
};

// Sets every part relative to RootTransform, so the pose is the node's world pose and the tests
// can treat the root frame as world space.
void Place(CTransform& node, const Pose& pose) {
    CQuaternion q;
    q.SetAxisAngle(pose.axis, pose.angle);
    node.SetPosition(*RootTransform, pose.position);
    node.SetRotation(*RootTransform, q);
    node.SetScale(*RootTransform, pose.scale);
}

// Bit i of c picks the sign along axis i: corner 5 (binary 101) is plus on axis 0, minus on axis 1
// and plus on axis 2. Corner c of two boxes can be compared directly only while both keep the same
// axis order and signs.
CVector3 BoxCorner(const OrientedBox& b, int c) {
    CVector3 p = b.centre;
    for (int i = 0; i < 3; ++i) {
        const float s = (c >> i & 1) ? b.halfExtent[i] : -b.halfExtent[i];
        p.x += s * b.axis[i].x;
        p.y += s * b.axis[i].y;
        p.z += s * b.axis[i].z;
    }
    return p;
}

// Lies off the origin, is turned 0.4 radians about z and has three different half extents, so a
// swapped axis or a lost offset shows up in the comparisons.
OrientedBox SampleBox() {
    OrientedBox box;
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    return box.Set(Vec(1, -2, 0.5f), Vec(c, s, 0), Vec(-s, c, 0), Vec(0, 0, 1), 1.5f, 0.25f, 3.0f);
}

// The tests pick entry 1 by index for its quarter turn and its scale of 2, so new poses belong at
// the end.
const Pose POSES[] = {
    {Vec(0, 0, 0), Vec(0, 1, 0), 0.0f, 1.0f},
    {Vec(5, -3, 8), Vec(0, 1, 0), 1.5707964f, 2.0f},
    {Vec(-1, 2, 0), Vec(1, 2, -0.5f), 0.9f, 0.5f},
};

} // namespace

TEST(BoxFrames, AxisBoxesToWorldAndBack) {
    const AxisBox box{Vec(-1, -2, -3), Vec(2, 1, 4)};
    for (const Pose& pose : POSES) {
        CTransform node;
        Place(node, pose);
        AxisBox world;
        EXPECT_EQ(&NodeBoxToWorld(world, node, box), &world);
        // The world box is the box of the eight mapped corners.
        BoxExtremes expected;
        // The literals repeat the limits of the box above, bit 0 choosing x, bit 1 y and bit 2 z;
        // change both together.
        for (int c = 0; c < 8; ++c) {
            CVector3 p;
            TransformPointBetween(p, *RootTransform, node,
                                  Vec(c & 1 ? 2.0f : -1.0f, c & 2 ? 1.0f : -2.0f, c & 4 ? 4.0f : -3.0f));
            expected.Fold(p);
        }
        EXPECT_TRUE(VectorNear(world.min, expected.min, 1e-4f));
        EXPECT_TRUE(VectorNear(world.max, expected.max, 1e-4f));
        // Back in the node's frame the box holds the original one.
        AxisBox back;
        // Each conversion takes the axis-aligned bounds of a turned box, so under a slanted pose
        // the box grows on the way out and again on the way back. Only containment can be asserted
        // here.
        WorldBoxToNode(back, node, world);
        EXPECT_LE(back.min.x, box.min.x + 1e-4f);
        EXPECT_LE(back.min.y, box.min.y + 1e-4f);
        EXPECT_LE(back.min.z, box.min.z + 1e-4f);
        EXPECT_GE(back.max.x, box.max.x - 1e-4f);
        EXPECT_GE(back.max.y, box.max.y - 1e-4f);
        EXPECT_GE(back.max.z, box.max.z - 1e-4f);
    }
    // A quarter turn keeps axis boxes axis-aligned, so the round trip is exact up to rounding.
    CTransform node;
    Place(node, POSES[1]);
    AxisBox world, back;
    // The inner call also fills world, which the last check reads.
    WorldBoxToNode(back, node, NodeBoxToWorld(world, node, box));
    EXPECT_TRUE(VectorNear(back.min, box.min, 1e-4f));
    EXPECT_TRUE(VectorNear(back.max, box.max, 1e-4f));
    EXPECT_NEAR(world.max.z - world.min.z, 2.0f * 3.0f, 1e-4f); // x extent 3, scaled by 2, now along z
}

TEST(BoxFrames, OrientedBoxesToWorldAndBack) {
    const OrientedBox box = SampleBox();
    for (const Pose& pose : POSES) {
        CTransform node;
        Place(node, pose);
        OrientedBox world;
        EXPECT_EQ(&OrientedBoxToWorld(world, node, box), &world);
        // Each corner lands where the node maps it.
        for (int c = 0; c < 8; ++c) {
            CVector3 expected;
            TransformPointBetween(expected, *RootTransform, node, BoxCorner(box, c));
            EXPECT_TRUE(VectorNear(BoxCorner(world, c), expected, 1e-4f)) << "corner " << c;
        }
        // Turning and moving leave the radius alone; only the scale changes it.
        EXPECT_NEAR(world.radius, box.radius * pose.scale, 1e-4f);
        OrientedBox back;
        OrientedBoxFromWorld(back, node, world);
        // An oriented box turns with its node instead of being bounded anew, so this round trip
        // must return the original box for every pose, not just a larger one.
        EXPECT_TRUE(VectorNear(back.centre, box.centre, 1e-4f));
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(VectorNear(back.axis[i], box.axis[i], 1e-5f));
            EXPECT_NEAR(back.halfExtent[i], box.halfExtent[i], 1e-5f);
        }
        EXPECT_NEAR(back.radius, box.radius, 1e-5f);
    }
}

// A zero half extent is replaced by 1 before the scale is applied. To world at scale 2, the
// extents 2, 0, 0 become 4, 2, 2, and the radius is sqrt(16 + 4 + 4).
TEST(BoxFrames, ZeroHalfExtentsCountAsOne) {
    OrientedBox flat;
    flat.Set(Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1), 2.0f, 0.0f, 0.0f);
    CTransform node;
    Place(node, POSES[1]); // scale 2
    OrientedBox world, local;
    OrientedBoxToWorld(world, node, flat);
    EXPECT_EQ(world.halfExtent[0], 4.0f);
    EXPECT_EQ(world.halfExtent[1], 2.0f);
    EXPECT_EQ(world.halfExtent[2], 2.0f);
    EXPECT_NEAR(world.radius, std::sqrt(24.0f), 1e-5f);
    // Here the flat box itself is read as a world box, so the scale divides: 2 becomes 1, and each
    // zero counts as 1 and becomes 0.5.
    OrientedBoxFromWorld(local, node, flat);
    EXPECT_EQ(local.halfExtent[0], 1.0f);
    EXPECT_EQ(local.halfExtent[1], 0.5f);
    EXPECT_EQ(local.halfExtent[2], 0.5f);
}

TEST(BoxFrames, OrientedBoxBetweenFramesGoesThroughWorld) {
    const OrientedBox box = SampleBox();
    // The pairs include a pose with itself, where the box must come back unchanged within the
    // tolerance.
    for (const Pose& s : POSES) {
        for (const Pose& t : POSES) {
            CTransform source, target;
            Place(source, s);
            Place(target, t);
            OrientedBox moved, world, expected;
            EXPECT_EQ(&TransformOrientedBoxBetweenFrames(moved, target, source, box), &moved);
            OrientedBoxFromWorld(expected, target, OrientedBoxToWorld(world, source, box));
            EXPECT_TRUE(VectorNear(moved.centre, expected.centre, 1e-4f));
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(VectorNear(moved.axis[i], expected.axis[i], 1e-5f));
                // The source scale multiplies and the target scale divides: from scale 2 to scale
                // 0.5, the half extent 1.5 becomes 6.
                EXPECT_NEAR(moved.halfExtent[i], box.halfExtent[i] * s.scale / t.scale, 1e-5f);
            }
            for (int c = 0; c < 8; ++c) {
                CVector3 p;
                // Maps the corners point by point from source to target, a check that does not
                // depend on the two box conversions used for the expected box.
                TransformPointBetween(p, target, source, BoxCorner(box, c));
                EXPECT_TRUE(VectorNear(BoxCorner(moved, c), p, 1e-4f)) << "corner " << c;
            }
        }
    }
}
