// CQuaternion conversions, products, interpolation and vector rotation.
#include "engine/core/quaternion.h"

#include <cmath>

#include "engine/core/matrix3.h"

namespace Zarngen {

namespace {

constexpr float FLOAT_EPSILON = 1.1920929e-7f;
constexpr float PI_FLOAT = 3.14159265358979f;

float Length3(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

// Dividing the sine by n normalises the axis in the same step. A half turn about (0, 0, 2) has n =
// 2 and s = 0.5 and gives (0, 0, 1, 0).
CQuaternion& CQuaternion::SetAxisAngle(const CVector3& axis, float angle) {
    const float n = Length3(axis.x, axis.y, axis.z);
    if (n < FLOAT_EPSILON) return Set(0.0f, 0.0f, 0.0f, 1.0f);
    const float h = angle * 0.5f;
    const float s = std::sin(h) / n;
    return Set(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

// The product Qz Qy Qx written out in half angles, in the same rotation order as
// CMatrix3::FromEuler.
CQuaternion& CQuaternion::FromEuler(float a, float b, float c) {
    const float sa = std::sin(a * 0.5f), ca = std::cos(a * 0.5f);
    const float sb = std::sin(b * 0.5f), cb = std::cos(b * 0.5f);
    const float sc = std::sin(c * 0.5f), cc = std::cos(c * 0.5f);
    return Set(sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
               ca * cb * cc + sa * sb * sc);
}

// Expects a pure rotation matrix, since scale in it would distort the square roots.
CQuaternion& CQuaternion::FromMatrix(const CMatrix3& matrix) {
    const auto& m = matrix.m;
    const float t = m[0][0] + m[1][1] + m[2][2];
    // For a rotation the trace is 4w² - 1, so s is 2w, and each difference of mirrored elements is
    // 4w times one vector component.
    if (t > 0.0f) {
        const float s = std::sqrt(t + 1.0f);
        const float f = 0.5f / s;
        return Set((m[2][1] - m[1][2]) * f, (m[0][2] - m[2][0]) * f, (m[1][0] - m[0][1]) * f, 0.5f * s);
    }
    static constexpr int next[3] = {1, 2, 0};
    int i = 0;
    // With w small or zero, the largest diagonal element picks the largest vector component, which
    // keeps the divisor s well away from zero. A half turn about y has diagonal (-1, 1, -1), so i
    // = 1, s = 2 and the result is (0, 1, 0, 0).
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    // j and k follow i in cyclic order; swapping them would reverse the sign of w.
    const int j = next[i];
    const int k = next[j];
    const float s = std::sqrt(m[i][i] - (m[k][k] + m[j][j]) + 1.0f);
    const float f = 0.5f / s;
    float q[3];
    q[i] = 0.5f * s;
    q[j] = (m[j][i] + m[i][j]) * f;
    q[k] = (m[k][i] + m[i][k]) * f;
    return Set(q[0], q[1], q[2], (m[k][j] - m[j][k]) * f);
}

// The axes must be perpendicular unit vectors forming a right-handed frame, as FromMatrix expects
// a rotation.
CQuaternion& CQuaternion::FromAxes(const CVector3& c0, const CVector3& c1, const CVector3& c2) {
    CMatrix3 m;
    m.FromColumns(c0, c1, c2);
    return FromMatrix(m);
}

CQuaternion& CQuaternion::FromValues(float m00, float m01, float m02, float m10, float m11, float m12,
                                     float m20, float m21, float m22) {
    CMatrix3 m;
    m.Set(m00, m01, m02, m10, m11, m12, m20, m21, m22);
    return FromMatrix(m);
}

CQuaternion& CQuaternion::LookAt(const CVector3& direction, const CVector3& up) {
    CMatrix3 m;
    m.LookAt(direction, up);
    return FromMatrix(m);
}

// The components are computed before Set stores them, so result may be either operand.
CQuaternion& CQuaternion::Multiply(CQuaternion& result, const CQuaternion& o) const {
    return result.Set(w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                      w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z);
}

// For a unit quaternion the conjugate is the inverse, so this times the result gives o back, and
// equal operands give the identity.
CQuaternion& CQuaternion::MultiplyConjugate(CQuaternion& result, const CQuaternion& o) const {
    // (-x, -y, -z, w) times o.
    return result.Set(w * o.x - x * o.w - y * o.z + z * o.y, w * o.y + x * o.z - y * o.w - z * o.x,
                      w * o.z - x * o.y + y * o.x - z * o.w, w * o.w + x * o.x + y * o.y + z * o.z);
}

CQuaternion& CQuaternion::Slerp(CQuaternion& result, const CQuaternion& q1, const CQuaternion& q2, float t) {
    float c = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    const bool flip = c < 0.0f;
    // q2 and -q2 are the same rotation. A negative cosine means the arc to -q2 is shorter, so the
    // sign moves into weight2 and the result at t = 1 is -q2.
    if (flip) c = -c;
    float weight1, weight2;
    // Near-equal inputs would divide by a sine close to zero, so they are blended linearly. This
    // also catches a cosine rounded above 1, which acos could not take. From the identity to a
    // quarter turn about z at t = 0.5, both weights are 0.5412 and the result is an eighth turn.
    if (1.0f - c > FLOAT_EPSILON) {
        const float angle = std::acos(c);
        const float s = std::sin(angle);
        weight1 = std::sin((1.0f - t) * angle) / s;
        weight2 = std::sin(t * angle) / s;
    } else {
        weight1 = 1.0f - t;
        weight2 = t;
    }
    if (flip) weight2 = -weight2;
    return result.Set(weight1 * q1.x + weight2 * q2.x, weight1 * q1.y + weight2 * q2.y,
                      weight1 * q1.z + weight2 * q2.z, weight1 * q1.w + weight2 * q2.w);
}

CQuaternion& CQuaternion::SlerpSpin(CQuaternion& result, const CQuaternion& q1, const CQuaternion& q2,
                                    float t, int spin) {
    float c = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    const bool flip = c < 0.0f;
    if (flip) c = -c;
    float weight1, weight2;
    // Nearly equal rotations do not define an arc to spin along, so spin has no effect here.
    if (1.0f - c < 1e-7f) {
        weight1 = 1.0f - t;
        weight2 = t;
    } else {
        const float angle = std::acos(c);
        // Each spin adds pi to the arc, which is one full turn of the rotated object. At t = 1
        // weight1 vanishes and weight2 is +1 or -1, so the end is still the rotation q2; with spin
        // 0 the weights are those of Slerp.
        const float p = angle + static_cast<float>(spin) * PI_FLOAT;
        const float s = std::sin(angle);
        weight1 = std::sin(angle - t * p) / s;
        weight2 = std::sin(t * p) / s;
    }
    if (flip) weight2 = -weight2;
    return result.Set(weight1 * q1.x + weight2 * q2.x, weight1 * q1.y + weight2 * q2.y,
                      weight1 * q1.z + weight2 * q2.z, weight1 * q1.w + weight2 * q2.w);
}

// The vector's length is half the rotation angle, because a is used without halving. The quotient
// sin(a) / a tends to 1 as a goes to 0, hence the fixed value there.
CQuaternion& CQuaternion::Exp(CQuaternion& result, const CQuaternion& v) {
    const float a = Length3(v.x, v.y, v.z);
    const float s = a > FLOAT_EPSILON ? std::sin(a) / a : 1.0f;
    return result.Set(s * v.x, s * v.y, s * v.z, std::cos(a));
}

// Undoes Exp for a unit q with a non-zero vector part. The half turn (0, 0, 1, 0) gives (0, 0,
// 1.5708, 0), and a zero vector part gives the zero vector instead of dividing by zero.
CQuaternion& CQuaternion::Log(CQuaternion& result, const CQuaternion& q) {
    const float n = Length3(q.x, q.y, q.z);
    const float s = n > 0.0f ? std::atan2(n, q.w) / n : 0.0f;
    return result.Set(s * q.x, s * q.y, s * q.z, 0.0f);
}

// First forms q v, with l, k and m as its x, y and z parts and g as its negated scalar part, then
// multiplies by the conjugate of q. v is read before result is written, so both may be the same
// object.
CVector3& QuatRotate(CVector3& result, const CQuaternion& q, const CVector3& v) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float g = x * v.x + y * v.y + z * v.z;
    const float l = w * v.x - z * v.y + y * v.z;
    const float m = w * v.z - y * v.x + x * v.y;
    const float k = w * v.y - x * v.z + z * v.x;
    return result.Set(x * g + w * l + y * m - z * k, z * l + w * k + y * g - x * m,
                      z * g + x * k + w * m - y * l);
}

// The conjugate is the inverse only when q has unit length.
CVector3& QuatInverseRotate(CVector3& result, const CQuaternion& q, const CVector3& v) {
    return QuatRotate(result, Conjugate(q), v);
}

} // namespace Zarngen
