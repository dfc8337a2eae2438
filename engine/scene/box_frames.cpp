#include "engine/scene/box_frames.h"

#include <cmath>

#include "engine/core/quaternion.h"
#include "engine/scene/instance_box.h"

namespace Zarngen {

namespace {

CVector3 Corner(const AxisBox& box, int corner) {
    return CVector3{(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                    (corner & 4) ? box.max.z : box.min.z};
}

float NonZero(float value) {
    return value == 0.0f ? 1.0f : value;
}

// Half extents through the function, each 0 result taken as 1, radius recomputed; axes and centre
// given.
template <typename Scale>
OrientedBox& FinishBox(OrientedBox& result, const CVector3& centre, const CVector3 (&axes)[3],
                       const OrientedBox& box, Scale scale) {
    float half[3];
    for (int i = 0; i < 3; ++i)
        half[i] = NonZero(scale(NonZero(box.halfExtent[i])));
    return result.Set(centre, axes[0], axes[1], axes[2], half[0], half[1], half[2]);
}

// World point of a point in the node's frame.
CVector3 ToWorld(const CTransform& node, const CVector3& p) {
    CVector3 scaled, world;
    p.Scale(scaled, node.worldScale);
    QuatRotate(world, node.worldRotation, scaled).Add(world, node.worldPosition);
    return world;
}

// Node-frame point of a world point.
CVector3 FromWorld(const CTransform& node, const CVector3& w) {
    CVector3 offset, local;
    w.Sub(offset, node.worldPosition);
    QuatInverseRotate(local, node.worldRotation, offset);
    return local.Set(local.x / node.worldScale, local.y / node.worldScale, local.z / node.worldScale);
}

} // namespace

AxisBox& NodeBoxToWorld(AxisBox& result, const CTransform& node, const AxisBox& box) {
    if (!node.worldValid) node.UpdateWorld();
    BoxExtremes extremes;
    for (int corner = 0; corner < 8; ++corner)
        extremes.Fold(ToWorld(node, Corner(box, corner)));
    result.min = extremes.min;
    result.max = extremes.max;
    return result;
}

AxisBox& WorldBoxToNode(AxisBox& result, const CTransform& node, const AxisBox& box) {
    if (!node.worldValid) node.UpdateWorld();
    BoxExtremes extremes;
    for (int corner = 0; corner < 8; ++corner)
        extremes.Fold(FromWorld(node, Corner(box, corner)));
    result.min = extremes.min;
    result.max = extremes.max;
    return result;
}

OrientedBox& OrientedBoxToWorld(OrientedBox& result, const CTransform& node, const OrientedBox& box) {
    if (!node.worldValid) node.UpdateWorld();
    CVector3 axes[3];
    for (int i = 0; i < 3; ++i)
        QuatRotate(axes[i], node.worldRotation, box.axis[i]);
    const CVector3 centre = ToWorld(node, box.centre);
    const float scale = node.worldScale;
    return FinishBox(result, centre, axes, box, [scale](float h) { return h * scale; });
}

OrientedBox& OrientedBoxFromWorld(OrientedBox& result, const CTransform& node, const OrientedBox& box) {
    if (!node.worldValid) node.UpdateWorld();
    CVector3 axes[3];
    for (int i = 0; i < 3; ++i)
        QuatInverseRotate(axes[i], node.worldRotation, box.axis[i]);
    const CVector3 centre = FromWorld(node, box.centre);
    const float scale = NonZero(node.worldScale);
    return FinishBox(result, centre, axes, box, [scale](float h) { return h / scale; });
}

OrientedBox& TransformOrientedBoxBetweenFrames(OrientedBox& result, const CTransform& target,
                                               const CTransform& source, const OrientedBox& box) {
    if (!target.worldValid) target.UpdateWorld();
    if (!source.worldValid) source.UpdateWorld();
    CVector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        CVector3 world;
        QuatRotate(world, source.worldRotation, box.axis[i]);
        QuatInverseRotate(axes[i], target.worldRotation, world);
    }
    // The centre goes through world space, as for axis-aligned boxes.
    CVector3 offset, centre;
    ToWorld(source, box.centre).Sub(offset, target.worldPosition);
    QuatInverseRotate(centre, target.worldRotation, offset).ScaleBy(1.0f / target.worldScale);
    const float sourceScale = source.worldScale;
    const float targetScale = target.worldScale;
    return FinishBox(result, centre, axes, box,
                     [=](float h) { return NonZero(h * sourceScale) / targetScale; });
}

} // namespace Zarngen
