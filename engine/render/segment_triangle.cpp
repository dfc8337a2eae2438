// Segment-triangle, segment-segment, point-triangle and line/ray distance kernels.
#include "engine/render/segment_triangle.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace Zarngen {
namespace {

using geometry::Cross;
using geometry::Minus;
using geometry::Plus;
using geometry::Times;

// An infinite bound leaves its side open, so line and ray ranges can be used here as they are.
float Clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

float PointDistance(const CVector3& a, const CVector3& b) {
    return std::sqrt(std::fabs(Minus(a, b).LengthSquared()));
}

float DistanceAt(const SegmentShape& a, const SegmentShape& b, float p, float q) {
    return PointDistance(Plus(a.origin, Times(a.direction, p)), Plus(b.origin, Times(b.direction, q)));
}

// Parameter range of a linear component.
struct Range {
    float low;
    float high;
    bool HasLow() const { return low > -std::numeric_limits<float>::infinity(); }
    bool HasHigh() const { return high < std::numeric_limits<float>::infinity(); }
};
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr Range LINE{-INF, INF};
constexpr Range RAY{0.0f, INF};
constexpr Range SEGMENT{0.0f, 1.0f};

// Quadratic of |A(p) - B(q)|^2 = a p^2 + 2 b p q + c q^2 + 2 d p + 2 e q + f.
struct PairQuadratic {
    // With delta = A.origin - B.origin, a and c are the squared direction lengths and b is minus
    // the dot product of the directions. So b > 0 means that the directions oppose each other,
    // which SegmentSegmentDistance relies on to choose its case.
    float a, b, c, d, e, f;
    // The determinant a c - b^2 and the free minimiser, from n = DA x DB (|n|^2 equals the
    // determinant), which keeps them accurate for nearly parallel directions.
    float det;
    float freeP, freeQ;

    PairQuadratic(const SegmentShape& A, const SegmentShape& B) {
        const CVector3 delta = Minus(A.origin, B.origin);
        const CVector3 n = Cross(A.direction, B.direction);
        det = DotProduct(n, n);
        const CVector3 back = Minus(B.origin, A.origin);
        // Without a determinant there is no single minimiser, so both become 0; MinimisePair reads
        // them only once det reaches PARALLEL_TOLERANCE.
        freeP = det > 0.0f ? DotProduct(Cross(back, B.direction), n) / det : 0.0f;
        freeQ = det > 0.0f ? DotProduct(Cross(back, A.direction), n) / det : 0.0f;
        a = DotProduct(A.direction, A.direction);
        b = -DotProduct(A.direction, B.direction);
        c = DotProduct(B.direction, B.direction);
        d = DotProduct(A.direction, delta);
        e = -DotProduct(B.direction, delta);
        f = DotProduct(delta, delta);
    }
    float Value(float p, float q) const {
        return p * (a * p + b * q + 2.0f * d) + q * (b * p + c * q + 2.0f * e) + f;
    }
    // Best q for a fixed p, inside the range; a zero direction keeps the range's value nearest 0.
    float BestQ(float p, const Range& range) const {
        if (c <= 0.0f) return Clamp(0.0f, range.low, range.high);
        // Root of the derivative in q, 2 (b p + c q + e). The quadratic is convex in q, so
        // clamping the root gives the best value inside the range.
        return Clamp(-(b * p + e) / c, range.low, range.high);
    }
    float BestP(float q, const Range& range) const {
        if (a <= 0.0f) return Clamp(0.0f, range.low, range.high);
        return Clamp(-(b * q + d) / a, range.low, range.high);
    }
};

// Minimum of the quadratic over the product of the two ranges: the free minimiser when it is inside
// and the components are not parallel, else the best point of the region's boundary (for parallel
// components the set of minimisers reaches a boundary, so some boundary point is among them).
void MinimisePair(const PairQuadratic& k, const Range& rp, const Range& rq, float& p, float& q) {
    if (k.det >= PARALLEL_TOLERANCE) {
        const float up = k.freeP;
        const float uq = k.freeQ;
        if (up >= rp.low && up <= rp.high && uq >= rq.low && uq <= rq.high) {
            p = up;
            q = uq;
            return;
        }
    }
    bool found = false;
    float best = 0.0f;
    auto consider = [&](float cp, float cq) {
        const float value = k.Value(cp, cq);
        if (!found || value < best) {
            found = true;
            best = value;
            p = cp;
            q = cq;
        }
    };
    // Each finite end is fixed in turn and the other parameter solved for. Take parallel rays
    // along +x from x = 0 and x = 3, one unit apart: p = 0 gives q = 0 and a squared distance of
    // 10, then q = 0 gives p = 3 and a squared distance of 1, which wins.
    if (rp.HasLow()) consider(rp.low, k.BestQ(rp.low, rq));
    if (rp.HasHigh()) consider(rp.high, k.BestQ(rp.high, rq));
    if (rq.HasLow()) consider(k.BestP(rq.low, rp), rq.low);
    if (rq.HasHigh()) consider(k.BestP(rq.high, rp), rq.high);
    if (!found) {
        // Two parallel lines: any point of the first and its nearest point of the second.
        p = 0.0f;
        q = k.BestQ(0.0f, rq);
    }
}

// Shared body of the line and ray routines; p and q may be null. The distance is measured between
// the two points found, not taken as the root of the quadratic's value, whose terms can be far
// larger than their sum and cost it digits.
float PairDistance(const SegmentShape& a, const SegmentShape& b, const Range& rp, const Range& rq, float* p,
                   float* q) {
    const PairQuadratic k(a, b);
    float bp = 0.0f, bq = 0.0f;
    MinimisePair(k, rp, rq, bp, bq);
    if (p) *p = bp;
    if (q) *q = bq;
    return DistanceAt(a, b, bp, bq);
}

// Closest point of a segment to a point (parameter in 0..1; a zero-length segment gives 0).
float PointSegmentParameter(const CVector3& point, const CVector3& origin, const CVector3& direction) {
    // Projects the point onto the line and clamps: origin 0, direction (4, 0, 0) and a point at x
    // = 3 give 12 / 16 = 0.75. The negated test also sends a NaN length to 0.
    const float length2 = DotProduct(direction, direction);
    if (!(length2 > 0.0f)) return 0.0f;
    return Clamp(DotProduct(Minus(point, origin), direction) / length2, 0.0f, 1.0f);
}

CVector3 TrianglePoint(const TriangleShape& tri, float s, float t) {
    return Plus(tri.origin, Plus(Times(tri.edge0, s), Times(tri.edge1, t)));
}

// A triangle without area: its closest point lies on one of its three edges.
float PointDegenerateTriangle(const CVector3& point, const TriangleShape& tri, float& s, float& t) {
    const CVector3 far0 = Plus(tri.origin, tri.edge0);
    // The third edge runs from the end of edge0 to the end of edge1, so its parameter u2 maps to s
    // = 1 - u2, t = u2: 0.25 gives s = 0.75, t = 0.25. Without area there is no inside to sort the
    // point into, so all three edges are measured.
    const CVector3 edge2 = Minus(tri.edge1, tri.edge0);
    const float u0 = PointSegmentParameter(point, tri.origin, tri.edge0);
    const float u1 = PointSegmentParameter(point, tri.origin, tri.edge1);
    const float u2 = PointSegmentParameter(point, far0, edge2);
    const float d0 = PointDistance(point, TrianglePoint(tri, u0, 0.0f));
    const float d1 = PointDistance(point, TrianglePoint(tri, 0.0f, u1));
    const float d2 = PointDistance(point, TrianglePoint(tri, 1.0f - u2, u2));
    s = u0;
    t = 0.0f;
    float best = d0;
    if (d1 < best) {
        best = d1;
        s = 0.0f;
        t = u1;
    }
    if (d2 < best) {
        best = d2;
        s = 1.0f - u2;
        t = u2;
    }
    return best;
}

} // namespace

float SegmentSegmentDistance(const SegmentShape& A, const SegmentShape& B, float* pOut, float* qOut) {
    const PairQuadratic k(A, B);
    const float det = k.det;
    float p = 0.0f, q = 0.0f;
    // Tested first because the parallel cases below divide by a. A zero-length B needs no test of
    // its own: b is then 0, the last branch is taken, and d < -b fails for a positive d, so b
    // never becomes a divisor.
    if (!(k.a > 0.0f)) {
        // A single point: its nearest point of B.
        q = PointSegmentParameter(A.origin, B.origin, B.direction);
    } else if (det >= PARALLEL_TOLERANCE) {
        MinimisePair(k, SEGMENT, SEGMENT, p, q);
    } else if (k.b > 0.0f) {
        // Directions pointing apart.
        if (k.d >= 0.0f) {
            p = 0.0f;
            q = 0.0f;
        } else if (k.a < -k.d) {
            p = 1.0f;
            // B starts beyond A's end and runs back towards it. With A from x = 0 to 2 and B from
            // x = 3 to 1, a = 4, b = 4 and d = -6: p = 1, and -(a + d) / b = 2 / 4 puts B's point
            // at x = 2, on A's end.
            q = k.b <= -(k.a + k.d) ? 1.0f : -(k.a + k.d) / k.b;
        } else {
            p = -k.d / k.a;
            q = 0.0f;
        }
    } else {
        // B does not run against A, so B's start is its nearest point unless it lies behind A's
        // start (d > 0). Then p = 0 and q is where B comes level with A's start, at most 1.
        if (k.a <= -k.d) {
            p = 1.0f;
            q = 0.0f;
        } else if (k.d > 0.0f) {
            p = 0.0f;
            q = k.d < -k.b ? -k.d / k.b : 1.0f;
        } else {
            p = -k.d / k.a;
            q = 0.0f;
        }
    }
    if (pOut) *pOut = p;
    if (qOut) *qOut = q;
    return DistanceAt(A, B, p, q);
}

// Minimises the squared distance over s and t. The unclamped solution, still multiplied by det,
// falls into one of seven regions by the signs of s, t and det - s - t; outside the triangle the
// answer is solved again on an edge facing the point.
float PointTriangleDistance(const CVector3& point, const TriangleShape& tri, float* sOut, float* tOut) {
    const CVector3 diff = Minus(tri.origin, point);
    const float a = DotProduct(tri.edge0, tri.edge0);
    const float b = DotProduct(tri.edge0, tri.edge1);
    const float c = DotProduct(tri.edge1, tri.edge1);
    const float d = DotProduct(tri.edge0, diff);
    const float e = DotProduct(tri.edge1, diff);
    const float det = a * c - b * b;
    float s = b * e - c * d;
    float t = b * d - a * e;

    // det / (a c) is the squared sine of the angle between the edges, so the test does not depend
    // on the triangle's size; 8 * FLT_EPSILON stands for an angle of about 0.056 degrees. The
    // fallback overwrites s and t, which are still unscaled here.
    if (!(det > 8.0f * FLT_EPSILON * a * c) || !(a > 0.0f) || !(c > 0.0f)) {
        const float distance = PointDegenerateTriangle(point, tri, s, t);
        if (sOut) *sOut = s;
        if (tOut) *tOut = t;
        return distance;
    }

    if (s + t <= det) {
        if (s < 0.0f) {
            if (t < 0.0f) {
                // Below both edges: the nearer of edge0 and edge1 from the corner.
                if (d < 0.0f) {
                    t = 0.0f;
                    s = -d >= a ? 1.0f : -d / a;
                } else {
                    s = 0.0f;
                    t = e >= 0.0f ? 0.0f : (-e >= c ? 1.0f : -e / c);
                }
            } else {
                s = 0.0f;
                t = e >= 0.0f ? 0.0f : (-e >= c ? 1.0f : -e / c);
            }
        } else if (t < 0.0f) {
            t = 0.0f;
            s = d >= 0.0f ? 0.0f : (-d >= a ? 1.0f : -d / a);
        } else {
            const float inverse = 1.0f / det;
            s *= inverse;
            t *= inverse;
        }
    } else {
        const float denominator = a - 2.0f * b + c; // |edge1 - edge0|^2 > 0
        if (s < 0.0f) {
            // Beyond edge2 and outside edge1, so either edge may hold the answer. tmp1 > tmp0
            // means that the distance falls when leaving edge1's end along edge2, so edge2 is
            // solved; otherwise edge1 is. With edges (1, 0, 0) and (0, 1, 0) from the origin and
            // the point (-1, 3, 0), tmp0 = 1 and tmp1 = -2, giving s = 0, t = 1.
            const float tmp0 = b + d;
            const float tmp1 = c + e;
            if (tmp1 > tmp0) {
                const float numerator = tmp1 - tmp0;
                s = numerator >= denominator ? 1.0f : numerator / denominator;
                t = 1.0f - s;
            } else {
                s = 0.0f;
                t = tmp1 <= 0.0f ? 1.0f : (e >= 0.0f ? 0.0f : -e / c);
            }
        } else if (t < 0.0f) {
            const float tmp0 = b + e;
            const float tmp1 = a + d;
            if (tmp1 > tmp0) {
                const float numerator = tmp1 - tmp0;
                t = numerator >= denominator ? 1.0f : numerator / denominator;
                s = 1.0f - t;
            } else {
                t = 0.0f;
                s = tmp1 <= 0.0f ? 1.0f : (d >= 0.0f ? 0.0f : -d / a);
            }
        } else {
            // Solves along edge2. For edges (1, 0, 0) and (0, 1, 0) from the origin and the point
            // (2, 2, 0), d = e = -2, so the numerator is 1, the denominator 2, and s = t = 0.5.
            const float numerator = c + e - b - d;
            if (numerator <= 0.0f) {
                s = 0.0f;
            } else {
                s = numerator >= denominator ? 1.0f : numerator / denominator;
            }
            t = 1.0f - s;
        }
    }
    if (sOut) *sOut = s;
    if (tOut) *tOut = t;
    return PointDistance(point, TrianglePoint(tri, s, t));
}

float SegmentTriangleDistance(const SegmentShape& segment, const TriangleShape& tri, float* rOut, float* sOut,
                              float* tOut) {
    const CVector3& D = segment.direction;
    const CVector3& E0 = tri.edge0;
    const CVector3& E1 = tri.edge1;
    const CVector3 delta = Minus(tri.origin, segment.origin);

    // The quadratic's determinant equals (D . n)^2 with n = E0 x E1, and its free minimiser is where the
    // segment's line meets the triangle's plane; both are taken from triple products, which stay accurate
    // when the segment is nearly parallel to the plane.
    const CVector3 n = Cross(E0, E1);
    const float dn = DotProduct(D, n);
    const float det = dn * dn;
    float bestR = 0.0f, bestS = 0.0f, bestT = 0.0f, best = 0.0f;
    bool found = false;
    auto keep = [&](float distance, float r, float s, float t) {
        if (!found || distance < best) {
            found = true;
            best = distance;
            bestR = r;
            bestS = s;
            bestT = t;
        }
    };
    auto edge0 = [&] {
        float r, s;
        const float distance = SegmentSegmentDistance(segment, SegmentShape{tri.origin, E0}, &r, &s);
        keep(distance, r, s, 0.0f);
    };
    auto edge1 = [&] {
        float r, t;
        const float distance = SegmentSegmentDistance(segment, SegmentShape{tri.origin, E1}, &r, &t);
        keep(distance, r, 0.0f, t);
    };
    auto edge2 = [&] {
        float r, u;
        const float distance =
            SegmentSegmentDistance(segment, SegmentShape{Plus(tri.origin, E0), Minus(E1, E0)}, &r, &u);
        keep(distance, r, 1.0f - u, u);
    };
    auto start = [&] {
        float s, t;
        const float distance = PointTriangleDistance(segment.origin, tri, &s, &t);
        keep(distance, 0.0f, s, t);
    };
    auto end = [&] {
        float s, t;
        const float distance = PointTriangleDistance(Plus(segment.origin, D), tri, &s, &t);
        keep(distance, 1.0f, s, t);
    };

    // Also taken for a triangle without area or a segment without length, where dn is 0 and could
    // not divide below. Along a parallel segment the gap to the plane is constant, so some closest
    // pair has a segment end or a triangle edge in it, and all five are measured.
    if (std::fabs(det) < PARALLEL_TOLERANCE) {
        edge0();
        edge1();
        edge2();
        start();
        end();
    } else {
        const float r = DotProduct(n, delta) / dn;
        const CVector3 meet = Minus(Plus(segment.origin, Times(D, r)), tri.origin);
        const float nn = DotProduct(n, n);
        const float s = DotProduct(Cross(meet, E1), n) / nn;
        const float t = DotProduct(Cross(E0, meet), n) / nn;
        // 0: before the start, 1: on the segment, 2: past the end.
        const int rZone = r < 0.0f ? 0 : (r <= 1.0f ? 1 : 2);
        auto cap = [&] {
            if (rZone == 0)
                start();
            else if (rZone == 2)
                end();
        };
        // The squared distance is convex in r, s and t, so when the crossing lies outside the
        // allowed region, the closest pair is on a bound that the crossing breaks. For r = 1.5, s
        // = -0.2, t = 0.5 those are r <= 1 and s >= 0, so only edge1 and the segment's end are
        // measured.
        if (s + t <= 1.0f) {
            if (s < 0.0f) {
                if (t < 0.0f) {
                    edge1();
                    edge0();
                } else {
                    edge1();
                }
                cap();
            } else if (t < 0.0f) {
                edge0();
                cap();
            } else if (rZone == 1) {
                keep(PointDistance(Plus(segment.origin, Times(D, r)), TrianglePoint(tri, s, t)), r, s, t);
            } else {
                cap();
            }
        } else {
            if (s < 0.0f) {
                edge1();
                edge2();
            } else if (t < 0.0f) {
                edge0();
                edge2();
            } else {
                edge2();
            }
            cap();
        }
    }
    if (rOut) *rOut = bestR;
    if (sOut) *sOut = bestS;
    if (tOut) *tOut = bestT;
    return best;
}

// These five routines differ only in the ranges they hand on. The first range belongs to a and p,
// so the mixed routines need the line, or the ray before a segment, as their first argument.
float LineLineDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q) {
    return PairDistance(a, b, LINE, LINE, p, q);
}
float LineRayDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q) {
    return PairDistance(a, b, LINE, RAY, p, q);
}
float LineSegmentDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q) {
    return PairDistance(a, b, LINE, SEGMENT, p, q);
}
float RayRayDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q) {
    return PairDistance(a, b, RAY, RAY, p, q);
}
float RaySegmentDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q) {
    return PairDistance(a, b, RAY, SEGMENT, p, q);
}

} // namespace Zarngen
