// CMatrix3: the 3x3 rotation matrix, nine floats in row order, multiplying column vectors.
#pragma once

#include "engine/core/oriented_box.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"

namespace Zarngen {

// m[r][c]; the columns of a rotation are the images of the x, y and z axes.
struct CMatrix3 {
    float m[3][3];

    CMatrix3& SetIdentity();
    // Nine values in row order.
    CMatrix3& Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                  float m22);
    CMatrix3& FromColumns(const CVector3& c0, const CVector3& c1, const CVector3& c2);
    // Rotation by the angle about the axis; the axis is normalised and not guarded against 0.
    CMatrix3& FromAxisAngle(const CVector3& axis, float angle);
    // Rz Ry Rx: about x by a first, z by c last (fixed axes).
    CMatrix3& FromEuler(float a, float b, float c);
    // Rotation matrix of q, not normalised.
    CMatrix3& FromQuaternion(const CQuaternion& q);
    // Right-handed frame with columns side, up-away and the unit direction.
    CMatrix3& LookAt(const CVector3& direction, const CVector3& up);
    // this x v into the result.
    CVector3& Transform(CVector3& result, const CVector3& v) const;
};

// Frame with columns: unit a x b, minus unit b, and their cross product; parallel directions give zero
// first and third columns.
CMatrix3& RotationFromTwoDirections(CMatrix3& result, const CVector3& a, const CVector3& b);

} // namespace Zarngen
