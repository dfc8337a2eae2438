// Screen rectangles of mesh instances, spheres and other cameras' viewports as a camera sees them, and
// the ratios that tell how much of a sphere the eye can see.
#pragma once

#include <cstdint>

#include "engine/core/oriented_box.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/clip_rect.h"

namespace Zarngen {

class CCamera;

// Projected extents in pixels before truncation.
struct ScreenExtents {
    float left;
    float right;
    float top;
    float bottom;
};

// A rectangle and the nearest reciprocal depth seen in it.
struct ClipRectDepth {
    ClipRect rect;
    float depth;
};

// The same with the visible flag (1: something is visible).
struct ScreenRectDepth : ClipRectDepth {
    uint8_t visible;
};

// A sphere's rectangle, not widened, and its reciprocal depths at the near and far side.
struct SphereScreenRect {
    ClipRect rect;
    float nearDepth;
    float farDepth;
};

// sqrt(d^2 - r^2) / d for a sphere at distance d of the eye; flag 0 (and ratio 0) with the eye inside.
struct SphereViewRatioResult {
    float ratio;
    uint8_t visible;
};

// The empty rectangle (0, 0, 0, 0).
ClipRect& ClearClipRect(ClipRect& rect);

// Widens the extents by the projection of the point where the segment from front (at or beyond the near
// plane) to behind (nearer than it) meets the near plane.
void ClipEdgeToNearPlane(const CCamera& camera, ScreenExtents& extents, const CVector3& front,
                         const CVector3& behind);

// The rectangle the box (in the node's frame) covers on the camera's screen, widened by one pixel on
// every side, with flag 1; a box wholly outside or wholly nearer than the near plane gives
// (0, 0, 0, 0) with flag 0. Corners are divided by their depth whatever the projection kind.
ClipResult& ComputeInstanceScreenRect(ClipResult& result, const CCamera& camera, const CTransform& node,
                                      const OrientedBox& box);
// The same with the largest reciprocal depth of the corners in front (1 / near when the box reaches the
// near plane); hidden: (0, 0, 0, 0), -3.4028235e38, flag 0.
ScreenRectDepth& ComputeInstanceScreenRectDepth(ScreenRectDepth& result, const CCamera& camera,
                                                const CTransform& node, const OrientedBox& box);
ScreenRectDepth& CopyScreenRectDepth(ScreenRectDepth& destination, const ScreenRectDepth& source);
ClipRectDepth& CopyClipRectDepth(ClipRectDepth& destination, const ClipRectDepth& source);

// The rectangle that the rectangle of the other camera's screen (seen at depth 10000) covers on the
// viewing camera's screen, widened by one pixel; (0, 0, 0, 0) when no corner lies in front.
ClipRect& ViewportScreenRect(ClipRect& result, const CCamera& viewing, const CCamera& other,
                             const ClipRect& rect);
// Whether the two cameras' viewports see each other: flag 1 and the rectangle on the first camera's
// screen, else (0, 0, 0, 0) and flag 0.
ClipResult& ViewportsOverlap(ClipResult& result, const CCamera& first, const CCamera& second);

// The rectangle and depth range of a sphere placed by the node; a sphere that reaches the near plane
// or lies outside gives (0, 0, 0, 0) with the depths 1 / near and 1 / far.
SphereScreenRect& ComputeSphereScreenRect(SphereScreenRect& result, const CCamera& camera,
                                          const CTransform& node, const CVector3& centre, float radius);
SphereViewRatioResult& SphereViewRatio(SphereViewRatioResult& result, const CCamera& camera,
                                       const CTransform& node, const CVector3& centre, float radius);
SphereViewRatioResult& SphereViewRatioPoints(SphereViewRatioResult& result, const CVector3& eye,
                                             const CVector3& centre, float radius);

} // namespace Zarngen
