#include "engine/scene/box_geometry.h"

#include <cmath>

#include "engine/core/math_helpers.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
#include "engine/scene/instance_box.h"

namespace Zarngen {

using namespace geometry;

namespace {

// Outcode bits of one coordinate against [lo, hi]: low bit below, high bit above (strict).
uint32_t AxisCode(float v, float lo, float hi, uint32_t below, uint32_t above) {
    return (v < lo ? below : 0u) | (v > hi ? above : 0u);
}

float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}

// Offset of X from the box centre along axis i.
float AxisOffset(const CVector3& x, const OrientedBox& box, int i) {
    return Dot(Minus(x, box.centre), box.axis[i]);
}

// The entry of segment A-B into a box of the given centre, axes and half extents, axis by axis:
// outer face, early end when A stays beyond it, opposite face. Fills the entry point, the axis and
// the sign of the face entered.
bool EnterBox(const CVector3& a, const CVector3& b, const OrientedBox& box, const float (&half)[3],
              CVector3& x, int& axis, float& sign) {
    const CVector3 ab = Minus(b, a);
    for (int i = 0; i < 3; ++i) {
        for (int side = 0; side < 2; ++side) {
            const float g = side == 0 ? 1.0f : -1.0f;
            const CVector3 n = Times(box.axis[i], g);
            const CVector3 f = Plus(box.centre, Times(box.axis[i], g * half[i]));
            const float da = Dot(Minus(a, f), n);
            const float db = Dot(Minus(b, f), n);
            if (da > 0.0f && db < 0.0f) {
                const CVector3 p = Plus(b, Times(ab, Dot(Minus(f, b), n) / Dot(ab, n)));
                bool inside = true;
                for (int j = 0; j < 3; ++j)
                    if (j != i && !(std::fabs(AxisOffset(p, box, j)) <= half[j])) inside = false;
                if (inside) {
                    x = p;
                    axis = i;
                    sign = g;
                    return true;
                }
                break; // on with the next axis
            }
            if (side == 0 && da >= 0.0f) return false; // the segment stays beyond this face
        }
    }
    return false;
}

} // namespace

bool BoxSegmentTest(const CVector3& a, const CVector3& b, const AxisBox& box) {
    uint32_t ca = AxisCode(a.x, box.min.x, box.max.x, 1, 2);
    uint32_t cb = AxisCode(b.x, box.min.x, box.max.x, 1, 2);
    if (ca & cb) return false;
    ca |= AxisCode(a.y, box.min.y, box.max.y, 4, 8);
    cb |= AxisCode(b.y, box.min.y, box.max.y, 4, 8);
    if (ca & cb) return false;
    ca |= AxisCode(a.z, box.min.z, box.max.z, 16, 32);
    cb |= AxisCode(b.z, box.min.z, box.max.z, 16, 32);
    if (ca & cb) return false;
    if ((ca | cb) == 0) return true;

    const CVector3 d = Minus(b, a);
    const CVector3 t = Minus(Plus(a, b), Plus(box.min, box.max));
    const CVector3 s = Minus(box.max, box.min);
    if (std::fabs(t.z * d.y - t.y * d.z) > std::fabs(s.y * d.z) + std::fabs(s.z * d.y)) return false;
    if (std::fabs(d.z * t.x - t.z * d.x) > std::fabs(s.z * d.x) + std::fabs(s.x * d.z)) return false;
    if (std::fabs(t.y * d.x - d.y * t.x) > std::fabs(s.y * d.x) + std::fabs(s.x * d.y)) return false;
    if (std::fabs(Dot(t, d)) > std::fabs(s.x * d.x) + std::fabs(s.y * d.y) + std::fabs(s.z * d.z) + Dot(d, d))
        return false;
    return true;
}

bool OrientedBoxSegmentTest(const CVector3& a, const CVector3& b, const OrientedBox& box) {
    const CVector3 d = Minus(b, a);
    const CVector3 t = Minus(Plus(a, b), Times(box.centre, 2.0f));
    CVector3 e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = Times(box.axis[i], 2.0f * box.halfExtent[i]);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Dot(t, e[i])) > Dot(e[i], e[i]) + std::fabs(Dot(d, e[i]))) return false;
    if (std::fabs(Dot(t, d)) >
        std::fabs(Dot(e[0], d)) + std::fabs(Dot(e[1], d)) + std::fabs(Dot(e[2], d)) + Dot(d, d))
        return false;
    for (int i = 0; i < 3; ++i) {
        CVector3 n;
        CrossProduct(n, e[i], d);
        if (std::fabs(Dot(t, n)) > std::fabs(Dot(e[0], n)) + std::fabs(Dot(e[1], n)) +
                                       std::fabs(Dot(e[2], n)) + std::fabs(Dot(d, n)))
            return false;
    }
    return true;
}

bool PointInOrientedBox(const CVector3& p, const OrientedBox& box) {
    if (!PointInSphere(p, box.centre, box.radius)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(AxisOffset(p, box, i)) <= box.halfExtent[i])) return false;
    return true;
}

bool SphereInsideOrientedBox(const CVector3& p, float r, const OrientedBox& box) {
    if (!PointInSphere(p, box.centre, box.radius)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(box.halfExtent[i] >= std::fabs(AxisOffset(p, box, i)) + r)) return false;
    return true;
}

bool SphereOverlapsOrientedBox(const CVector3& p, float r, const OrientedBox& box) {
    if (!PointInSphere(p, box.centre, box.radius + r)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(box.halfExtent[i] + r >= std::fabs(AxisOffset(p, box, i)))) return false;
    return true;
}

PointResult SphereTouchesOrientedBox(const CVector3& c, float r, const OrientedBox& box) {
    const CVector3 u = Unit(Minus(box.centre, c));
    float reach = 0.0f;
    for (int i = 0; i < 3; ++i)
        reach += std::fabs(Dot(u, Times(box.axis[i], box.halfExtent[i])));
    const CVector3 gap = Minus(c, box.centre);
    if ((reach + r) * (reach + r) - Dot(gap, gap) > 0.0f)
        return PointResult{Minus(box.centre, Times(u, reach)), true};
    return PointResult{c, false};
}

FaceHit CollideSphereOrientedBox(const CVector3& c, float r, const OrientedBox& box, uint32_t flags) {
    const FaceHit none{c, 0};
    if (!SpheresOverlap(c, r, box.centre, box.radius)) return none;
    const CVector3 v = Minus(c, box.centre);
    for (int i = 0; i < 3; ++i) {
        const float mi = Dot(v, box.axis[i]);
        if (std::fabs(mi) - r > box.halfExtent[i]) return none;
        if (!(std::fabs(mi) > box.halfExtent[i])) continue;
        // Axis i decides: beyond an edge when another axis is exceeded too, else beyond face i.
        for (int j = 0; j < 3; ++j) {
            if (j == i) continue;
            const float mj = Dot(v, box.axis[j]);
            if (!(std::fabs(mj) > box.halfExtent[j])) continue;
            if (!(flags & HIT_EDGE) || !(std::fabs(mj) < box.halfExtent[j] + r)) return none;
            const int k = 3 - i - j;
            const CVector3 corner = Plus(Plus(box.centre, Times(box.axis[i], Sign(mi) * box.halfExtent[i])),
                                         Times(box.axis[j], Sign(mj) * box.halfExtent[j]));
            const CVector3 along = Times(box.axis[k], box.halfExtent[k]);
            const CVector3 p = ClosestPointOnSegment(c, Minus(corner, along), Plus(corner, along));
            const CVector3 gap = Minus(p, c);
            if (Dot(gap, gap) < r * r) return FaceHit{p, HIT_FRONT | HIT_EDGE};
            return none;
        }
        if (!(flags & HIT_FACE)) return none;
        const CVector3 onFace = Plus(box.centre, Times(box.axis[i], Sign(mi) * box.halfExtent[i]));
        return FaceHit{ProjectPointOnPlaneThrough(c, box.axis[i], onFace), HIT_FRONT | HIT_FACE};
    }
    return FaceHit{c, HIT_INSIDE};
}

PointResult SegmentEntersOrientedBox(const CVector3& a, const CVector3& b, const OrientedBox& box) {
    CVector3 x;
    int axis;
    float sign;
    if (EnterBox(a, b, box, box.halfExtent, x, axis, sign)) return PointResult{x, true};
    return PointResult{a, false};
}

SegmentResult ClipSegmentOrientedBox(const CVector3& a, const CVector3& b, const OrientedBox& box) {
    const bool aInside = PointInOrientedBox(a, box);
    const bool bInside = PointInOrientedBox(b, box);
    const SegmentResult none{a, b, false};
    if (aInside && bInside) return SegmentResult{a, b, true};
    if (aInside) {
        const PointResult q = SegmentEntersOrientedBox(b, a, box);
        return q.found ? SegmentResult{a, q.point, true} : none;
    }
    if (bInside) {
        const PointResult p = SegmentEntersOrientedBox(a, b, box);
        return p.found ? SegmentResult{p.point, b, true} : none;
    }
    const PointResult p = SegmentEntersOrientedBox(a, b, box);
    const PointResult q = SegmentEntersOrientedBox(b, a, box);
    return p.found && q.found ? SegmentResult{p.point, q.point, true} : none;
}

SphereContact CollideMovingSphereOrientedBox(const CVector3& s, const CVector3& e, float r,
                                             const OrientedBox& box) {
    const SphereContact none{e, e, CONTACT_NONE};
    OrientedBox grown;
    grown.Set(box.centre, box.axis[0], box.axis[1], box.axis[2], box.halfExtent[0] + r, box.halfExtent[1] + r,
              box.halfExtent[2] + r);
    if (PointInOrientedBox(s, grown)) {
        if (PointInOrientedBox(s, box)) return SphereContact{s, s, CONTACT_INSIDE};
        for (int i = 0; i < 3; ++i) {
            const float mi = AxisOffset(s, box, i);
            if (!(mi > box.halfExtent[i] || mi < -box.halfExtent[i])) continue;
            const float g = Sign(mi);
            const CVector3 grownFace = Plus(box.centre, Times(box.axis[i], g * grown.halfExtent[i]));
            const CVector3 boxFace = Plus(box.centre, Times(box.axis[i], g * box.halfExtent[i]));
            return SphereContact{ProjectPointOnPlaneThrough(s, box.axis[i], grownFace),
                                 ProjectPointOnPlaneThrough(s, box.axis[i], boxFace), CONTACT_PUSHED_OUT};
        }
        return none;
    }
    CVector3 x;
    int axis;
    float sign;
    if (!EnterBox(s, e, grown, grown.halfExtent, x, axis, sign)) return none;
    const CVector3 boxFace = Plus(box.centre, Times(box.axis[axis], sign * box.halfExtent[axis]));
    return SphereContact{x, ProjectPointOnPlaneThrough(x, box.axis[axis], boxFace), CONTACT_FACE};
}

bool OrientedBoxesOverlap(const float (&a)[3], const float (&b)[3], const CMatrix3& r, const CVector3& t) {
    const float tv[3] = {t.x, t.y, t.z};
    float absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            absR[i][j] = std::fabs(r.m[i][j]);
    auto separates = [](float ra, float rb, float s) { return (ra + rb) * (ra + rb) < s * s; };
    for (int i = 0; i < 3; ++i) {
        const float rb = b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2];
        if (separates(a[i], rb, tv[i])) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j];
        const float s = tv[0] * r.m[0][j] + tv[1] * r.m[1][j] + tv[2] * r.m[2][j];
        if (separates(ra, b[j], s)) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = a[i1] * absR[i2][j] + a[i2] * absR[i1][j];
            const float rb = b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
            const float s = tv[i2] * r.m[i1][j] - tv[i1] * r.m[i2][j];
            if (separates(ra, rb, s)) return false;
        }
    }
    return true;
}

bool OrientedBoxesOverlapInFrames(const CTransform& ta, const OrientedBox& boxA, const CTransform& tb,
                                  const OrientedBox& boxB) {
    CMatrix3 ma, mb;
    ma.FromColumns(boxA.axis[0], boxA.axis[1], boxA.axis[2]);
    mb.FromColumns(boxB.axis[0], boxB.axis[1], boxB.axis[2]);
    CQuaternion qb;
    qb.FromMatrix(mb);
    ta.UpdateWorld();
    tb.UpdateWorld();

    CQuaternion placedB, q;
    tb.worldRotation.Multiply(placedB, qb);
    ta.worldRotation.MultiplyConjugate(q, placedB);
    CMatrix3 m, r;
    m.FromQuaternion(q);
    TransposeMultiply(r, ma, m);

    CVector3 scaled, world, local;
    boxB.centre.Scale(scaled, tb.worldScale);
    QuatRotate(world, tb.worldRotation, scaled);
    world = Minus(Plus(world, tb.worldPosition), ta.worldPosition);
    QuatInverseRotate(local, ta.worldRotation, world);
    local = Minus(Times(local, 1.0f / ta.worldScale), boxA.centre);
    CVector3 t;
    TransposeTransform(t, ma, local);

    float s;
    DivideScale(s, ta.worldScale, tb.worldScale);
    if (!SpheresOverlap(CVector3{0.0f, 0.0f, 0.0f}, boxA.radius, t, boxB.radius * s)) return false;
    const float halfB[3] = {boxB.halfExtent[0] * s, boxB.halfExtent[1] * s, boxB.halfExtent[2] * s};
    return OrientedBoxesOverlap(boxA.halfExtent, halfB, r, t);
}

CMatrix3& TransposeMultiply(CMatrix3& result, const CMatrix3& m, const CMatrix3& n) {
    CMatrix3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = m.m[0][i] * n.m[0][j] + m.m[1][i] * n.m[1][j] + m.m[2][i] * n.m[2][j];
    result = out;
    return result;
}

CVector3& TransposeTransform(CVector3& result, const CMatrix3& m, const CVector3& v) {
    const float x = m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z;
    const float y = m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z;
    const float z = m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z;
    return result.Set(x, y, z);
}

} // namespace Zarngen
