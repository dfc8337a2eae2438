// Closest points, distances, projections on planes, and crossings of lines with planes, spheres and
// cylinders; the result records every geometry test shares. Stateless; nothing allocates or throws.
#pragma once

#include <span>

#include "engine/core/vector3.h"
#include "engine/scene/binary_writer.h"

namespace Zarngen {

// 2 to the power -23.
inline constexpr float GEOMETRY_EPSILON = 1.1920929e-07f;

// When found is false, point holds the fallback the operation names (for segment tests, the start).
struct PointResult {
    CVector3 point;
    bool found;
};

struct PointPair {
    CVector3 first;
    CVector3 second;
};

struct SegmentResult {
    CVector3 first;
    CVector3 second;
    bool found;
};

struct PenetrationResult {
    float depth;
    bool overlap;
};

// Parameters of a point in a triangle: P - A = u (B - A) + v (C - A).
struct BarycentricPair {
    float u;
    float v;
};

// Planes n . X = d bounding a convex region whose inside is n . X - d >= 0 for every plane; walked in
// order. An empty list contains everything.
using PlaneList = std::span<const DbPlane>;

// The point of segment A-B nearest to P; A when the segment has no length.
CVector3 ClosestPointOnSegment(const CVector3& p, const CVector3& a, const CVector3& b);
float DistanceSqPointSegment(const CVector3& p, const CVector3& a, const CVector3& b);
float DistancePointSegment(const CVector3& p, const CVector3& a, const CVector3& b);
// Segment first, point third; a distance of exactly r is not near.
bool PointNearSegment(const CVector3& a, const CVector3& b, const CVector3& p, float r);
// Touching spheres do not overlap.
bool SpheresOverlap(const CVector3& a, float ra, const CVector3& b, float rb);
bool PointInSphere(const CVector3& p, const CVector3& c, float r);
PenetrationResult SpheresPenetration(const CVector3& a, float ra, const CVector3& b, float rb);

// Foot of P on the plane n . X = d; P itself for a zero normal.
CVector3 ProjectPointOnPlane(const CVector3& p, const CVector3& n, float d);
// Foot of P on the plane through Q with normal n; P itself for a zero normal.
CVector3 ProjectPointOnPlaneThrough(const CVector3& p, const CVector3& n, const CVector3& q);

// Crossing of the whole line through P and Q with the plane through X0; {P, false} when parallel.
PointResult SegmentPlaneCrossing(const CVector3& p, const CVector3& q, const CVector3& n, const CVector3& x0);
// Crossing of segment A-B with the plane through X0 when its ends lie strictly on opposite sides;
// otherwise {A, false}.
PointResult IntersectSegmentPlane(const CVector3& a, const CVector3& b, const CVector3& n,
                                  const CVector3& x0);
// The same two for the plane n . X = c.
PointResult SegmentPlaneConstCrossing(const CVector3& p, const CVector3& q, const CVector3& n, float c);
PointResult IntersectSegmentPlaneConst(const CVector3& a, const CVector3& b, const CVector3& n, float c);

// Foot of P on the line through A and B (A and B must differ).
CVector3 ClosestPointOnLine(const CVector3& p, const CVector3& a, const CVector3& b);
float DistancePointLine(const CVector3& p, const CVector3& a, const CVector3& b);
float DistanceSqPointLine(const CVector3& p, const CVector3& a, const CVector3& b);
bool PointNearLine(const CVector3& a, const CVector3& b, const CVector3& p, float r);

// Solved in the x-z plane, else x-y, else z-y, the first whose determinant is not 0.
BarycentricPair TriangleBarycentric(const CVector3& p, const CVector3& a, const CVector3& b,
                                    const CVector3& c);

// Closest points of two lines; P0 twice for parallel lines.
PointPair ClosestPointsLines(const CVector3& p0, const CVector3& p1, const CVector3& q0, const CVector3& q1);
// Closest points of two segments, first on P0-P1, second on Q0-Q1.
PointPair ClosestPointsSegments(const CVector3& p0, const CVector3& p1, const CVector3& q0,
                                const CVector3& q1);

// Both crossings of the line A, B with the sphere, the one farther along A to B first; a tangent
// line misses ({A, A, false}).
SegmentResult LineSphereCrossings(const CVector3& a, const CVector3& b, const CVector3& c, float r);
// The crossing nearer to A; miss {A, false}.
PointResult LineSphereEntry(const CVector3& a, const CVector3& b, const CVector3& c, float r);
// Crossings of the line A, B with the infinite cylinder of radius r about the line C, D.
SegmentResult LineCylinderCrossings(const CVector3& a, const CVector3& b, const CVector3& c,
                                    const CVector3& d, float r);
// The crossing on the side of the cylinder that A lies on.
PointResult LineCylinderEntry(const CVector3& a, const CVector3& b, const CVector3& c, const CVector3& d,
                              float r);

bool PointInPlaneList(const CVector3& p, PlaneList planes);
// A sphere of radius m about P lies inside every plane.
bool SphereInPlaneList(const CVector3& p, float m, PlaneList planes);
// A sphere of radius m about P is not wholly outside any plane.
bool SphereTouchesPlaneList(const CVector3& p, float m, PlaneList planes);

inline PointResult NoPointResult() {
    return PointResult{CVector3{0.0f, 0.0f, 0.0f}, false};
}

} // namespace Zarngen
