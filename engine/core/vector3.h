// CVector3: the three-float vector of the math library and its free helpers.
#pragma once

#include <cmath>

namespace Zarngen {

// Plain value type: x, y, z and nothing else. No constructor does work; callers clear or set it.
// y is the vertical axis. Operations that take a result write into it and return it.
struct CVector3 {
    float x, y, z;

    CVector3& Clear() {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
        return *this;
    }
    CVector3& Set(float ax, float ay, float az) {
        x = ax;
        y = ay;
        z = az;
        return *this;
    }
    CVector3& Add(CVector3& result, const CVector3& other) const {
        return result.Set(x + other.x, y + other.y, z + other.z);
    }
    CVector3& Sub(CVector3& result, const CVector3& other) const {
        return result.Set(x - other.x, y - other.y, z - other.z);
    }
    CVector3& Scale(CVector3& result, float s) const { return result.Set(x * s, y * s, z * s); }
    // One reciprocal, three products.
    CVector3& Divide(CVector3& result, float s) const {
        const float k = 1.0f / s;
        return result.Set(x * k, y * k, z * k);
    }
    // Scales this vector in place.
    CVector3& ScaleBy(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Unit vector into the result; a vector of length exactly 0 gives (0, 0, 0). The length is taken
    // at double precision so that vectors with tiny components still normalise.
    CVector3& Normalized(CVector3& result) const;
    float LengthSquared() const { return x * x + y * y + z * z; }
};

inline float DotProduct(const CVector3& a, const CVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// s x v into the result.
inline CVector3& ScaleVector3(CVector3& result, const float& s, const CVector3& v) {
    return result.Set(s * v.x, s * v.y, s * v.z);
}

// v x (1 / s) into the result; s is not checked.
inline CVector3& DivideVector3(CVector3& result, const float& s, const CVector3& v) {
    const float k = 1.0f / s;
    return result.Set(v.x * k, v.y * k, v.z * k);
}

// Copies the source; does nothing when the destination is absent.
inline void CopyVector3(CVector3* destination, const CVector3& source) {
    if (destination) *destination = source;
}

// a x b into the result; the result may be one of the inputs.
inline CVector3& CrossProduct(CVector3& result, const CVector3& a, const CVector3& b) {
    const float x = a.y * b.z - a.z * b.y;
    const float y = a.z * b.x - a.x * b.z;
    const float z = a.x * b.y - a.y * b.x;
    return result.Set(x, y, z);
}

// Small by-value helpers for geometry code.
namespace geometry {

inline CVector3 Plus(const CVector3& a, const CVector3& b) {
    return CVector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline CVector3 Minus(const CVector3& a, const CVector3& b) {
    return CVector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline CVector3 Times(const CVector3& a, float s) {
    return CVector3{a.x * s, a.y * s, a.z * s};
}
inline CVector3 Negated(const CVector3& a) {
    return CVector3{-a.x, -a.y, -a.z};
}
inline float Dot(const CVector3& a, const CVector3& b) {
    return DotProduct(a, b);
}
inline CVector3 Cross(const CVector3& a, const CVector3& b) {
    CVector3 r;
    return CrossProduct(r, a, b);
}
// The vector scaled by the reciprocal of its length; a zero vector stays zero.
inline CVector3 Unit(const CVector3& a) {
    CVector3 r;
    return a.Normalized(r);
}
inline float Length(const CVector3& a) {
    return std::sqrt(DotProduct(a, a));
}

} // namespace geometry

// The point mirrored across the plane n . x = distance (n a unit vector): p - 2 (p . n - distance) n.
inline CVector3& ReflectPointInPlane(CVector3& result, const CVector3& p, const CVector3& normal,
                                     float distance) {
    const float e = DotProduct(p, normal) - distance;
    return result.Set(p.x - 2.0f * e * normal.x, p.y - 2.0f * e * normal.y, p.z - 2.0f * e * normal.z);
}

} // namespace Zarngen
