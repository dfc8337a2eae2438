// Segments, spheres and boxes against axis-aligned and oriented boxes: slab and separating-axis
// tests in exact float comparisons, without state.
#pragma once

#include <cstdint>

#include "engine/core/matrix3.h"
#include "engine/core/oriented_box.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/scene/axis_box.h"
#include "engine/scene/face_geometry.h"
#include "engine/scene/point_geometry.h"

namespace Zarngen {

// True when segment A-B may meet the closed box; a segment that touches it is not separated.
bool BoxSegmentTest(const CVector3& a, const CVector3& b, const AxisBox& box);
// True when no separating axis of the segment and the oriented box was found.
bool OrientedBoxSegmentTest(const CVector3& a, const CVector3& b, const OrientedBox& box);

bool PointInOrientedBox(const CVector3& p, const OrientedBox& box);
bool SphereInsideOrientedBox(const CVector3& p, float r, const OrientedBox& box);
bool SphereOverlapsOrientedBox(const CVector3& p, float r, const OrientedBox& box);
// {the box's nearest reach toward C, true} when the sphere reaches it; else {C, false}.
PointResult SphereTouchesOrientedBox(const CVector3& c, float r, const OrientedBox& box);
// Flags 4 edge, 8 face; results {P, 5}, {foot, 9}, {C, 32} inside, or {C, 0}.
FaceHit CollideSphereOrientedBox(const CVector3& c, float r, const OrientedBox& box, uint32_t flags);
// Where the segment enters the box through a face; {A, false} when it starts inside or never enters.
PointResult SegmentEntersOrientedBox(const CVector3& a, const CVector3& b, const OrientedBox& box);
// The part of the segment inside the box; {A, B, false} when there is none.
SegmentResult ClipSegmentOrientedBox(const CVector3& a, const CVector3& b, const OrientedBox& box);
// Sphere moving from S to E against the box. None: {E, E, 0}.
SphereContact CollideMovingSphereOrientedBox(const CVector3& s, const CVector3& e, float r,
                                             const OrientedBox& box);

// Box A at the origin along the axes with half extents a against box B at T whose axes are the
// columns of R; touching boxes overlap.
bool OrientedBoxesOverlap(const float (&a)[3], const float (&b)[3], const CMatrix3& r, const CVector3& t);
// The two boxes, each given in its node's frame, overlap.
bool OrientedBoxesOverlapInFrames(const CTransform& ta, const OrientedBox& boxA, const CTransform& tb,
                                  const OrientedBox& boxB);

// M transposed times N: entry (i, j) is column i of M . column j of N.
CMatrix3& TransposeMultiply(CMatrix3& result, const CMatrix3& m, const CMatrix3& n);
// M transposed times v: component i is column i of M . v.
CVector3& TransposeTransform(CVector3& result, const CMatrix3& m, const CVector3& v);

} // namespace Zarngen
