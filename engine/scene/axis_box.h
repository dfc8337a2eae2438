// AxisBox: the axis-aligned box of the geometry library and the box trees.
#pragma once

#include "engine/core/vector3.h"

namespace Zarngen {

// Minimum corner, then maximum corner: six floats. Closed: points on its faces are inside.
struct AxisBox {
    CVector3 min;
    CVector3 max;
};

static_assert(sizeof(AxisBox) == 6 * sizeof(float));

// Start of every running extreme: the largest finite float.
inline constexpr float EXTREME_START = 3.4028235e38f;

// Per-component smaller of two vectors; the second where they are equal.
inline CVector3 BoxMin(const CVector3& a, const CVector3& b) {
    return CVector3{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}

// Per-component larger of two vectors; the second where they are equal.
inline CVector3 BoxMax(const CVector3& a, const CVector3& b) {
    return CVector3{a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

// The box of the per-component minima of the minimum corners and maxima of the maximum corners.
inline AxisBox BoxUnion(const AxisBox& a, const AxisBox& b) {
    return AxisBox{BoxMin(a.min, b.min), BoxMax(a.max, b.max)};
}

inline bool operator==(const AxisBox& a, const AxisBox& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.min.z == b.min.z && a.max.x == b.max.x &&
           a.max.y == b.max.y && a.max.z == b.max.z;
}

} // namespace Zarngen
