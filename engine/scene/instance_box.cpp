/*
 * Builds axis-aligned boxes by folding points into running extremes. A box changes frames by
 * mapping its eight corners through world space, so a rotated box can come out larger than the
 * original.
 */
#include "engine/scene/instance_box.h"

#include "engine/core/quaternion.h"

namespace Zarngen {

AxisBox& BoxOfPoints(AxisBox& result, std::span<const CVector3> points) {
    BoxExtremes extremes;
    for (const CVector3& p : points)
        extremes.Fold(p);
    result.min = extremes.min;
    result.max = extremes.max;
    return result;
}

AxisBox& TransformBoxBetweenFrames(AxisBox& result, const CTransform& target, const CTransform& source,
                                   const AxisBox& box) {
    if (!target.worldValid) target.UpdateWorld();
    if (!source.worldValid) source.UpdateWorld();
    const float inverseScale = 1.0f / target.worldScale;
    BoxExtremes extremes;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose max or min per axis: 5, binary 101, takes max x, min y,
        // max z.
        CVector3 p{(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                   (corner & 4) ? box.max.z : box.min.z};
        CVector3 scaled, world, local;
        p.Scale(scaled, source.worldScale);
        QuatRotate(world, source.worldRotation, scaled).Add(world, source.worldPosition);
        // The target's transform is undone in reverse order: position, rotation, then scale.
        world.Sub(scaled, target.worldPosition);
        QuatInverseRotate(local, target.worldRotation, scaled).ScaleBy(inverseScale);
        extremes.Fold(local);
    }
    result.min = extremes.min;
    result.max = extremes.max;
    return result;
}

} // namespace Zarngen
