// Small by-value vector helpers shared by the geometry sources.
#pragma once

#include <cmath>

#include "engine/core/vector3.h"

namespace Zarngen::geometry {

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
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline CVector3 Cross(const CVector3& a, const CVector3& b) {
    return CVector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector scaled by the reciprocal of its length; a zero vector stays zero.
inline CVector3 Unit(const CVector3& a) {
    CVector3 r;
    return a.Normalized(r);
}
inline float Length(const CVector3& a) {
    return std::sqrt(Dot(a, a));
}

} // namespace Zarngen::geometry
