/*
 * Tests segments, lines and spheres against one triangle. The mesh tests pick a face by index,
 * reject against its plane and then use its edge planes to tell the interior from the outside,
 * calling the point geometry functions for edge and corner contacts. The plain triangle tests need
 * no stored planes: four thin wrappers share TriangleStages and differ in whether the hit must lie
 * between the end points and whether a point is returned.
 */
#include "engine/scene/face_geometry.h"

#include <cmath>

#include "engine/core/vector3.h"
#include "engine/scene/point_geometry.h"

namespace Zarngen {

using namespace geometry;

namespace {

float PlaneDistance(const DbPlane& plane, const CVector3& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z - plane.d;
}

CVector3 PlaneNormal(const DbPlane& plane) {
    return CVector3{plane.x, plane.y, plane.z};
}

const CVector3& Corner(const MeshFaces& mesh, uint32_t face, uint32_t corner) {
    return mesh.positions[mesh.faceIndices[3 * face + corner]];
}

// Steps of the triangle tests; stage 5 stops before the segment range test, stage 6 includes it.
// Fills the hit parameter t and the side on success.
bool TriangleStages(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                    const CVector3& v2, uint32_t sideFlags, bool segment, float& t, uint32_t& side) {
    const CVector3 e1 = Minus(v1, v0);
    const CVector3 e2 = Minus(v2, v0);
    const CVector3 d = Minus(e, o);
    const CVector3 p = Cross(d, e2);
    const float det = Dot(p, e1);
    // det is positive when O to E runs against the normal e1 x e2, that is, when the line arrives
    // from the front.
    side = det > 0.0f ? (sideFlags & HIT_FRONT) : (sideFlags & HIT_BACK);
    if (side == 0) return false;
    // Near 0 the line runs along the triangle's plane and 1 / det would blow up. The negated
    // comparisons here and below also turn a NaN into a miss.
    if (!(std::fabs(det) > GEOMETRY_EPSILON)) return false;
    const float inv = 1.0f / det;
    const CVector3 tv = Minus(o, v0);
    const float u = Dot(tv, p) * inv;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const CVector3 q = Cross(tv, e1);
    const float v = Dot(q, d) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f)) return false;
    t = Dot(e2, q) * inv;
    if (segment && !(t >= 0.0f && t <= 1.0f)) return false;
    return true;
}

} // namespace

FaceHit IntersectFaceSegment(const CVector3& a, const CVector3& b, const MeshFaces& mesh, uint32_t face,
                             uint32_t sideFlags) {
    const FaceHit miss{a, 0};
    face &= 0xFFFFu;
    if (face >= mesh.faceCount) return miss;
    const DbPlane& plane = mesh.facePlanes[face];
    const float sa = PlaneDistance(plane, a);
    const uint32_t side = sa > 0.0f ? (sideFlags & HIT_FRONT) : (sideFlags & HIT_BACK);
    if (side == 0) return miss;
    const float sb = PlaneDistance(plane, b);
    if (!(sa * sb < 0.0f)) return miss;
    // The ends lie strictly on opposite sides here, so sb - sa is not 0. With sa = 3 and sb = -1
    // the factor is -1 / -4 = 0.25, a quarter of the way back from B to A.
    const CVector3 p = Minus(b, Times(Minus(b, a), sb / (sb - sa)));
    const DbPlane* edges = mesh.edgePlanes + 3 * face;
    for (int i = 0; i < 3; ++i)
        if (PlaneDistance(edges[i], p) < -GEOMETRY_EPSILON) return miss;
    return FaceHit{p, side | HIT_FACE};
}

FaceHit CollideSphereFace(const CVector3& c, float r, const MeshFaces& mesh, uint32_t face, uint32_t flags,
                          float margin) {
    const FaceHit miss{c, 0};
    face &= 0xFFFFu;
    if (face >= mesh.faceCount) return miss;
    const DbPlane& plane = mesh.facePlanes[face];
    const float s = PlaneDistance(plane, c);
    // The permitted sides set an open range for s: with r = 2, front alone gives 0..2 and both
    // sides give -2..2. A centre exactly on the plane passes only with both, and counts as front.
    const float lo = (flags & HIT_BACK) ? -r : 0.0f;
    const float hi = (flags & HIT_FRONT) ? r : 0.0f;
    if (!(lo < s && s < hi)) return miss;
    const uint32_t side = s < 0.0f ? HIT_BACK : HIT_FRONT;
    const DbPlane* edges = mesh.edgePlanes + 3 * face;
    for (uint32_t i = 0; i < 3; ++i) {
        const float e = PlaneDistance(edges[i], c);
        if (!(e < margin)) continue;
        // This edge decides.
        if (!(flags & HIT_EDGE)) return miss;
        // Cheap rejection by the distance to the edge's line, before the closest point on the edge
        // itself is worked out.
        if (!(e * e + s * s < r * r)) return miss;
        const CVector3 p = ClosestPointOnSegment(c, Corner(mesh, face, i), Corner(mesh, face, (i + 1) % 3));
        const CVector3 gap = Minus(p, c);
        if (Dot(gap, gap) < r * r) return FaceHit{p, side | HIT_EDGE};
        return miss;
    }
    if (flags & HIT_FACE)
        return FaceHit{ProjectPointOnPlane(c, PlaneNormal(plane), plane.d), side | HIT_FACE};
    return miss;
}

SphereContact CollideMovingSphereFace(const CVector3& s, const CVector3& e, float r, const MeshFaces& mesh,
                                      uint32_t face) {
    const SphereContact none{s, s, CONTACT_NONE};
    face &= 0xFFFFu;
    if (face >= mesh.faceCount) return none;
    const DbPlane& plane = mesh.facePlanes[face];
    const CVector3 n = PlaneNormal(plane);
    const float a = Dot(n, s);
    const float b = Dot(n, e);
    // The centre must start in front, end nearer than r or beyond the plane, and move against the
    // normal; the last condition also keeps b - a from being 0.
    if (!(a - plane.d > 0.0f) || !(b - plane.d < r) || !(b - a < 0.0f)) return none;
    // t puts the centre at height r over the plane: d = 0, r = 1, a = 5 and b = 0 give -4 / -5 =
    // 0.8. A start already closer than r gives a negative t, which the face case at the end
    // rejects.
    const float t = (plane.d + r - a) / (b - a);
    const CVector3 path = Minus(e, s);
    const CVector3 k = Plus(s, Times(path, t));
    const float pathSq = Dot(path, path);
    // A contact point counts only strictly inside the sphere whose diameter is S-E.
    auto withinPath = [&](const CVector3& x) {
        // For a point on the line of travel this means strictly between S and E, because t * t +
        // (1 - t) * (1 - t) is below 1 just when 0 < t < 1.
        const CVector3 fromS = Minus(s, x);
        const CVector3 fromE = Minus(e, x);
        return pathSq > Dot(fromS, fromS) + Dot(fromE, fromE);
    };
    const DbPlane* edges = mesh.edgePlanes + 3 * face;
    for (uint32_t i = 0; i < 3; ++i) {
        if (!(PlaneDistance(edges[i], k) < -0.01f)) continue;
        const CVector3& v = Corner(mesh, face, i);
        const CVector3& w = Corner(mesh, face, (i + 1) % 3);
        const PointResult x = LineCylinderEntry(s, e, v, w, r);
        if (!x.found) return none;
        const CVector3 f = ClosestPointOnLine(x.point, v, w);
        const CVector3 edge = Minus(w, v);
        // Distance of the contact from V along the edge. Below 0 or beyond the edge's length the
        // sphere can meet a corner instead, so the path is tested against a sphere of radius r
        // around that corner.
        const float along = Dot(Minus(f, v), Unit(edge));
        if (along < 0.0f || Dot(edge, edge) < along * along) {
            const CVector3& vertex = along < 0.0f ? v : w;
            const PointResult y = LineSphereEntry(s, e, vertex, r);
            if (y.found && withinPath(y.point)) return SphereContact{y.point, vertex, CONTACT_VERTEX};
            return none;
        }
        if (withinPath(x.point)) return SphereContact{x.point, f, CONTACT_EDGE};
        return none;
    }
    if (t >= 0.0f && t <= 1.0f)
        return SphereContact{k, Minus(k, Times(n, Dot(n, k) - plane.d)), CONTACT_FACE};
    return none;
}

FaceHit IntersectSegmentTriangle(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                                 const CVector3& v2, uint32_t sideFlags) {
    float t;
    uint32_t side;
    if (!TriangleStages(o, e, v0, v1, v2, sideFlags, true, t, side)) return FaceHit{o, 0};
    return FaceHit{Plus(o, Times(Minus(e, o), t)), side | HIT_FACE};
}

FaceHit IntersectLineTriangle(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                              const CVector3& v2, uint32_t sideFlags) {
    float t;
    uint32_t side;
    // Without the segment test t may be negative or above 1, so the hit can lie behind O or past
    // E.
    if (!TriangleStages(o, e, v0, v1, v2, sideFlags, false, t, side)) return FaceHit{o, 0};
    return FaceHit{Plus(o, Times(Minus(e, o), t)), side | HIT_FACE};
}

bool LineCrossesTriangle(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                         const CVector3& v2, uint32_t sideFlags) {
    float t;
    uint32_t side;
    return TriangleStages(o, e, v0, v1, v2, sideFlags, false, t, side);
}

bool SegmentCrossesTriangle(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                            const CVector3& v2, uint32_t sideFlags) {
    float t;
    uint32_t side;
    return TriangleStages(o, e, v0, v1, v2, sideFlags, true, t, side);
}

} // namespace Zarngen
