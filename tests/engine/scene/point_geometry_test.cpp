// Closest points, distances, plane crossings, spheres, cylinders and plane lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/scene/instance_box.h"
#include "engine/scene/point_geometry.h"
#include "tests/engine/scene/geometry_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

// The comparisons are exact, so an end of the segment has to come back as the very same numbers.
TEST(PointGeometry, ClosestPointOnSegmentEndsAndDegenerateSegment) {
    struct Case {
        const char* what;
        CVector3 p, a, b, expected;
    };
    // Computing A + 1 * (B - A) can round to something other than B, which the uneven numbers of
    // the first case would reveal. A segment of zero length must not divide by zero, and a point
    // that is not a number falls back to A.
    const Case cases[] = {
        {"beyond B gives B exactly", Vec(10, 3, 0), Vec(0.1f, 0.2f, 0.3f), Vec(1.7f, 2.9f, -0.3f),
         Vec(1.7f, 2.9f, -0.3f)},
        {"before A gives A", Vec(-5, 1, 0), Vec(0, 0, 0), Vec(4, 0, 0), Vec(0, 0, 0)},
        {"inside projects", Vec(1, 7, 0), Vec(0, 0, 0), Vec(4, 0, 0), Vec(1, 0, 0)},
        {"A equals B", Vec(9, 9, 9), Vec(2, 3, 4), Vec(2, 3, 4), Vec(2, 3, 4)},
        {"A equals B, P on it", Vec(2, 3, 4), Vec(2, 3, 4), Vec(2, 3, 4), Vec(2, 3, 4)},
        {"not a number gives A", Vec(std::nanf(""), 0, 0), Vec(0, 0, 0), Vec(4, 0, 0), Vec(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameVector(ClosestPointOnSegment(c.p, c.a, c.b), c.expected)) << c.what;
}

TEST(PointGeometry, StrictRadiusComparisons) {
    // A point exactly at the radius is not near; radius 0 is never near.
    EXPECT_FALSE(PointNearSegment(Vec(0, 0, 0), Vec(4, 0, 0), Vec(2, 3, 0), 3.0f));
    EXPECT_TRUE(PointNearSegment(Vec(0, 0, 0), Vec(4, 0, 0), Vec(2, 3, 0), 3.0001f));
    EXPECT_FALSE(PointNearSegment(Vec(0, 0, 0), Vec(4, 0, 0), Vec(2, 0, 0), 0.0f));
    // The nearest point is the end (4, 0, 0), leaving offsets of 3 and 4: squared distance 25,
    // distance 5.
    EXPECT_FLOAT_EQ(DistanceSqPointSegment(Vec(7, 4, 0), Vec(0, 0, 0), Vec(4, 0, 0)), 25.0f);
    EXPECT_FLOAT_EQ(DistancePointSegment(Vec(7, 4, 0), Vec(0, 0, 0), Vec(4, 0, 0)), 5.0f);
    // Touching spheres do not overlap; a point on a sphere is not in it.
    EXPECT_FALSE(SpheresOverlap(Vec(0, 0, 0), 1.0f, Vec(3, 0, 0), 2.0f));
    EXPECT_TRUE(SpheresOverlap(Vec(0, 0, 0), 1.0f, Vec(2.9f, 0, 0), 2.0f));
    EXPECT_FALSE(PointInSphere(Vec(0, 2, 0), Vec(0, 0, 0), 2.0f));
    EXPECT_TRUE(PointInSphere(Vec(0, 1.9f, 0), Vec(0, 0, 0), 2.0f));
    // Depth is the sum of the radii minus the distance of the centres: 3 - 3 = 0 here, which is no
    // overlap, and 3 - 2 = 1 for the deeper pair below.
    const PenetrationResult touching = SpheresPenetration(Vec(0, 0, 0), 1.0f, Vec(3, 0, 0), 2.0f);
    EXPECT_EQ(touching.depth, 0.0f);
    EXPECT_FALSE(touching.overlap);
    const PenetrationResult deep = SpheresPenetration(Vec(0, 0, 0), 1.0f, Vec(2, 0, 0), 2.0f);
    EXPECT_EQ(deep.depth, 1.0f);
    EXPECT_TRUE(deep.overlap);
    // Lines are not limited to the stretch between their points.
    EXPECT_FALSE(PointNearSegment(Vec(0, 0, 0), Vec(1, 0, 0), Vec(5, 0.5f, 0), 1.0f));
    // The same point is 0.5 from the line but more than 4 from the end of the segment at x = 1, so
    // only the line form finds it near.
    EXPECT_TRUE(PointNearLine(Vec(0, 0, 0), Vec(1, 0, 0), Vec(5, 0.5f, 0), 1.0f));
    EXPECT_FLOAT_EQ(DistancePointLine(Vec(5, 0, 3), Vec(0, 0, 0), Vec(1, 0, 0)), 3.0f);
}

TEST(PointGeometry, ProjectionsOnPlanes) {
    // The normal need not have unit length: (0, 0, 2) with constant 4 is the plane z = 2. A zero
    // normal describes no plane and returns the point unchanged.
    EXPECT_TRUE(SameVector(ProjectPointOnPlane(Vec(1, 1, 5), Vec(0, 0, 2), 4.0f), Vec(1, 1, 2)));
    EXPECT_TRUE(SameVector(ProjectPointOnPlane(Vec(1, 1, 5), Vec(0, 0, 0), 4.0f), Vec(1, 1, 5)));
    // Reference point on the first axis with a non-zero component.
    EXPECT_TRUE(VectorNear(ProjectPointOnPlane(Vec(0, 0, 0), Vec(1, 1, 0), 2.0f), Vec(1, 1, 0), 1e-6f));
    EXPECT_TRUE(
        SameVector(ProjectPointOnPlaneThrough(Vec(3, 8, -1), Vec(0, 2, 0), Vec(5, 1, 5)), Vec(3, 1, -1)));
    EXPECT_TRUE(
        SameVector(ProjectPointOnPlaneThrough(Vec(3, 8, -1), Vec(0, 0, 0), Vec(5, 1, 5)), Vec(3, 8, -1)));
}

TEST(PointGeometry, SegmentPlaneCrossings) {
    const CVector3 up = Vec(0, 1, 0), origin = Vec(0, 2, 0);
    struct Case {
        const char* what;
        CVector3 a, b;
        bool found;
        CVector3 point;
    };
    // The ends must lie strictly on opposite sides of y = 2, so an end on the plane is not a
    // crossing. Whenever nothing is found, the point is the segment's first end.
    const Case segment[] = {
        {"ends on opposite sides", Vec(1, 5, 1), Vec(1, -1, 1), true, Vec(1, 2, 1)},
        {"end exactly on the plane", Vec(1, 5, 1), Vec(1, 2, 1), false, Vec(1, 5, 1)},
        {"start exactly on the plane", Vec(1, 2, 1), Vec(1, -3, 1), false, Vec(1, 2, 1)},
        {"both ends above", Vec(1, 5, 1), Vec(3, 3, 1), false, Vec(1, 5, 1)},
        {"parallel", Vec(0, 1, 0), Vec(5, 1, 0), false, Vec(0, 1, 0)},
    };
    for (const Case& c : segment) {
        const PointResult r = IntersectSegmentPlane(c.a, c.b, up, origin);
        EXPECT_EQ(r.found, c.found) << c.what;
        EXPECT_TRUE(SameVector(r.point, c.point)) << c.what;
        // The same plane given by its constant, the dot product of up and origin, which is 2. Both
        // forms must agree in each case.
        const PointResult k = IntersectSegmentPlaneConst(c.a, c.b, up, 2.0f);
        EXPECT_EQ(k.found, c.found) << c.what;
        EXPECT_TRUE(SameVector(k.point, c.point)) << c.what;
    }
    // The crossing of the whole line, also outside the segment; parallel gives the first point.
    const PointResult line = SegmentPlaneCrossing(Vec(1, 5, 1), Vec(1, 4, 1), up, origin);
    // The points only go down from y = 5 to y = 4, but the line reaches y = 2 at three times that
    // distance.
    EXPECT_TRUE(line.found);
    EXPECT_TRUE(SameVector(line.point, Vec(1, 2, 1)));
    const PointResult parallel = SegmentPlaneCrossing(Vec(7, 1, 0), Vec(5, 1, 0), up, origin);
    EXPECT_FALSE(parallel.found);
    EXPECT_TRUE(SameVector(parallel.point, Vec(7, 1, 0)));
    EXPECT_FALSE(SegmentPlaneConstCrossing(Vec(7, 1, 0), Vec(5, 1, 0), Vec(0, 0, 0), 1.0f).found);
    // A tilted unit normal: the crossing lies at signed distance 0.
    CVector3 n;
    Vec(1, 2, 2).Normalized(n);
    const PointResult tilted = IntersectSegmentPlane(Vec(-3, -4, 1), Vec(5, 6, 2), n, Vec(1, 1, 1));
    // Stops the test on a miss, because the point would then be the segment's start and the
    // distance check below would mean nothing.
    ASSERT_TRUE(tilted.found);
    CVector3 offset;
    tilted.point.Sub(offset, Vec(1, 1, 1));
    EXPECT_NEAR(DotProduct(n, offset), 0.0f, 1e-6f);
}

TEST(PointGeometry, BarycentricInEachCoordinatePlane) {
    struct Case {
        const char* what;
        CVector3 a, b, c;
    };
    // Each triangle collapses to a line in the planes named in its brackets, so the weights can
    // only come from the plane named first. Together the three cases reach every projection.
    const Case cases[] = {
        {"x-z plane", Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 0, 2)},
        {"x-y plane (degenerate in x-z)", Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 2, 0)},
        {"z-y plane (degenerate in x-z and x-y)", Vec(1, 0, 0), Vec(1, 0, 2), Vec(1, 2, 0)},
    };
    for (const Case& c : cases) {
        // P = A + 0.25 (B - A) + 0.5 (C - A)
        CVector3 p{c.a.x + 0.25f * (c.b.x - c.a.x) + 0.5f * (c.c.x - c.a.x),
                   c.a.y + 0.25f * (c.b.y - c.a.y) + 0.5f * (c.c.y - c.a.y),
                   c.a.z + 0.25f * (c.b.z - c.a.z) + 0.5f * (c.c.z - c.a.z)};
        // The weight u belongs to B - A and v to C - A. Their expected values differ, so swapping
        // them would show.
        const BarycentricPair r = TriangleBarycentric(p, c.a, c.b, c.c);
        EXPECT_FLOAT_EQ(r.u, 0.25f) << c.what;
        EXPECT_FLOAT_EQ(r.v, 0.5f) << c.what;
    }
}

TEST(PointGeometry, ClosestPointsOfLinesAndSegments) {
    const PointPair parallel = ClosestPointsLines(Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(3, 1, 0));
    // Parallel lines have no single closest pair, and both results are (0, 0, 0). The second is
    // not even on the second line, which runs at y = 1, so it cannot be used as a closest point.
    EXPECT_TRUE(SameVector(parallel.first, Vec(0, 0, 0)));
    EXPECT_TRUE(SameVector(parallel.second, Vec(0, 0, 0)));
    const PointPair skew = ClosestPointsLines(Vec(0, 0, 0), Vec(1, 0, 0), Vec(3, -1, 2), Vec(3, 1, 2));
    EXPECT_TRUE(VectorNear(skew.first, Vec(3, 0, 0), 1e-5f));
    EXPECT_TRUE(VectorNear(skew.second, Vec(3, 0, 2), 1e-5f));

    struct Case {
        const char* what;
        CVector3 p0, p1, q0, q1, first, second;
    };
    // Parallel segments that overlap have many closest pairs, and the middle of the shared stretch
    // is chosen: 0 to 2 and 1 to 3 share 1 to 2, giving x = 1.5. Without overlap the two facing
    // ends are returned. The direction of the second segment must not matter.
    const Case cases[] = {
        {"parallel overlapping", Vec(0, 0, 0), Vec(2, 0, 0), Vec(1, 1, 0), Vec(3, 1, 0), Vec(1.5f, 0, 0),
         Vec(1.5f, 1, 0)},
        {"parallel apart", Vec(0, 0, 0), Vec(1, 0, 0), Vec(3, 1, 0), Vec(4, 1, 0), Vec(1, 0, 0),
         Vec(3, 1, 0)},
        {"parallel apart, before", Vec(5, 0, 0), Vec(6, 0, 0), Vec(2, 1, 0), Vec(1, 1, 0), Vec(5, 0, 0),
         Vec(2, 1, 0)},
        {"opposite directions covering", Vec(0, 0, 0), Vec(4, 0, 0), Vec(3, 2, 0), Vec(1, 2, 0), Vec(2, 0, 0),
         Vec(2, 2, 0)},
        {"crossing inside both", Vec(-1, 0, 0), Vec(1, 0, 0), Vec(0, -1, 1), Vec(0, 1, 1), Vec(0, 0, 0),
         Vec(0, 0, 1)},
        {"end of the first to the second", Vec(2, 0, 0), Vec(5, 0, 0), Vec(0, -1, 1), Vec(0, 1, 1),
         Vec(2, 0, 0), Vec(0, 0, 1)},
        {"both ends outside", Vec(2, 0, 0), Vec(5, 0, 0), Vec(0, 2, 1), Vec(0, 4, 1), Vec(2, 0, 0),
         Vec(0, 2, 1)},
    };
    for (const Case& c : cases) {
        const PointPair r = ClosestPointsSegments(c.p0, c.p1, c.q0, c.q1);
        EXPECT_TRUE(VectorNear(r.first, c.first, 1e-5f)) << c.what;
        EXPECT_TRUE(VectorNear(r.second, c.second, 1e-5f)) << c.what;
    }
}

TEST(PointGeometry, SegmentClosestPointsMatchSampledReference) {
    TestRandom random(11);
    for (int n = 0; n < 300; ++n) {
        const CVector3 p0 = random.GridVector(-4, 4), p1 = random.GridVector(-4, 4);
        const CVector3 q0 = random.GridVector(-4, 4), q1 = random.GridVector(-4, 4);
        const PointPair r = ClosestPointsSegments(p0, p1, q0, q1);
        CVector3 gap;
        r.second.Sub(gap, r.first);
        const float found = std::sqrt(gap.LengthSquared());
        // The points lie on their segments, and no sampled pair is closer.
        EXPECT_NEAR(DistancePointSegment(r.first, p0, p1), 0.0f, 1e-4f);
        EXPECT_NEAR(DistancePointSegment(r.second, q0, q1), 0.0f, 1e-4f);
        float best = std::numeric_limits<float>::max();
        // Samples 201 points along the first segment and takes the exact distance of each to the
        // second. A sample can miss the true minimum but cannot go below it, so the result is only
        // an upper bound.
        for (int i = 0; i <= 200; ++i) {
            const float s = i / 200.0f;
            const CVector3 p{p0.x + s * (p1.x - p0.x), p0.y + s * (p1.y - p0.y), p0.z + s * (p1.z - p0.z)};
            best = std::min(best, DistancePointSegment(p, q0, q1));
        }
        // Hence a one-sided check: the computed pair may be closer than the best sample, but not
        // farther, apart from a small allowance for rounding. The checks above that both points
        // lie on their segments rule out a pair that is too close to be real.
        EXPECT_LE(found, best + 1e-3f) << n;
    }
}

TEST(PointGeometry, SphereAndCylinderCrossings) {
    // Tangent line: a miss.
    const SegmentResult tangent = LineSphereCrossings(Vec(-5, 2, 0), Vec(5, 2, 0), Vec(0, 0, 0), 2.0f);
    EXPECT_FALSE(tangent.found);
    EXPECT_TRUE(SameVector(tangent.first, Vec(-5, 2, 0)));
    EXPECT_TRUE(SameVector(tangent.second, Vec(-5, 2, 0)));
    const SegmentResult through = LineSphereCrossings(Vec(-5, 0, 0), Vec(5, 0, 0), Vec(0, 0, 0), 2.0f);
    ASSERT_TRUE(through.found);
    EXPECT_TRUE(SameVector(through.first, Vec(2, 0, 0))); // farther along A to B first
    EXPECT_TRUE(SameVector(through.second, Vec(-2, 0, 0)));
    // The entry form returns the crossing nearer to A. LineSphereCrossings puts the farther one
    // first, so its first point is not the entry.
    const PointResult entry = LineSphereEntry(Vec(5, 0, 0), Vec(-5, 0, 0), Vec(0, 0, 0), 2.0f);
    ASSERT_TRUE(entry.found);
    EXPECT_TRUE(SameVector(entry.point, Vec(2, 0, 0)));
    EXPECT_FALSE(LineSphereEntry(Vec(-5, 3, 0), Vec(5, 3, 0), Vec(0, 0, 0), 2.0f).found);

    // Cylinder of radius 1 about the z axis, a line along x at y = 0 (meets the axis) and y = 0.6.
    const SegmentResult meets =
        LineCylinderCrossings(Vec(-5, 0, 3), Vec(5, 0, 3), Vec(0, 0, 0), Vec(0, 0, 1), 1.0f);
    ASSERT_TRUE(meets.found);
    // Only the size of x is checked, and the sum below checks that the two crossings mirror each
    // other, so the test does not depend on their order. The crossings lie at z = 3 although the
    // axis arguments reach only to z = 1: the cylinder has no ends.
    EXPECT_NEAR(std::fabs(meets.first.x), 1.0f, 1e-5f);
    EXPECT_NEAR(meets.first.x + meets.second.x, 0.0f, 1e-5f);
    const SegmentResult off =
        LineCylinderCrossings(Vec(-5, 0.6f, 3), Vec(5, 0.6f, 3), Vec(0, 0, 0), Vec(0, 0, 1), 1.0f);
    ASSERT_TRUE(off.found);
    // At y = 0.6 on a circle of radius 1, x is sqrt(1 - 0.36) = 0.8.
    EXPECT_NEAR(std::fabs(off.first.x), 0.8f, 1e-5f);
    EXPECT_NEAR(off.first.y, 0.6f, 1e-5f);
    const PointResult fromLeft =
        LineCylinderEntry(Vec(-5, 0.6f, 3), Vec(5, 0.6f, 3), Vec(0, 0, 0), Vec(0, 0, 1), 1.0f);
    ASSERT_TRUE(fromLeft.found);
    EXPECT_NEAR(fromLeft.point.x, -0.8f, 1e-5f); // the side that A lies on
    const PointResult fromRight =
        LineCylinderEntry(Vec(5, 0.6f, 3), Vec(-5, 0.6f, 3), Vec(0, 0, 0), Vec(0, 0, 1), 1.0f);
    ASSERT_TRUE(fromRight.found);
    EXPECT_NEAR(fromRight.point.x, 0.8f, 1e-5f);
    // At y = 1 the line only grazes the cylinder, which counts as a miss just as the tangent to
    // the sphere does.
    EXPECT_FALSE(LineCylinderEntry(Vec(-5, 1, 3), Vec(5, 1, 3), Vec(0, 0, 0), Vec(0, 0, 1), 1.0f).found);
}

TEST(PointGeometry, PlaneLists) {
    // The slab 0 <= x <= 4.
    const std::vector<DbPlane> slab = {DbPlane{1, 0, 0, 0}, DbPlane{-1, 0, 0, -4}};
    struct Case {
        float x, m;
        bool point, inside, touches;
    };
    // Unlike the radius tests above, these comparisons include the limit. At x = 1 with radius 1
    // the sphere just fits inside, at x = -1 it still touches, and at x = -1.5 it no longer does.
    const Case cases[] = {
        {2, 1, true, true, true},     {0, 0, true, true, true},    {1, 1, true, true, true},
        {0.5f, 1, true, false, true}, {-1, 1, false, false, true}, {-1.5f, 1, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInPlaneList(Vec(c.x, 0, 0), slab), c.point) << c.x;
        EXPECT_EQ(SphereInPlaneList(Vec(c.x, 0, 0), c.m, slab), c.inside) << c.x;
        EXPECT_EQ(SphereTouchesPlaneList(Vec(c.x, 0, 0), c.m, slab), c.touches) << c.x;
    }
    // An empty list sets no limit, so any point is inside it.
    EXPECT_TRUE(PointInPlaneList(Vec(1e9f, 0, 0), PlaneList{}));
    const PointResult none = NoPointResult();
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(SameVector(none.point, Vec(0, 0, 0)));
}

TEST(PointGeometry, ClampAndCross) {
    EXPECT_EQ(ClampFloat(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(ClampFloat(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(ClampFloat(0.5f, 0.0f, 1.0f), 0.5f);
    // A value that is not a number becomes the lower limit and does not pass through.
    EXPECT_EQ(ClampFloat(std::nanf(""), 0.25f, 1.0f), 0.25f);
    // The result may be an input.
    CVector3 a = Vec(1, 0, 0);
    // Writing x straight into the result would destroy the input: a.x would become 0 before z =
    // a.x * b.y - a.y * b.x is computed, and z would come out as 0 instead of 1.
    CrossProduct(a, a, Vec(0, 1, 0));
    EXPECT_TRUE(SameVector(a, Vec(0, 0, 1)));
}
