// Axis-aligned and oriented boxes moved between a node's frame and world space, and oriented boxes
// moved from one node's frame into another's. Each brings the nodes' world values up to date first.
#pragma once

#include "engine/core/oriented_box.h"
#include "engine/core/transform.h"
#include "engine/scene/axis_box.h"

namespace Zarngen {

// The world box enclosing the node-frame box's eight corners.
AxisBox& NodeBoxToWorld(AxisBox& result, const CTransform& node, const AxisBox& box);
// The node-frame box enclosing the world box's eight corners.
AxisBox& WorldBoxToNode(AxisBox& result, const CTransform& node, const AxisBox& box);

// Half extents of 0 count as 1 and scaled extents never become 0 (they are taken as 1); the radius is
// recomputed from the new half extents.
OrientedBox& OrientedBoxToWorld(OrientedBox& result, const CTransform& node, const OrientedBox& box);
OrientedBox& OrientedBoxFromWorld(OrientedBox& result, const CTransform& node, const OrientedBox& box);
// The box of the source node's frame in the target node's frame. Target first.
OrientedBox& TransformOrientedBoxBetweenFrames(OrientedBox& result, const CTransform& target,
                                               const CTransform& source, const OrientedBox& box);

} // namespace Zarngen
