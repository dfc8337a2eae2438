// Closest distance between linear components and triangles in 3D, with the parameters of the closest
// pair. Every routine returns the distance itself, never its square; no routine allocates.
#pragma once

#include "engine/core/vector3.h"

namespace Zarngen {

// Points origin + r direction; 0 <= r <= 1 for a segment (the same record describes lines and rays).
struct SegmentShape {
    CVector3 origin;
    CVector3 direction;
};

// Points origin + s edge0 + t edge1 with s >= 0, t >= 0, s + t <= 1.
struct TriangleShape {
    CVector3 origin;
    CVector3 edge0;
    CVector3 edge1;
};

// Below this the determinant of a quadratic counts as zero: the components are parallel.
constexpr float PARALLEL_TOLERANCE = 0.00001f;

// Segment parameter r, triangle parameters s and t. Degenerate segments and triangles still answer
// parameters in range.
float SegmentTriangleDistance(const SegmentShape& segment, const TriangleShape& triangle, float* r, float* s,
                              float* t);
// A(p) and B(q), p and q in 0..1.
float SegmentSegmentDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q);
// s along edge0, t along edge1. A triangle of (nearly) zero area answers its closest edge point.
float PointTriangleDistance(const CVector3& point, const TriangleShape& triangle, float* s, float* t);

// The other linear components; the parameter of a line is any value, of a ray >= 0, of a segment 0..1.
float LineLineDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q);
float LineRayDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q);
float LineSegmentDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q);
float RayRayDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q);
float RaySegmentDistance(const SegmentShape& a, const SegmentShape& b, float* p, float* q);

} // namespace Zarngen
