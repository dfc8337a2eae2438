// Simple 3D shapes drawn into a locked image as a camera sees them: node tripods with labels, pixels,
// segments, boxes, polygon outlines, spheres of dots and text. Every shape is given in a node's frame;
// a shape with any point nearer than the camera's near plane is not drawn at all, everything else is
// projected and cut by the clip rectangle only. Full forms clip to the whole image.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/oriented_box.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/clip_rect.h"
#include "engine/image/draw.h"
#include "engine/image/image.h"

namespace Zarngen {

class CCamera;

constexpr uint32_t DEBUG_RED = 0xFFFF0000;
constexpr uint32_t DEBUG_GREEN = 0xFF00FF00;
constexpr uint32_t DEBUG_BLUE = 0xFF0000FF;
constexpr uint32_t DEBUG_WHITE = 0xFFFFFFFF;

// Minimum x, y, z then maximum x, y, z.
struct DebugAxisBox {
    float minX, minY, minZ;
    float maxX, maxY, maxZ;
};

// Vertex indices of one polygon.
using DebugPolygon = std::vector<uint32_t>;

// The point of the node's frame in the camera's eye space, and its pixel; false when it lies nearer
// than the near plane.
bool ProjectDebugPoint(const CCamera& camera, const CTransform& node, const CVector3& point,
                       ScreenPoint& pixel);

// The node's axes, 10 units long in its frame (x red, y green, z blue), and the text in white at its
// origin; nothing when any of the four points is nearer than the near plane.
void DrawText3D(CImage& image, const CCamera& camera, const CTransform& node, const char* text,
                const ClipRect& clip);
void DrawText3DFull(CImage& image, const CCamera& camera, const CTransform& node, const char* text);

void PutPixel3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& point,
                const ClipRect& clip, const uint32_t& colour);
void PutPixel3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& point,
                    const uint32_t& colour);

// One segment.
void DrawAxes3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& from,
                const CVector3& to, const ClipRect& clip, const uint32_t& colour);
void DrawAxes3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& from,
                    const CVector3& to, const uint32_t& colour);

// A segment from a point of node A to a point of node B.
void DrawLink3D(CImage& image, const CCamera& camera, const CTransform& nodeA, const CVector3& pointA,
                const CTransform& nodeB, const CVector3& pointB, const ClipRect& clip,
                const uint32_t& colour);
void DrawLink3DFull(CImage& image, const CCamera& camera, const CTransform& nodeA, const CVector3& pointA,
                    const CTransform& nodeB, const CVector3& pointB, const uint32_t& colour);

// The twelve edges, each dropped on its own when an end is nearer than the near plane.
void DrawBox3D(CImage& image, const CCamera& camera, const CTransform& node, const OrientedBox& box,
               const ClipRect& clip, const uint32_t& colour);
void DrawBox3DFull(CImage& image, const CCamera& camera, const CTransform& node, const OrientedBox& box,
                   const uint32_t& colour);
void DrawAxisBox3D(CImage& image, const CCamera& camera, const CTransform& node, const DebugAxisBox& box,
                   const ClipRect& clip, const uint32_t& colour);
void DrawAxisBox3DFull(CImage& image, const CCamera& camera, const CTransform& node, const DebugAxisBox& box,
                       const uint32_t& colour);

// The eight corners in drawing order.
void OrientedBoxCorners(const OrientedBox& box, CVector3 (&corners)[8]);
void AxisBoxCorners(const DebugAxisBox& box, CVector3 (&corners)[8]);

// Every polygon's closed outline; indices outside the vertex list draw nothing.
void DrawPolygons3D(CImage& image, const CCamera& camera, const CTransform& node,
                    const std::vector<CVector3>& vertices, const std::vector<DebugPolygon>& polygons,
                    const ClipRect& clip, const uint32_t& colour);
void DrawPolygons3DFull(CImage& image, const CCamera& camera, const CTransform& node,
                        const std::vector<CVector3>& vertices, const std::vector<DebugPolygon>& polygons,
                        const uint32_t& colour);

// The centre in white, then 162 dots over the half of the sphere on the positive z side of the node's
// frame; clipped to the whole image.
void DrawSphere3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& centre,
                  float radius, const uint32_t& colour);

// The text at the point.
void DrawPoint3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& point,
                 const char* text, const ClipRect& clip, const uint32_t& colour);
void DrawPoint3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& point,
                     const char* text, const uint32_t& colour);

} // namespace Zarngen
