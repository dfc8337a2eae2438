// Segment-triangle distance and its kernels against independent references: the closest point of a
// triangle by projection, minimised along the segment by sampling and refinement in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "engine/render/segment_triangle.h"

namespace Zarngen {
namespace {

// Compares the segment and triangle distance kernels with slower double-precision answers and with
// small cases worked by hand. The references build on each other: distance to a segment, then to a
// triangle, then the smallest triangle distance along a segment. Shapes are an origin plus
// direction or edge vectors, not end points, so the returned parameters are fractions of those
// vectors. The random segment-triangle tests send their shapes through one shared check, which
// tests the distance and the parameters separately. Random tests seed their own generators, so
// they don't depend on the order in which tests run.
struct V {
    double x, y, z;
};
V Of(const CVector3& v) {
    return V{v.x, v.y, v.z};
}
V operator+(V a, V b) {
    return V{a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
    return V{a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, double k) {
    return V{a.x * k, a.y * k, a.z * k};
}
double Dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V CrossOf(V a, V b) {
    return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(V a) {
    return std::sqrt(Dot(a, a));
}

// Here d is the vector from a to the far end. The projection is clamped onto the segment: p (3, 1,
// 0), a at the origin and d (2, 0, 0) give 6 / 4 = 1.5, cut to 1, so the distance is sqrt(2) from
// (2, 0, 0). A zero d would divide by 0, so t stays 0 and the distance is to a.
double PointSegment(V p, V a, V d) {
    const double l = Dot(d, d);
    const double t = l > 0 ? std::clamp(Dot(p - a, d) / l, 0.0, 1.0) : 0.0;
    return Length(p - (a + d * t));
}

// Distance from a point to a triangle: the plane projection when it falls inside, else the nearest edge.
double PointTriangleReference(V p, const TriangleShape& tri) {
    const V a = Of(tri.origin), e0 = Of(tri.edge0), e1 = Of(tri.edge1);
    const V n = CrossOf(e0, e1);
    const double nn = Dot(n, n);
    // nn is four times the squared area. When it is nearly 0 there is no usable plane to divide
    // by, and the edges alone give the distance.
    if (nn > 1e-18) {
        // n is not normalised, so dividing once by nn accounts for its length in both the dot
        // product and the step.
        const V q = p - n * (Dot(p - a, n) / nn);
        // Barycentric signs of q with respect to the three edges.
        const V b = a + e0, c = a + e1;
        // n comes from the same edges that the walk a, b, c follows, so inside points give
        // non-negative signs for either winding. Zero counts as inside, which keeps points on an
        // edge here.
        const bool inside = Dot(CrossOf(b - a, q - a), n) >= 0 && Dot(CrossOf(c - b, q - b), n) >= 0 &&
                            Dot(CrossOf(a - c, q - c), n) >= 0;
        if (inside) return Length(p - q);
    }
    // The third edge starts at a + e0 and runs along e1 - e0.
    return std::min({PointSegment(p, a, e0), PointSegment(p, a, e1), PointSegment(p, a + e0, e1 - e0)});
}

// Coarse samples find the neighbourhood of the minimum, and a ternary search then narrows it. The
// samples on both sides of the best one bracket the minimum, clipped to 0..1 at the segment's
// ends.
double SegmentTriangleReference(const SegmentShape& seg, const TriangleShape& tri) {
    const V o = Of(seg.origin), d = Of(seg.direction);
    auto f = [&](double r) { return PointTriangleReference(o + d * r, tri); };
    constexpr int SAMPLES = 400;
    int best = 0;
    double bestValue = f(0);
    for (int i = 1; i <= SAMPLES; ++i) {
        const double v = f(double(i) / SAMPLES);
        if (v < bestValue) {
            bestValue = v;
            best = i;
        }
    }
    // The distance is convex along the segment: refine around the best sample.
    double lo = std::max(0.0, double(best - 1) / SAMPLES), hi = std::min(1.0, double(best + 1) / SAMPLES);
    // Each pass keeps two thirds of the bracket, so 100 passes shrink it by about 2.5e-18, past
    // what a double can resolve.
    for (int i = 0; i < 100; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (f(m1) < f(m2))
            hi = m2;
        else
            lo = m1;
    }
    return std::min(bestValue, f((lo + hi) / 2));
}

// Rebuilds both points from the returned parameters, so wrong parameters show up even beside a
// correct distance.
double PairDistance(const SegmentShape& seg, const TriangleShape& tri, float r, float s, float t) {
    const V p = Of(seg.origin) + Of(seg.direction) * r;
    const V q = Of(tri.origin) + Of(tri.edge0) * s + Of(tri.edge1) * t;
    return Length(p - q);
}

// The answer is the reference distance, and its parameters are in range and give that distance.
void ExpectClosest(const SegmentShape& seg, const TriangleShape& tri, double tolerance) {
    // -7 lies outside the accepted ranges, so a parameter the call leaves unwritten fails the
    // checks below.
    float r = -7, s = -7, t = -7;
    const float distance = SegmentTriangleDistance(seg, tri, &r, &s, &t);
    // A failed assertion leaves only this helper; the calling loops look at HasFailure to stop.
    ASSERT_TRUE(std::isfinite(distance));
    const double reference = SegmentTriangleReference(seg, tri);
    EXPECT_NEAR(distance, reference, tolerance);
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
    EXPECT_GE(s, 0.0f);
    EXPECT_GE(t, 0.0f);
    // The slack allows for float rounding on the edge where s + t = 1.
    EXPECT_LE(s + t, 1.0f + 1e-6f);
    EXPECT_NEAR(PairDistance(seg, tri, r, s, t), distance, tolerance);
}

// Braced initialisers are evaluated left to right, so x, y and z take their draws in a fixed
// order.
CVector3 Random(std::mt19937& rng, float scale) {
    std::uniform_real_distribution<float> u(-scale, scale);
    return CVector3{u(rng), u(rng), u(rng)};
}

// The remainder of i by 6 picks the kind of shape, 500 of each; remainder 0 keeps the plain random
// one.
TEST(SegmentTriangleTest, MatchesTheSampledReferenceOnRandomShapes) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        TriangleShape tri{Random(rng, 2), Random(rng, 2), Random(rng, 2)};
        SegmentShape seg{Random(rng, 2), Random(rng, 2)};
        switch (i % 6) {
        case 1: // a short segment
            seg.direction = Random(rng, 0.05f);
            break;
        case 2: { // parallel to the triangle's plane, just above it
            const float a = unit(rng), b = unit(rng);
            // A combination of the two edges has no component along the triangle's normal, apart
            // from rounding, so the segment and the plane have no single crossing point.
            seg.direction = CVector3{tri.edge0.x * a - tri.edge1.x * b, tri.edge0.y * a - tri.edge1.y * b,
                                     tri.edge0.z * a - tri.edge1.z * b};
            break;
        }
        case 3: // starting on the triangle's plane
            // 0.3 + 0.2 is below 1, so the start lies within the triangle itself and the expected
            // distance is about 0.
            seg.origin = CVector3{tri.origin.x + 0.3f * tri.edge0.x + 0.2f * tri.edge1.x,
                                  tri.origin.y + 0.3f * tri.edge0.y + 0.2f * tri.edge1.y,
                                  tri.origin.z + 0.3f * tri.edge0.z + 0.2f * tri.edge1.z};
            break;
        case 4: // a long segment
            seg.direction = Random(rng, 20);
            break;
        case 5: // level-sized coordinates
            for (CVector3* v : {&tri.origin, &tri.edge0, &tri.edge1, &seg.origin, &seg.direction})
                v->ScaleBy(300.0f);
            break;
        default:
            break;
        }
        // Float error grows with the coordinates, so the shapes scaled by 300 get a tolerance 250
        // times wider.
        ExpectClosest(seg, tri, i % 6 == 5 ? 0.05 : 2e-4);
        // Stops at the first bad shape, which the trace identifies by its index.
        if (HasFailure()) break;
    }
}

TEST(SegmentTriangleTest, DegenerateSegmentsAndTrianglesStayInRange) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(i);
        const CVector3 a = Random(rng, 2), e = Random(rng, 2);
        const float k = unit(rng);
        TriangleShape tri{a, e, Random(rng, 2)};
        SegmentShape seg{Random(rng, 2), Random(rng, 2)};
        switch (i % 5) {
        case 0: // zero-length segment
            seg.direction = CVector3{0, 0, 0};
            break;
        case 1: // collinear triangle
            // k may be negative, which puts the origin between the other two corners instead of at
            // one end.
            tri.edge1 = CVector3{e.x * k, e.y * k, e.z * k};
            break;
        case 2: // a triangle that is one point
            tri.edge0 = tri.edge1 = CVector3{0, 0, 0};
            break;
        case 3: // a triangle with one zero edge
            // Equal edges make the third edge, edge1 - edge0, the zero one.
            tri.edge1 = tri.edge0;
            break;
        case 4: // both degenerate
            seg.direction = CVector3{0, 0, 0};
            tri.edge1 = CVector3{e.x * k, e.y * k, e.z * k};
            break;
        }
        ExpectClosest(seg, tri, 2e-4);
        if (HasFailure()) break;
    }
}

TEST(SegmentTriangleTest, NamedCases) {
    const TriangleShape tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    struct Case {
        const char* what;
        SegmentShape seg;
        float distance, r, s, t;
    };
    // With legs of 4 along x and y, s is x / 4 and t is y / 4: the point over (1, 2) gives 0.25
    // and 0.5. The segment passing beside an edge is nearest to the corner at the origin, sqrt(2)
    // away, where z falls from 1 to 0 halfway along, so r is 0.5.
    const Case cases[] = {
        {"pierces the interior", {{1, 1, -1}, {0, 0, 2}}, 0.0f, 0.5f, 0.25f, 0.25f},
        {"parallel over the interior: the start wins the tie",
         {{1, 1, 2}, {1, 0, 0}},
         2.0f,
         0.0f,
         0.25f,
         0.25f},
        {"starts over the interior, points away", {{1, 2, 3}, {0, 0, 5}}, 3.0f, 0.0f, 0.25f, 0.5f},
        {"zero length", {{1, 1, -3}, {0, 0, 0}}, 3.0f, 0.0f, 0.25f, 0.25f},
        {"passes beside an edge", {{-1, -1, 1}, {0, 0, -2}}, std::sqrt(2.0f), 0.5f, 0.0f, 0.0f},
        {"ends above the interior", {{1, 1, 5}, {0, 0, -3}}, 2.0f, 1.0f, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float r, s, t;
        EXPECT_NEAR(SegmentTriangleDistance(c.seg, tri, &r, &s, &t), c.distance, 1e-5f);
        EXPECT_NEAR(r, c.r, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(t, c.t, 1e-5f);
    }
}

TEST(SegmentTriangleTest, SegmentPairsIncludingParallelOnes) {
    struct Case {
        const char* what;
        SegmentShape a, b;
        float distance, p, q;
    };
    // Parallel pairs can have many closest points, and the table fixes which one is returned: in
    // the overlapping pair each p from 0.25 to 0.75 gives distance 1, and 0.25 is expected. For B
    // behind A, A's start at x = 3 faces B's end at x = 1, one unit apart in y: sqrt(4 + 1).
    const Case cases[] = {
        // Same direction, overlapping: B's origin projects onto A (p = -d / a), q = 0.
        {"overlapping", {{0, 0, 0}, {4, 0, 0}}, {{1, 1, 0}, {2, 0, 0}}, 1.0f, 0.25f, 0.0f},
        {"B ahead of A", {{0, 0, 0}, {1, 0, 0}}, {{3, 1, 0}, {1, 0, 0}}, std::sqrt(5.0f), 1.0f, 0.0f},
        {"B behind A", {{3, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}}, std::sqrt(5.0f), 0.0f, 1.0f},
        {"pointing apart", {{0, 0, 0}, {1, 0, 0}}, {{-1, 1, 0}, {-1, 0, 0}}, std::sqrt(2.0f), 0.0f, 0.0f},
        {"crossing", {{-1, 0, 0}, {2, 0, 0}}, {{0, -1, 1}, {0, 2, 0}}, 1.0f, 0.5f, 0.5f},
        {"a point", {{2, 3, 0}, {0, 0, 0}}, {{0, 0, 0}, {4, 0, 0}}, 3.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float p, q;
        EXPECT_NEAR(SegmentSegmentDistance(c.a, c.b, &p, &q), c.distance, 1e-5f);
        EXPECT_NEAR(p, c.p, 1e-5f);
        EXPECT_NEAR(q, c.q, 1e-5f);
    }
}

TEST(SegmentTriangleTest, PointTriangleRegions) {
    const TriangleShape tri{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    struct Case {
        CVector3 point;
        float distance, s, t;
    };
    // One point for each region around the triangle: the interior, three edges and three corners.
    // (2, 2) is nearest to the middle of the slanted edge, (1, 1), hence 0.5 and 0.5; the last two
    // rows reach the corners at (0, 2) and (2, 0).
    const Case cases[] = {
        {{0.5f, 0.5f, 1}, 1, 0.25f, 0.25f},   // interior
        {{-1, -1, 0}, std::sqrt(2.0f), 0, 0}, // beyond the origin corner
        {{-1, 1, 0}, 1, 0, 0.5f},             // beside edge1
        {{1, -1, 0}, 1, 0.5f, 0},             // beside edge0
        {{2, 2, 0}, std::sqrt(2.0f), 0.5f, 0.5f},
        {{-1, 3, 0}, std::sqrt(2.0f), 0, 1},
        {{3, -1, 0}, std::sqrt(2.0f), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        float s, t;
        EXPECT_NEAR(PointTriangleDistance(c.point, tri, &s, &t), c.distance, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(t, c.t, 1e-5f);
    }
}

TEST(SegmentTriangleTest, LineAndRayKernelsKeepTheirParameterRanges) {
    using Kernel = float (*)(const SegmentShape&, const SegmentShape&, float*, float*);
    // The P range belongs to the first shape passed to the kernel and the Q range to the second.
    struct Case {
        const char* name;
        Kernel kernel;
        double lowP, highP, lowQ, highQ;
    };
    const double inf = 1e30;
    const Case kernels[] = {
        {"line-line", LineLineDistance, -inf, inf, -inf, inf},
        {"line-ray", LineRayDistance, -inf, inf, 0, inf},
        {"line-segment", LineSegmentDistance, -inf, inf, 0, 1},
        {"ray-ray", RayRayDistance, 0, inf, 0, inf},
        {"ray-segment", RaySegmentDistance, 0, inf, 0, 1},
    };
    std::mt19937 rng(99);
    for (const Case& k : kernels) {
        SCOPED_TRACE(k.name);
        for (int i = 0; i < 100; ++i) {
            SegmentShape a{Random(rng, 2), Random(rng, 2)}, b{Random(rng, 2), Random(rng, 2)};
            // Half the pairs are made parallel, 25 opposed and 25 in the same direction, where the
            // two directions no longer determine a unique closest pair.
            if (i % 4 == 0) b.direction = CVector3{-a.direction.x, -a.direction.y, -a.direction.z};
            if (i % 4 == 1) b.direction = a.direction;
            float p, q;
            const float distance = k.kernel(a, b, &p, &q);
            EXPECT_GE(p, k.lowP);
            EXPECT_LE(p, k.highP);
            EXPECT_GE(q, k.lowQ);
            EXPECT_LE(q, k.highQ);
            const V pa = Of(a.origin) + Of(a.direction) * p, qb = Of(b.origin) + Of(b.direction) * q;
            EXPECT_NEAR(Length(pa - qb), distance, 1e-4);
            // No pair comes closer: p sampled over its range, q the exact best for each p.
            double best = 1e30;
            const V bo = Of(b.origin), bd = Of(b.direction);
            // Covers p from -20 to 20 in steps of 0.01; samples outside a bounded range collapse
            // onto its ends. Sampling can only overestimate the true minimum, so the test below is
            // one-sided, while the check above shows that the returned pair really attains its
            // distance.
            for (int u = -2000; u <= 2000; ++u) {
                const double pu = std::clamp(u / 100.0, k.lowP, k.highP);
                const V point = Of(a.origin) + Of(a.direction) * pu;
                const double l = Dot(bd, bd);
                // For a fixed p the squared distance is a parabola in q, so clamping its lowest
                // point to the range gives the exact best.
                const double qw = l > 0 ? std::clamp(Dot(point - bo, bd) / l, k.lowQ, k.highQ) : 0.0;
                best = std::min(best, Length(point - (bo + bd * qw)));
            }
            EXPECT_LE(distance, best + 1e-4);
            if (HasFailure()) return;
        }
    }
}

} // namespace
} // namespace Zarngen
