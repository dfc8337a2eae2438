// Oriented boxes fitted to point sets, the convex hull behind them and the Jacobi eigen-solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "engine/scene/bounding_volume.h"
#include "platform/system/game_random.h"
#include "tests/engine/scene/geometry_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

namespace {

std::vector<CVector3> BoxCorners(const CVector3& centre, const CVector3 (&axes)[3], const float (&half)[3]) {
    std::vector<CVector3> corners;
    for (int c = 0; c < 8; ++c) {
        const float s[3] = {c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 1.0f : -1.0f};
        CVector3 p = centre;
        for (int i = 0; i < 3; ++i) {
            p.x += s[i] * half[i] * axes[i].x;
            p.y += s[i] * half[i] * axes[i].y;
            p.z += s[i] * half[i] * axes[i].z;
        }
        corners.push_back(p);
    }
    return corners;
}

// The box holds every point, up to the tolerance along each axis.
::testing::AssertionResult Encloses(const OrientedBox& box, const std::vector<CVector3>& points,
                                    float tolerance) {
    for (const CVector3& p : points) {
        CVector3 d;
        p.Sub(d, box.centre);
        for (int i = 0; i < 3; ++i)
            if (std::fabs(DotProduct(d, box.axis[i])) > box.halfExtent[i] + tolerance)
                return ::testing::AssertionFailure()
                       << "point (" << p.x << ", " << p.y << ", " << p.z << ") lies outside along axis " << i;
    }
    return ::testing::AssertionSuccess();
}

// The column j of the rotation whose rows came back.
CVector3 Column(const EigenResult& e, int j) {
    const float* r0 = &e.rows[0].x;
    const float* r1 = &e.rows[1].x;
    const float* r2 = &e.rows[2].x;
    return Vec(r0[j], r1[j], r2[j]);
}

} // namespace

TEST(JacobiEigen3, DiagonalMatrixNeedsNoRotation) {
    const std::array<float, 3> diagonals[] = {{3.0f, -1.0f, 7.5f}, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}};
    for (const auto& d : diagonals) {
        const float m[9] = {d[0], 0, 0, 0, d[1], 0, 0, 0, d[2]};
        EigenResult e;
        EXPECT_EQ(&JacobiEigen3(e, m), &e);
        ASSERT_EQ(e.values.size(), 3u);
        ASSERT_EQ(e.rows.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e.values[i], d[i]);
        EXPECT_TRUE(SameVector(e.rows[0], Vec(1, 0, 0)));
        EXPECT_TRUE(SameVector(e.rows[1], Vec(0, 1, 0)));
        EXPECT_TRUE(SameVector(e.rows[2], Vec(0, 0, 1)));
    }
}

TEST(JacobiEigen3, ColumnsAreEigenvectorsOfSymmetricMatrices) {
    const std::array<float, 9> matrices[] = {
        {2, 1, 0, 1, 2, 0, 0, 0, 3},             // eigenvalues 1, 3, 3
        {4, -2, 1, -2, 5, 3, 1, 3, -1},          // full
        {1e-3f, 5, 5, 5, 1e-3f, 5, 5, 5, 1e-3f}, // large off-diagonal
    };
    for (const auto& m : matrices) {
        float a[9];
        std::copy(m.begin(), m.end(), a);
        EigenResult e;
        JacobiEigen3(e, a);
        float trace = 0;
        for (int j = 0; j < 3; ++j) {
            const CVector3 v = Column(e, j);
            const CVector3 av =
                Vec(a[0] * v.x + a[1] * v.y + a[2] * v.z, a[3] * v.x + a[4] * v.y + a[5] * v.z,
                    a[6] * v.x + a[7] * v.y + a[8] * v.z);
            EXPECT_TRUE(VectorNear(av, Vec(e.values[j] * v.x, e.values[j] * v.y, e.values[j] * v.z), 1e-4f))
                << "column " << j;
            EXPECT_NEAR(v.LengthSquared(), 1.0f, 1e-5f);
            for (int k = j + 1; k < 3; ++k)
                EXPECT_NEAR(DotProduct(v, Column(e, k)), 0.0f, 1e-5f);
            trace += e.values[j];
        }
        EXPECT_NEAR(trace, a[0] + a[4] + a[8], 1e-4f);
    }
    // The first matrix has the eigenvalues 1, 3 and 3 in some order.
    const float first[9] = {2, 1, 0, 1, 2, 0, 0, 0, 3};
    EigenResult e;
    JacobiEigen3(e, first);
    std::vector<float> values = e.values;
    std::sort(values.begin(), values.end());
    EXPECT_NEAR(values[0], 1.0f, 1e-5f);
    EXPECT_NEAR(values[1], 3.0f, 1e-5f);
    EXPECT_NEAR(values[2], 3.0f, 1e-5f);
}

TEST(HullTriangles, BoxCornersGiveTheTwelveFaceTriangles) {
    const CVector3 axes[3] = {Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)};
    const float half[3] = {1.0f, 2.0f, 3.0f};
    std::vector<CVector3> points = BoxCorners(Vec(5, -4, 2), axes, half);
    points.push_back(Vec(5, -4, 2)); // an inner point, on no face
    HullTriangleList triangles;
    EXPECT_EQ(&HullTriangles(triangles, points), &triangles);
    ASSERT_EQ(triangles.size(), 12u);
    std::set<std::vector<uint32_t>> distinct;
    float area = 0;
    for (const auto& t : triangles) {
        ASSERT_EQ(t.size(), 3u);
        std::vector<uint32_t> sorted = t;
        std::sort(sorted.begin(), sorted.end());
        distinct.insert(sorted);
        for (uint32_t i : t)
            EXPECT_LT(i, 8u) << "the inner point is on the hull";
        // All three corners share one coordinate: they lie on one face of the box.
        const CVector3 &p = points[t[0]], &q = points[t[1]], &r = points[t[2]];
        EXPECT_TRUE((p.x == q.x && q.x == r.x) || (p.y == q.y && q.y == r.y) || (p.z == q.z && q.z == r.z));
        CVector3 e1, e2;
        q.Sub(e1, p);
        r.Sub(e2, p);
        area += 0.5f *
                std::sqrt(Vec(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x)
                              .LengthSquared());
    }
    EXPECT_EQ(distinct.size(), 12u);
    EXPECT_NEAR(area, 2 * (2 * 4 + 2 * 6 + 4 * 6), 1e-3f);
}

TEST(HullTriangles, TetrahedronAndDegenerateSets) {
    HullTriangleList triangles;
    HullTriangles(triangles, std::vector<CVector3>{Vec(0, 0, 0), Vec(4, 0, 0), Vec(0, 4, 0), Vec(0, 0, 4)});
    EXPECT_EQ(triangles.size(), 4u);

    // No points, or points that all coincide: nothing, and the previous contents are gone.
    HullTriangles(triangles, std::vector<CVector3>{});
    EXPECT_TRUE(triangles.empty());
    HullTriangles(triangles, std::vector<CVector3>{Vec(1, 1, 1), Vec(1, 1, 1), Vec(1, 1, 1), Vec(1, 1, 1)});
    EXPECT_TRUE(triangles.empty());
}

TEST(HullTriangles, SpherePointsAndTheGameSequenceLeftAlone) {
    // Many points on a sphere: every point is a hull vertex, far more tetrahedra than points live at
    // once, and the jitter is drawn while the game's generator is mid-sequence.
    std::vector<CVector3> points;
    for (int i = 0; i < 200; ++i) {
        const float z = 1.0f - 2.0f * (i + 0.5f) / 200.0f;
        const float r = std::sqrt(1.0f - z * z);
        const float a = 2.3999632f * i;
        points.push_back(Vec(10 * r * std::cos(a), 10 * r * std::sin(a), 10 * z));
    }
    platform::GameSeed(11);
    platform::GameRandom();
    const int expected = platform::GameRandom();
    platform::GameSeed(11);
    platform::GameRandom();
    HullTriangleList first, second;
    HullTriangles(first, points);
    EXPECT_EQ(platform::GameRandom(), expected);
    HullTriangles(second, points);
    EXPECT_EQ(first, second) << "each call reseeds its own generator";
    // A closed triangulated sphere with V vertices has 2V - 4 triangles.
    EXPECT_EQ(first.size(), 2 * points.size() - 4);
}

TEST(FitOrientedBox, CornersOfAnAxisAlignedBoxGiveThatBox) {
    struct Case {
        CVector3 centre;
        float half[3];
    };
    const Case cases[] = {
        {Vec(0, 0, 0), {1, 2, 3}},
        {Vec(10, -5, 2.5f), {4, 0.5f, 1}},
        {Vec(-3, 7, 1), {2, 2, 2}}, // a cube: every direction is principal
    };
    const CVector3 axes[3] = {Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)};
    for (const Case& c : cases) {
        const std::vector<CVector3> points = BoxCorners(c.centre, axes, c.half);
        OrientedBox box;
        EXPECT_EQ(&FitOrientedBox(box, points), &box);
        EXPECT_TRUE(VectorNear(box.centre, c.centre, 1e-4f));
        // Each axis lies along x, y or z and carries that direction's half extent.
        for (int i = 0; i < 3; ++i) {
            const float* a = &box.axis[i].x;
            int along = 0;
            for (int k = 1; k < 3; ++k)
                if (std::fabs(a[k]) > std::fabs(a[along])) along = k;
            EXPECT_NEAR(std::fabs(a[along]), 1.0f, 1e-5f);
            EXPECT_NEAR(box.halfExtent[i], c.half[along], 1e-4f);
        }
        EXPECT_NEAR(box.radius,
                    std::sqrt(c.half[0] * c.half[0] + c.half[1] * c.half[1] + c.half[2] * c.half[2]), 1e-4f);
        EXPECT_TRUE(Encloses(box, points, 1e-4f));
    }
}

TEST(FitOrientedBox, RotatedBoxIsFoundAlongItsPrincipalAxes) {
    // A box turned 30 degrees about z and 20 about x: its hull's principal axes are its own axes, which
    // the fitted box follows (the axis-aligned box of the corners is much larger).
    const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
    const float c20 = std::cos(0.34906584f), s20 = std::sin(0.34906584f);
    const CVector3 u = Vec(c30, s30, 0);
    const CVector3 v = Vec(-s30 * c20, c30 * c20, s20);
    const CVector3 w = Vec(s30 * s20, -c30 * s20, c20);
    const CVector3 axes[3] = {u, v, w};
    const float half[3] = {4.0f, 2.0f, 1.0f};
    const std::vector<CVector3> points = BoxCorners(Vec(1, 2, 3), axes, half);
    OrientedBox box;
    FitOrientedBox(box, points);
    EXPECT_TRUE(VectorNear(box.centre, Vec(1, 2, 3), 1e-3f));
    EXPECT_NEAR(box.halfExtent[0] * box.halfExtent[1] * box.halfExtent[2], 8.0f, 1e-2f);
    EXPECT_TRUE(Encloses(box, points, 1e-3f));
    std::vector<float> extents(box.halfExtent, box.halfExtent + 3);
    std::sort(extents.begin(), extents.end());
    EXPECT_NEAR(extents[0], 1.0f, 1e-3f);
    EXPECT_NEAR(extents[1], 2.0f, 1e-3f);
    EXPECT_NEAR(extents[2], 4.0f, 1e-3f);
}

TEST(FitOrientedBox, ScatteredPointsAreEnclosed) {
    TestRandom random(5);
    std::vector<CVector3> points;
    for (int i = 0; i < 60; ++i) {
        const CVector3 p = random.GridVector(-4, 4);
        points.push_back(Vec(p.x * 3 + p.y, p.y - p.z * 0.5f, p.z + 10)); // a skewed cloud
    }
    OrientedBox box, aligned;
    FitOrientedBox(box, points);
    AxisAlignedOrientedBox(aligned, points);
    EXPECT_TRUE(Encloses(box, points, 1e-3f));
    EXPECT_LE(box.halfExtent[0] * box.halfExtent[1] * box.halfExtent[2],
              aligned.halfExtent[0] * aligned.halfExtent[1] * aligned.halfExtent[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.axis[i].LengthSquared(), 1.0f, 1e-5f);
        EXPECT_NEAR(DotProduct(box.axis[i], box.axis[(i + 1) % 3]), 0.0f, 1e-5f);
    }
}

TEST(FitOrientedBox, FlatAndEmptyPointSets) {
    // Points in the plane y = 2: the flat direction keeps its unit axis and a zero half extent.
    const std::vector<CVector3> flat = {Vec(0, 2, 0), Vec(4, 2, 0), Vec(4, 2, 6), Vec(0, 2, 6), Vec(1, 2, 1)};
    OrientedBox aligned;
    AxisAlignedOrientedBox(aligned, flat);
    EXPECT_TRUE(SameVector(aligned.centre, Vec(2, 2, 3)));
    EXPECT_TRUE(SameVector(aligned.axis[1], Vec(0, 1, 0)));
    EXPECT_EQ(aligned.halfExtent[0], 2.0f);
    EXPECT_EQ(aligned.halfExtent[1], 0.0f);
    EXPECT_EQ(aligned.halfExtent[2], 3.0f);

    OrientedBox fitted;
    FitOrientedBox(fitted, flat);
    EXPECT_TRUE(Encloses(fitted, flat, 1e-3f));
    EXPECT_NEAR(fitted.halfExtent[0] * fitted.halfExtent[1] * fitted.halfExtent[2], 0.0f, 1e-3f);

    OrientedBox empty;
    FitOrientedBox(empty, std::vector<CVector3>{});
    EXPECT_TRUE(SameVector(empty.centre, Vec(0, 0, 0)));
    EXPECT_EQ(empty.radius, 0.0f);
}

TEST(HullTriangles, APointOpeningTooManyFacesAbandonsTheHull) {
    // 600 points on a sphere, then one far away that sees most of its faces at once.
    std::vector<CVector3> points;
    for (int i = 0; i < 600; ++i) {
        const float z = 1.0f - 2.0f * (i + 0.5f) / 600.0f;
        const float r = std::sqrt(1.0f - z * z);
        const float a = 2.3999632f * i;
        points.push_back(Vec(r * std::cos(a), r * std::sin(a), z));
    }
    HullTriangleList triangles;
    HullTriangles(triangles, points);
    EXPECT_EQ(triangles.size(), 2 * points.size() - 4);
    points.push_back(Vec(0, 0, 1000));
    HullTriangles(triangles, points);
    EXPECT_TRUE(triangles.empty());
    // The fitted box then falls back to the axis-aligned one.
    OrientedBox box, aligned;
    FitOrientedBox(box, points);
    AxisAlignedOrientedBox(aligned, points);
    EXPECT_TRUE(SameVector(box.centre, aligned.centre));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(box.halfExtent[i], aligned.halfExtent[i]);
}
