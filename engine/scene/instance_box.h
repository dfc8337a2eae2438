// Boxes of point lists and boxes moved between transform-node frames, with a small clamp helper.
#pragma once

#include <span>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/scene/axis_box.h"

namespace Zarngen {

// Running per-axis extremes: the minimum starts at the largest float, the maximum at its negative,
// and each is updated by a strict comparison.
struct BoxExtremes {
    CVector3 min{EXTREME_START, EXTREME_START, EXTREME_START};
    CVector3 max{-EXTREME_START, -EXTREME_START, -EXTREME_START};

    void Fold(const CVector3& p) {
        if (p.x < min.x) min.x = p.x;
        if (p.x > max.x) max.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.y > max.y) max.y = p.y;
        if (p.z < min.z) min.z = p.z;
        if (p.z > max.z) max.z = p.z;
    }
};

// The box of the points; an empty list gives the inverted box of the starting extremes.
AxisBox& BoxOfPoints(AxisBox& result, std::span<const CVector3> points);

// The box, given in the source node's frame, re-expressed in the target node's frame: the box of its
// eight mapped corners. Target first.
AxisBox& TransformBoxBetweenFrames(AxisBox& result, const CTransform& target, const CTransform& source,
                                   const AxisBox& box);

// low below low, high above high, low for a NaN, else the value.
inline float ClampFloat(float value, float low, float high) {
    if (!(value >= low)) return low;
    if (value > high) return high;
    return value;
}

} // namespace Zarngen
