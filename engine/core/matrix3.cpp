// CMatrix3 constructions and the frame built from two directions.
#include "engine/core/matrix3.h"

#include <cmath>

namespace Zarngen {

namespace {

using geometry::Cross;

// v x (1 / length), unguarded.
CVector3 ScaledToUnit(const CVector3& v) {
    // The factor becomes infinite for a zero vector, so a caller has to pass a direction with
    // length.
    CVector3 r;
    return v.Scale(r, 1.0f / std::sqrt(v.LengthSquared()));
}

} // namespace

CMatrix3& CMatrix3::SetIdentity() {
    return Set(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

CMatrix3& CMatrix3::Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                        float m21, float m22) {
    m[0][0] = m00;
    m[0][1] = m01;
    m[0][2] = m02;
    m[1][0] = m10;
    m[1][1] = m11;
    m[1][2] = m12;
    m[2][0] = m20;
    m[2][1] = m21;
    m[2][2] = m22;
    return *this;
}

// The columns are transposed into the row order that Set takes, so c0 ends up in m[0][0], m[1][0]
// and m[2][0].
CMatrix3& CMatrix3::FromColumns(const CVector3& c0, const CVector3& c1, const CVector3& c2) {
    return Set(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
}

// Rodrigues' formula: the terms in t are symmetric and the terms in s change sign across the
// diagonal, so negating the angle gives the transpose.
CMatrix3& CMatrix3::FromAxisAngle(const CVector3& axis, float angle) {
    const CVector3 n = ScaledToUnit(axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = n.x, y = n.y, z = n.z;
    return Set(c + x * x * t, x * y * t - z * s, x * z * t + y * s, x * y * t + z * s, c + y * y * t,
               y * z * t - x * s, x * z * t - y * s, y * z * t + x * s, c + z * z * t);
}

// The product is written out. With a a quarter turn and b = c = 0 the rows are (1,0,0), (0,0,-1),
// (0,1,0), which takes +y to +z.
CMatrix3& CMatrix3::FromEuler(float a, float b, float c) {
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    return Set(cb * cc, sa * sb * cc - ca * sc, ca * sb * cc + sa * sc, cb * sc, sa * sb * sc + ca * cc,
               ca * sb * sc - sa * cc, -sb, sa * cb, ca * cb);
}

// The factor 2 sits in the products, and the diagonal form 1 - (..) relies on q having unit
// length. For q = (0, 0, 0.7071, 0.7071) both zz and wz are 1, so +x goes to +y.
CMatrix3& CMatrix3::FromQuaternion(const CQuaternion& q) {
    const float xx = 2.0f * q.x * q.x, xy = 2.0f * q.x * q.y, xz = 2.0f * q.x * q.z;
    const float yy = 2.0f * q.y * q.y, yz = 2.0f * q.y * q.z, zz = 2.0f * q.z * q.z;
    const float wx = 2.0f * q.w * q.x, wy = 2.0f * q.w * q.y, wz = 2.0f * q.w * q.z;
    return Set(1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz), yz - wx, xz - wy, yz + wx,
               1.0f - (xx + yy));
}

CMatrix3& CMatrix3::LookAt(const CVector3& direction, const CVector3& up) {
    const CVector3 d = ScaledToUnit(direction);
    CVector3 s = Cross(d, up);
    // A direction almost parallel to up leaves no usable side vector. For a unit up the squared
    // length is the squared sine of the angle, so the limit is about 0.18 degrees. The components
    // of up are then cycled to get another reference: (0,1,0) becomes (1,0,0).
    if (s.LengthSquared() < 0.00001f) {
        CVector3 rotated;
        s = Cross(d, rotated.Set(up.y, up.z, up.x));
    }
    s = ScaledToUnit(s);
    // d and s are perpendicular unit vectors, so u needs no scaling. It points away from up, which
    // keeps the frame right-handed.
    const CVector3 u = Cross(d, s);
    return FromColumns(s, u, d);
}

// The three sums are evaluated before Set writes, so result may be the same object as v.
CVector3& CMatrix3::Transform(CVector3& result, const CVector3& v) const {
    return result.Set(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                      m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                      m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

CMatrix3& RotationFromTwoDirections(CMatrix3& result, const CVector3& a, const CVector3& b) {
    CVector3 unitA, unitB, n, x, z;
    a.Normalized(unitA);
    b.Normalized(unitB);
    // n is the middle column, and x is perpendicular to it, so Cross(x, n) completes a
    // right-handed frame without another normalisation.
    unitB.Scale(n, -1.0f);
    Cross(n, unitA).Normalized(x);
    z = Cross(x, n);
    return result.FromColumns(x, n, z);
}

} // namespace Zarngen
