// Relative transforms between two nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/core/relative_pose.h"
#include "math_expect.h"

namespace Zarngen {
namespace {

using test::AxisAngle;
using test::MatrixNear;
using test::PI;
using test::Quat;
using test::Vec;
using test::VectorNear;

const CMatrix3 IDENTITY{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// The matrix already carries the scale, so the point goes through it first and the translation is
// added last; pose.scale must not be applied on top.
CVector3 Map(const RelativePose& pose, const CVector3& p) {
    CVector3 m, out;
    return pose.matrix.Transform(m, p).Add(out, pose.translation);
}

class RelativePoseTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetRootTransform(); }
    // A test's nodes are locals of its body and are destroyed before TearDown runs, so a child
    // still on the root here means a node did not unlink itself.
    void TearDown() override { EXPECT_EQ(RootTransform->firstChild, nullptr); }
};

TEST_F(RelativePoseTest, SameNodeGivesIdentityInBothModes) {
    CTransform a(*RootTransform, Vec(3, -1, 2), AxisAngle(Vec(1, 2, 0), 0.9f), 2.5f);
    for (int mode : {RelativePose::MODE_FULL, RelativePose::MODE_ROTATION}) {
        RelativePose pose;
        EXPECT_EQ(&pose.RelativeTransform(a, a, mode), &pose);
        EXPECT_TRUE(VectorNear(pose.translation, Vec(0, 0, 0), 1e-6f)) << mode;
        EXPECT_TRUE(MatrixNear(pose.matrix, IDENTITY, 1e-6f)) << mode;
        EXPECT_NEAR(pose.scale, 1.0f, 1e-6f) << mode;
    }
}

TEST_F(RelativePoseTest, WorldIntoAScaledNode) {
    CTransform a(*RootTransform, Vec(5, 0, 0), Quat(0, 0, 0, 1), 2.0f);
    RelativePose pose;
    pose.RelativeTransform(a, *RootTransform, RelativePose::MODE_FULL);
    // The world origin seen from a node at x = 5 with scale 2 is (0 - 5) / 2 = -2.5, and world x =
    // 7 maps to 7 * 0.5 - 2.5 = 1. These values are exact in binary, so the tolerance is 0.
    EXPECT_TRUE(VectorNear(pose.translation, Vec(-2.5f, 0, 0), 0));
    EXPECT_TRUE(MatrixNear(pose.matrix, CMatrix3{{{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}}, 0));
    EXPECT_EQ(pose.scale, 0.5f);
    EXPECT_TRUE(VectorNear(Map(pose, Vec(7, 0, 0)), Vec(1, 0, 0), 0));
    // Record layout: translation, nine matrix values row by row, scale.
    float raw[13];
    // The copy relies on the pose starting with 13 packed floats; padding or a reordered member
    // would shift the indices checked below.
    std::memcpy(raw, &pose, sizeof(raw));
    EXPECT_EQ(raw[0], -2.5f);
    EXPECT_EQ(raw[3], 0.5f);
    EXPECT_EQ(raw[12], 0.5f);
}

TEST_F(RelativePoseTest, RotationModeIgnoresPositionsAndScales) {
    CTransform a(*RootTransform, Vec(4, 5, 6), AxisAngle(Vec(0, 1, 0), PI / 2), 3.0f);
    RelativePose pose;
    pose.RelativeTransform(a, *RootTransform, RelativePose::MODE_ROTATION);
    // The inverse of a quarter turn about y takes world +x to the node's +z.
    EXPECT_TRUE(MatrixNear(pose.matrix, CMatrix3{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, 1e-6f));
    EXPECT_TRUE(VectorNear(pose.translation, Vec(0, 0, 0), 0));
    EXPECT_EQ(pose.scale, 1.0f);
}

TEST_F(RelativePoseTest, OtherModesLeaveTheIdentityButUpdateBothNodes) {
    CTransform a(*RootTransform, Vec(1, 2, 3), AxisAngle(Vec(0, 0, 1), 1), 2.0f);
    CTransform b(a, Vec(1, 0, 0), Quat(0, 0, 0, 1), 4.0f);
    for (int mode : {0, 1, 3, 6, 8, -7}) {
        a.SetPosition(*RootTransform, Vec(1, 2, 3)); // invalidates both
        // Both nodes must be out of date in each round, or the worldValid checks below would pass
        // on the state left by the round before.
        ASSERT_EQ(b.worldValid, 0);
        RelativePose pose;
        // A wrong value on purpose: reading 1 afterwards shows that the call resets the scale even
        // when the mode selects no calculation.
        pose.scale = 9;
        pose.RelativeTransform(a, b, mode);
        EXPECT_TRUE(VectorNear(pose.translation, Vec(0, 0, 0), 0)) << mode;
        EXPECT_TRUE(MatrixNear(pose.matrix, IDENTITY, 0)) << mode;
        EXPECT_EQ(pose.scale, 1.0f) << mode;
        EXPECT_EQ(a.worldValid, 1) << mode;
        EXPECT_EQ(b.worldValid, 1) << mode;
    }
}

TEST_F(RelativePoseTest, FullModeMapsPointsLikeTheHierarchy) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 30; ++i) {
        // Scales stay positive (0.5 to 2.5 for top and b, 0.2 to 2.2 for a), which keeps the
        // zero-scale case out of this comparison.
        CTransform top(*RootTransform, Vec(3 * u(rng), 3 * u(rng), 3 * u(rng)),
                       AxisAngle(Vec(u(rng), u(rng), u(rng)), PI * u(rng)), 1.5f + u(rng));
        CTransform a(top, Vec(u(rng), u(rng), u(rng)), AxisAngle(Vec(u(rng), u(rng), u(rng)), PI * u(rng)),
                     1.2f + u(rng));
        CTransform b(*RootTransform, Vec(3 * u(rng), 3 * u(rng), 3 * u(rng)),
                     AxisAngle(Vec(u(rng), u(rng), u(rng)), PI * u(rng)), 1.5f + u(rng));
        RelativePose pose;
        pose.RelativeTransform(a, b, RelativePose::MODE_FULL);
        const CVector3 p = Vec(u(rng), u(rng), u(rng));
        CVector3 expected;
        // The point is given in b's space and the result is in a's, the same direction in which
        // the pose maps.
        TransformPointBetween(expected, a, b, p);
        EXPECT_TRUE(VectorNear(Map(pose, p), expected, 2e-5f)) << i;
        float ratio;
        b.GetScale(ratio, a);
        EXPECT_NEAR(pose.scale, ratio, 1e-5f);
    }
}

TEST_F(RelativePoseTest, ZeroWorldScaleOfTheSourceCountsAsOneInTheRatio) {
    const float zero = 0.0f;
    CTransform a(*RootTransform, Vec(0, 0, 0), Quat(0, 0, 0, 1), 4.0f);
    CTransform b(*RootTransform, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    b.SetScale(*RootTransform, zero); // a child of the root: world scale 0
    RelativePose pose;
    pose.RelativeTransform(a, b, RelativePose::MODE_FULL);
    // With b's scale of 0 taken as 1 the ratio is 1 / 4, while the matrix keeps the real 0, so the
    // two differ here.
    EXPECT_EQ(pose.scale, 0.25f);
    EXPECT_TRUE(
        MatrixNear(pose.matrix, CMatrix3{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 0)); // B collapses points
}

} // namespace
} // namespace Zarngen
