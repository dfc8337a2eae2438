// CQuaternion: the rotation type of the engine (x, y, z, w; identity (0, 0, 0, 1); angles in radians).
#pragma once

#include "engine/core/vector3.h"

namespace Zarngen {

struct CMatrix3;

// Plain value type, vector part first. A unit quaternion q rotates v as q v q*; composing first r, then
// p is the Hamilton product p r. No operation normalises its input.
struct CQuaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    CQuaternion& Set(float ax, float ay, float az, float aw) {
        x = ax;
        y = ay;
        z = az;
        w = aw;
        return *this;
    }
    // Rotation by angle about the axis (any length); an axis shorter than the float epsilon gives the
    // identity.
    CQuaternion& SetAxisAngle(const CVector3& axis, float angle);
    CQuaternion& FromAxisAngle(const CVector3& axis, float angle) { return SetAxisAngle(axis, angle); }
    // Rotation about x by a, then about y by b, then about z by c (fixed axes): Qz Qy Qx.
    CQuaternion& FromEuler(float a, float b, float c);
    CQuaternion& FromMatrix(const CMatrix3& m);
    // The matrix with columns c0, c1, c2.
    CQuaternion& FromAxes(const CVector3& c0, const CVector3& c1, const CVector3& c2);
    // The matrix with these nine values in row order.
    CQuaternion& FromValues(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                            float m21, float m22);
    // The look-at frame of CMatrix3::LookAt.
    CQuaternion& LookAt(const CVector3& direction, const CVector3& up);

    // this x other (Hamilton) into the result.
    CQuaternion& Multiply(CQuaternion& result, const CQuaternion& other) const;
    // conjugate(this) x other into the result: other expressed relative to this.
    CQuaternion& MultiplyConjugate(CQuaternion& result, const CQuaternion& other) const;
    // The four components times s into the result.
    CQuaternion& Scale(CQuaternion& result, float s) const { return result.Set(x * s, y * s, z * s, w * s); }

    // Great-arc interpolation from q1 (t = 0) to q2 (t = 1) the shorter way; not normalised.
    static CQuaternion& Slerp(CQuaternion& result, const CQuaternion& q1, const CQuaternion& q2, float t);
    // Great-arc interpolation with spin extra half turns.
    static CQuaternion& SlerpSpin(CQuaternion& result, const CQuaternion& q1, const CQuaternion& q2, float t,
                                  int spin);
    // Unit quaternion of the rotation vector (v.x, v.y, v.z); v.w is ignored.
    static CQuaternion& Exp(CQuaternion& result, const CQuaternion& v);
    // Rotation vector of q, with w = 0.
    static CQuaternion& Log(CQuaternion& result, const CQuaternion& q);
};

inline CQuaternion Conjugate(const CQuaternion& q) {
    CQuaternion c;
    return c.Set(-q.x, -q.y, -q.z, q.w);
}

// q v q* into the result (a non-unit q also scales by its squared length).
CVector3& QuatRotate(CVector3& result, const CQuaternion& q, const CVector3& v);
// q* v q into the result: v rotated by the inverse of q.
CVector3& QuatInverseRotate(CVector3& result, const CQuaternion& q, const CVector3& v);

} // namespace Zarngen
