/*
 * Answers distance, projection and crossing questions for points, lines, segments, spheres,
 * cylinders and plane lists. The functions build on one another: segment distances go through
 * ClosestPointOnSegment, line distances through ClosestPointOnLine, and the cylinder tests combine
 * the closest points of two lines with plane crossings. Crossing tests return a flag along with a
 * fallback point, so callers must read the flag first.
 */
#include "engine/scene/point_geometry.h"

#include <cmath>

#include "engine/core/vector3.h"
#include "engine/scene/instance_box.h"

namespace Zarngen {

using namespace geometry;

namespace {

// The plane's reference point on the first axis whose normal component is not 0.
CVector3 PlaneReferencePoint(const CVector3& n, float d) {
    // Both callers return earlier for a zero normal, so by the last line n.z is not 0.
    if (n.x != 0.0f) return CVector3{d / n.x, 0.0f, 0.0f};
    if (n.y != 0.0f) return CVector3{0.0f, d / n.y, 0.0f};
    return CVector3{0.0f, 0.0f, d / n.z};
}

float SignedDistance(const DbPlane& plane, const CVector3& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z - plane.d;
}

} // namespace

CVector3 ClosestPointOnSegment(const CVector3& p, const CVector3& a, const CVector3& b) {
    const CVector3 d = Minus(b, a);
    const float length = std::sqrt(Dot(d, d));
    if (!(length > 0.0f)) return a; // no length, or not a number
    const CVector3 u = Times(d, 1.0f / length);
    const float t = Dot(Minus(p, a), u);
    if (!(t >= 0.0f)) return a;
    if (t > length) return b; // clamped to the far end: the end itself, not a rounded copy
    return Plus(a, Times(u, t));
}

float DistanceSqPointSegment(const CVector3& p, const CVector3& a, const CVector3& b) {
    const CVector3 c = Minus(ClosestPointOnSegment(p, a, b), p);
    return Dot(c, c);
}

float DistancePointSegment(const CVector3& p, const CVector3& a, const CVector3& b) {
    return std::sqrt(DistanceSqPointSegment(p, a, b));
}

bool PointNearSegment(const CVector3& a, const CVector3& b, const CVector3& p, float r) {
    return DistanceSqPointSegment(p, a, b) < r * r;
}

bool SpheresOverlap(const CVector3& a, float ra, const CVector3& b, float rb) {
    const CVector3 d = Minus(b, a);
    return (ra + rb) * (ra + rb) - Dot(d, d) > 0.0f;
}

bool PointInSphere(const CVector3& p, const CVector3& c, float r) {
    const CVector3 d = Minus(c, p);
    return r * r - Dot(d, d) > 0.0f;
}

PenetrationResult SpheresPenetration(const CVector3& a, float ra, const CVector3& b, float rb) {
    // Radii 2 and 3 with centres 4 apart give a depth of 1; 7 apart gives -2, the gap, and false.
    const float depth = ra + rb - Length(Minus(b, a));
    return PenetrationResult{depth, depth > 0.0f};
}

CVector3 ProjectPointOnPlane(const CVector3& p, const CVector3& n, float d) {
    const float s = Dot(n, n);
    if (s == 0.0f) return p;
    const CVector3 q = PlaneReferencePoint(n, d);
    // Dividing by s lets n have another length than 1: n = (0, 0, 2), d = 6 and p.z = 5 give q.z =
    // 3 and a factor of -4 / 4 = -1, which lands on z = 3.
    return Plus(p, Times(n, Dot(Minus(q, p), n) / s));
}

CVector3 ProjectPointOnPlaneThrough(const CVector3& p, const CVector3& n, const CVector3& q) {
    const float s = Dot(n, n);
    if (s == 0.0f) return p;
    return Plus(p, Times(n, Dot(Minus(q, p), n) / s));
}

PointResult SegmentPlaneCrossing(const CVector3& p, const CVector3& q, const CVector3& n,
                                 const CVector3& x0) {
    const CVector3 d = Minus(p, q);
    const float k = Dot(d, n);
    // k is 0 for a line parallel to the plane. Otherwise the crossing belongs to the whole line;
    // IntersectSegmentPlane adds the check that the ends lie on opposite sides.
    if (k == 0.0f || std::isnan(k)) return PointResult{p, false};
    return PointResult{Plus(p, Times(d, Dot(Minus(x0, p), n) / k)), true};
}

PointResult IntersectSegmentPlane(const CVector3& a, const CVector3& b, const CVector3& n,
                                  const CVector3& x0) {
    const float sa = Dot(n, Minus(a, x0));
    const float sb = Dot(n, Minus(b, x0));
    if (sa * sb < 0.0f) return SegmentPlaneCrossing(a, b, n, x0);
    return PointResult{a, false};
}

PointResult SegmentPlaneConstCrossing(const CVector3& p, const CVector3& q, const CVector3& n, float c) {
    const float k = Dot(Minus(p, q), n);
    if (k == 0.0f || std::isnan(k)) return PointResult{p, false};
    return SegmentPlaneCrossing(p, q, n, PlaneReferencePoint(n, c));
}

PointResult IntersectSegmentPlaneConst(const CVector3& a, const CVector3& b, const CVector3& n, float c) {
    const float sa = Dot(n, a) - c;
    const float sb = Dot(n, b) - c;
    if (sa * sb < 0.0f) return SegmentPlaneConstCrossing(a, b, n, c);
    return PointResult{a, false};
}

CVector3 ClosestPointOnLine(const CVector3& p, const CVector3& a, const CVector3& b) {
    const CVector3 d = Minus(a, b);
    // The position is not clamped, and d occurs twice, so its direction cancels out. A and B must
    // differ, since the squared length divides.
    return Plus(a, Times(d, Dot(Minus(p, a), d) / Dot(d, d)));
}

float DistanceSqPointLine(const CVector3& p, const CVector3& a, const CVector3& b) {
    const CVector3 c = Minus(ClosestPointOnLine(p, a, b), p);
    return Dot(c, c);
}

float DistancePointLine(const CVector3& p, const CVector3& a, const CVector3& b) {
    return Length(Minus(ClosestPointOnLine(p, a, b), p));
}

bool PointNearLine(const CVector3& a, const CVector3& b, const CVector3& p, float r) {
    return DistanceSqPointLine(p, a, b) < r * r;
}

BarycentricPair TriangleBarycentric(const CVector3& p, const CVector3& a, const CVector3& b,
                                    const CVector3& c) {
    const CVector3 e1 = Minus(b, a);
    const CVector3 e2 = Minus(c, a);
    const CVector3 w = Minus(p, a);
    // (first, second) coordinates of the chosen plane.
    float e1f = e1.x, e1s = e1.z, e2f = e2.x, e2s = e2.z, wf = w.x, ws = w.z;
    // Solves w = first * e1 + second * e2 by Cramer's rule in two coordinates. A triangle seen
    // edge-on in x, z has det 0 there, as one lying in the plane z = 0 does, so x, y and then z, y
    // are tried.
    float det = e1f * e2s - e1s * e2f;
    if (det == 0.0f) {
        e1s = e1.y;
        e2s = e2.y;
        ws = w.y;
        det = e1f * e2s - e1s * e2f;
        if (det == 0.0f) {
            e1f = e1.z;
            e2f = e2.z;
            wf = w.z;
            det = e1f * e2s - e1s * e2f;
        }
    }
    return BarycentricPair{(e2s * wf - e2f * ws) / det, (e1f * ws - e1s * wf) / det};
}

PointPair ClosestPointsLines(const CVector3& p0, const CVector3& p1, const CVector3& q0, const CVector3& q1) {
    const CVector3 d1 = Minus(p0, p1);
    const CVector3 d2 = Minus(q0, q1);
    const CVector3 n = Cross(d1, d2);
    // Near-parallel lines have no stable common perpendicular; P0 is then returned twice, which
    // does not measure their distance.
    if (!(Dot(n, n) > GEOMETRY_EPSILON)) return PointPair{p0, p0};
    // Cross(d1, n) is the normal of the plane through the first line and the common perpendicular;
    // the second line meets that plane at its closest point. The next line swaps the roles.
    const CVector3 second = SegmentPlaneCrossing(q0, q1, Cross(d1, n), p0).point;
    const CVector3 first = SegmentPlaneCrossing(p0, p1, Cross(d2, n), q0).point;
    return PointPair{first, second};
}

PointPair ClosestPointsSegments(const CVector3& p0, const CVector3& p1, const CVector3& q0,
                                const CVector3& q1) {
    const CVector3 d1 = Minus(p1, p0);
    const CVector3 d2 = Minus(q1, q0);
    const float l1 = Length(d1);
    const float l2 = Length(d2);
    const CVector3 u1 = Times(d1, 1.0f / l1);
    const CVector3 u2 = Times(d2, 1.0f / l2);
    const float c = Dot(u1, u2);
    const CVector3 t = Minus(q0, p0);

    if (std::fabs(c) >= 1.0f) {
        // Parallel: positions of the second segment's ends along the first one's direction.
        const float a = Dot(t, u1);
        const float b = Dot(Minus(q1, p0), u1);
        // The shared stretch is clipped to 0..l1 and its middle is used: l1 = 10, a = 4 and b = 14
        // give 4..10, so m = 7 and the second point lies 3 along u2.
        const float lo = a < b ? a : b;
        const float hi = a < b ? b : a;
        const float from = lo > 0.0f ? lo : 0.0f;
        const float to = hi < l1 ? hi : l1;
        if (from <= to) {
            const float m = (from + to) * 0.5f;
            // c is +1 or -1, so the parameter along u2 is (m - a) c.
            return PointPair{Plus(p0, Times(u1, m)), Plus(q0, Times(u2, (m - a) * c))};
        }
        // With no shared stretch the second segment lies wholly before P0 or wholly past P1, and
        // its nearer end pairs with that point.
        if (hi < 0.0f) return PointPair{p0, a < b ? q1 : q0};
        return PointPair{p1, a < b ? q0 : q1};
    }

    // k is above 0 here because c lies strictly between -1 and 1. s and r are where the common
    // perpendicular meets the two lines, as distances from P0 and Q0.
    const float k = 1.0f - c * c;
    const float s = Dot(Minus(u1, Times(u2, c)), t) / k;
    const float r = -Dot(Minus(u2, Times(u1, c)), t) / k;
    if (s >= 0.0f && s <= l1 && r >= 0.0f && r <= l2)
        return PointPair{Plus(p0, Times(u1, s)), Plus(q0, Times(u2, r))};

    PointPair kept{};
    float keptDistance = 0.0f;
    bool haveKept = false;
    // An overshoot is pulled back to the end it passed, and that end is matched with its nearest
    // point on the other segment. When both overshoot, the pair with the smaller squared distance
    // stays, the first on a tie.
    if (s < 0.0f || s > l1) {
        const CVector3& end = s < 0.0f ? p0 : p1;
        const float along = ClampFloat(Dot(Minus(end, q0), u2), 0.0f, l2);
        kept = PointPair{end, Plus(q0, Times(u2, along))};
        const CVector3 gap = Minus(kept.second, kept.first);
        keptDistance = Dot(gap, gap);
        haveKept = true;
    }
    if (r < 0.0f || r > l2) {
        const CVector3& end = r < 0.0f ? q0 : q1;
        const float along = ClampFloat(Dot(Minus(end, p0), u1), 0.0f, l1);
        const PointPair pair{Plus(p0, Times(u1, along)), end};
        const CVector3 gap = Minus(pair.second, pair.first);
        const float distance = Dot(gap, gap);
        if (!haveKept || distance < keptDistance) kept = pair;
    }
    return kept;
}

SegmentResult LineSphereCrossings(const CVector3& a, const CVector3& b, const CVector3& c, float r) {
    const CVector3 f = ClosestPointOnLine(c, a, b);
    const CVector3 g = Minus(f, c);
    const float q = Dot(g, g);
    if (q >= r * r) return SegmentResult{a, a, false};
    // Half the chord by Pythagoras: r = 5 and a foot 3 from the centre give h = 4. The first point
    // returned is the crossing further along A to B.
    const float h = std::sqrt(r * r - q);
    const CVector3 u = Unit(Minus(b, a));
    return SegmentResult{Plus(f, Times(u, h)), Minus(f, Times(u, h)), true};
}

PointResult LineSphereEntry(const CVector3& a, const CVector3& b, const CVector3& c, float r) {
    const CVector3 f = ClosestPointOnLine(c, a, b);
    const CVector3 g = Minus(f, c);
    const float q = Dot(g, g);
    if (q >= r * r) return PointResult{a, false};
    const float h = std::sqrt(r * r - q);
    const CVector3 u = Unit(Minus(b, a));
    // Stepping back from the foot gives the entry. It can lie outside the segment, which
    // CollideMovingSphereFace checks afterwards.
    return PointResult{Minus(f, Times(u, h)), true};
}

namespace {

// Steps shared by the cylinder crossings: the closest point p1 of the line to the axis, the unit
// normal w of the crossing planes and the half chord h. False when the line stays outside.
bool CylinderPlanes(const CVector3& a, const CVector3& b, const CVector3& c, const CVector3& d, float r,
                    CVector3& p1, CVector3& w, float& h) {
    const PointPair closest = ClosestPointsLines(a, b, c, d);
    const CVector3 gap = Minus(closest.first, closest.second);
    const float q = Dot(gap, gap);
    if (q >= r * r) return false;
    const CVector3 axis = Minus(d, c);
    // w must point across the axis, along the line's path as seen down the axis. The gap gives
    // that by a cross product; when the line nearly meets the axis the gap has no usable
    // direction, so w comes from the line's own direction.
    if (q > GEOMETRY_EPSILON)
        w = Unit(Cross(Minus(closest.second, closest.first), axis));
    else
        w = Unit(Cross(Cross(Minus(a, b), axis), axis));
    h = std::sqrt(r * r - q);
    p1 = closest.first;
    return true;
}

} // namespace

SegmentResult LineCylinderCrossings(const CVector3& a, const CVector3& b, const CVector3& c,
                                    const CVector3& d, float r) {
    CVector3 p1, w;
    float h;
    if (!CylinderPlanes(a, b, c, d, r, p1, w, h)) return SegmentResult{a, a, false};
    // The sign of w does not follow A to B, so first is not necessarily the nearer crossing;
    // LineCylinderEntry picks that one by side.
    const CVector3 first = SegmentPlaneCrossing(a, b, w, Plus(p1, Times(w, h))).point;
    const CVector3 second = SegmentPlaneCrossing(a, b, w, Minus(p1, Times(w, h))).point;
    return SegmentResult{first, second, true};
}

PointResult LineCylinderEntry(const CVector3& a, const CVector3& b, const CVector3& c, const CVector3& d,
                              float r) {
    CVector3 p1, w;
    float h;
    if (!CylinderPlanes(a, b, c, d, r, p1, w, h)) return PointResult{a, false};
    // w is perpendicular to the axis, so measuring from D tells which side A is on; the plane on
    // that side is crossed first.
    const CVector3 planePoint = Dot(Minus(a, d), w) > 0.0f ? Plus(p1, Times(w, h)) : Minus(p1, Times(w, h));
    return PointResult{SegmentPlaneCrossing(a, b, w, planePoint).point, true};
}

bool PointInPlaneList(const CVector3& p, PlaneList planes) {
    // An empty list accepts the point, and a point exactly on a plane counts as inside.
    for (const DbPlane& plane : planes)
        if (SignedDistance(plane, p) < 0.0f) return false;
    return true;
}

bool SphereInPlaneList(const CVector3& p, float m, PlaneList planes) {
    // Needs unit normals, since m is compared with a distance: the whole sphere of radius m must
    // lie on the positive side.
    for (const DbPlane& plane : planes)
        if (SignedDistance(plane, p) < m) return false;
    return true;
}

bool SphereTouchesPlaneList(const CVector3& p, float m, PlaneList planes) {
    // The negative bound lets the sphere stick out: m = 1 accepts a distance of -0.5 and rejects
    // -1.5.
    for (const DbPlane& plane : planes)
        if (SignedDistance(plane, p) < -m) return false;
    return true;
}

} // namespace Zarngen
