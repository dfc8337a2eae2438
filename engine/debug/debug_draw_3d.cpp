/*
 * Turns points given in a node's frame into integer pixels of a camera's picture and passes the
 * resulting lines, dots and labels to the 2D image routines. ProjectDebugPoint is the one gate:
 * box and polygon edges run through DrawAxes3D into DrawLink3D, which projects both ends there
 * before it draws. The forms ending in Full add nothing but the image's bounds as the clip
 * rectangle. Nothing is kept here between calls, though projecting may refresh the cached world
 * poses of the node and the camera frame.
 */
#include "engine/debug/debug_draw_3d.h"

#include <cmath>

#include "engine/core/quaternion.h"
#include "engine/render/camera.h"

namespace Zarngen {

namespace {

// Measured in the node's own units, so a node with world scale 2 shows arms 20 world units long.
constexpr float TRIPOD_LENGTH = 10.0f;
// Pi / 180.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// The edges of a box, as corner pairs.
constexpr int BOX_EDGES[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Truncation toward zero, held to the 32-bit range.
int32_t Pixel(float value) {
    // NaN is the one value unequal to itself. It has to leave here, since it would pass both range
    // tests below and converting it to an integer is undefined.
    if (!(value == value)) return 0;
    // 2147483520 is the largest float below 2^31; the next one, 2147483648, no longer fits
    // int32_t. Values inside the limits lose their fraction: 3.7 gives 3 and -3.7 gives -3.
    if (value >= 2147483520.0f) return 2147483647;
    if (value <= -2147483520.0f) return -2147483647;
    return static_cast<int32_t>(value);
}

// Relies on the corner numbering: 0 to 3 go round one face, 4 to 7 go round the opposite face in
// the same order, and corner k is joined to k + 4. A function that fills the corners in another
// order would produce diagonals.
void DrawBoxEdges(CImage& image, const CCamera& camera, const CTransform& node, const CVector3 (&corners)[8],
                  const ClipRect& clip, const uint32_t& colour) {
    for (const auto& edge : BOX_EDGES)
        DrawAxes3D(image, camera, node, corners[edge[0]], corners[edge[1]], clip, colour);
}

} // namespace

bool ProjectDebugPoint(const CCamera& camera, const CTransform& node, const CVector3& point,
                       ScreenPoint& pixel) {
    const CTransform& eye = camera.frame;
    // The world fields are read directly below, so a stale cache must be recomputed first, for the
    // camera frame as well as for the node.
    if (!eye.worldValid) eye.UpdateWorld();
    if (!node.worldValid) node.UpdateWorld();
    CVector3 scaled, world, offset, local;
    // Node to world is scale, then rotate, then translate. With world scale 2, no rotation and
    // position (10, 0, 0), the point (1, 0, 0) becomes (12, 0, 0).
    point.Scale(scaled, node.worldScale);
    QuatRotate(world, node.worldRotation, scaled).Add(world, node.worldPosition);
    // World to eye undoes the camera's pose in the opposite order: subtract the position, rotate
    // by the inverse, divide by the scale.
    world.Sub(offset, eye.worldPosition);
    QuatInverseRotate(local, eye.worldRotation, offset);
    local.Set(local.x / eye.worldScale, local.y / eye.worldScale, local.z / eye.worldScale);
    // Only the near bit counts. A point beyond the sides or the far plane is still projected, and
    // the clip rectangle deals with it later. On false, pixel is left unwritten.
    if (camera.Classify(local) & CLIP_NEAR) return false;
    CVector3 screen;
    camera.Project(screen, local);
    pixel = ScreenPoint(Pixel(screen.x), Pixel(screen.y));
    return true;
}

void DrawText3D(CImage& image, const CCamera& camera, const CTransform& node, const char* text,
                const ClipRect& clip) {
    ScreenPoint origin, x, y, z;
    // All four points are projected before the first line is drawn, so the tripod appears whole or
    // not at all.
    if (!ProjectDebugPoint(camera, node, CVector3{0.0f, 0.0f, 0.0f}, origin)) return;
    if (!ProjectDebugPoint(camera, node, CVector3{TRIPOD_LENGTH, 0.0f, 0.0f}, x)) return;
    if (!ProjectDebugPoint(camera, node, CVector3{0.0f, TRIPOD_LENGTH, 0.0f}, y)) return;
    if (!ProjectDebugPoint(camera, node, CVector3{0.0f, 0.0f, TRIPOD_LENGTH}, z)) return;
    DrawImageLine(image, origin, x, clip, DEBUG_RED);
    DrawImageLine(image, origin, y, clip, DEBUG_GREEN);
    DrawImageLine(image, origin, z, clip, DEBUG_BLUE);
    // Text comes after the lines, and a null pointer is drawn as an empty string.
    DrawImageText(image, origin, text ? text : "", clip, DEBUG_WHITE);
}

void DrawText3DFull(CImage& image, const CCamera& camera, const CTransform& node, const char* text) {
    DrawText3D(image, camera, node, text, ImageBounds(image));
}

void PutPixel3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& point,
                const ClipRect& clip, const uint32_t& colour) {
    ScreenPoint p;
    if (ProjectDebugPoint(camera, node, point, p)) PutImagePixel(image, p, clip, colour);
}

void PutPixel3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& point,
                    const uint32_t& colour) {
    PutPixel3D(image, camera, node, point, ImageBounds(image), colour);
}

void DrawAxes3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& from,
                const CVector3& to, const ClipRect& clip, const uint32_t& colour) {
    // A segment within one node is a link whose two ends share that node.
    DrawLink3D(image, camera, node, from, node, to, clip, colour);
}

void DrawAxes3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& from,
                    const CVector3& to, const uint32_t& colour) {
    DrawAxes3D(image, camera, node, from, to, ImageBounds(image), colour);
}

void DrawLink3D(CImage& image, const CCamera& camera, const CTransform& nodeA, const CVector3& pointA,
                const CTransform& nodeB, const CVector3& pointB, const ClipRect& clip,
                const uint32_t& colour) {
    ScreenPoint a, b;
    // A segment with one end too near is dropped whole; it is not shortened to the near plane.
    if (!ProjectDebugPoint(camera, nodeA, pointA, a)) return;
    if (!ProjectDebugPoint(camera, nodeB, pointB, b)) return;
    DrawImageLine(image, a, b, clip, colour);
}

void DrawLink3DFull(CImage& image, const CCamera& camera, const CTransform& nodeA, const CVector3& pointA,
                    const CTransform& nodeB, const CVector3& pointB, const uint32_t& colour) {
    DrawLink3D(image, camera, nodeA, pointA, nodeB, pointB, ImageBounds(image), colour);
}

// Starts each corner at the centre and adds plus or minus the half extent along each axis. With
// centre 0, half extents (1, 2, 3) and the coordinate axes, corner 0 is (-1, -2, 3) and corner 4
// is (-1, -2, -3).
void OrientedBoxCorners(const OrientedBox& box, CVector3 (&corners)[8]) {
    // Signs of the three half axes per corner.
    static constexpr float SIGNS[8][3] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                          {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    for (int k = 0; k < 8; ++k) {
        corners[k] = box.centre;
        for (int i = 0; i < 3; ++i) {
            const float h = SIGNS[k][i] * box.halfExtent[i];
            corners[k].x += h * box.axis[i].x;
            corners[k].y += h * box.axis[i].y;
            corners[k].z += h * box.axis[i].z;
        }
    }
}

// Corners 0 to 3 circle the face at maxY and 4 to 7 lie below them at minY. For a box from (0, 0,
// 0) to (1, 2, 3), corner 1 is (0, 2, 3) and corner 5 is (0, 0, 3).
void AxisBoxCorners(const DebugAxisBox& b, CVector3 (&corners)[8]) {
    corners[0].Set(b.minX, b.maxY, b.minZ);
    corners[1].Set(b.minX, b.maxY, b.maxZ);
    corners[2].Set(b.maxX, b.maxY, b.maxZ);
    corners[3].Set(b.maxX, b.maxY, b.minZ);
    corners[4].Set(b.minX, b.minY, b.minZ);
    corners[5].Set(b.minX, b.minY, b.maxZ);
    corners[6].Set(b.maxX, b.minY, b.maxZ);
    corners[7].Set(b.maxX, b.minY, b.minZ);
}

void DrawBox3D(CImage& image, const CCamera& camera, const CTransform& node, const OrientedBox& box,
               const ClipRect& clip, const uint32_t& colour) {
    CVector3 corners[8];
    OrientedBoxCorners(box, corners);
    DrawBoxEdges(image, camera, node, corners, clip, colour);
}

void DrawBox3DFull(CImage& image, const CCamera& camera, const CTransform& node, const OrientedBox& box,
                   const uint32_t& colour) {
    DrawBox3D(image, camera, node, box, ImageBounds(image), colour);
}

void DrawAxisBox3D(CImage& image, const CCamera& camera, const CTransform& node, const DebugAxisBox& box,
                   const ClipRect& clip, const uint32_t& colour) {
    CVector3 corners[8];
    AxisBoxCorners(box, corners);
    DrawBoxEdges(image, camera, node, corners, clip, colour);
}

void DrawAxisBox3DFull(CImage& image, const CCamera& camera, const CTransform& node, const DebugAxisBox& box,
                       const uint32_t& colour) {
    DrawAxisBox3D(image, camera, node, box, ImageBounds(image), colour);
}

void DrawPolygons3D(CImage& image, const CCamera& camera, const CTransform& node,
                    const std::vector<CVector3>& vertices, const std::vector<DebugPolygon>& polygons,
                    const ClipRect& clip, const uint32_t& colour) {
    const size_t count = vertices.size();
    auto edge = [&](uint32_t a, uint32_t b) {
        // Both indices are checked before either vertex is read; a bad index loses only the edges
        // that use it.
        if (a < count && b < count) DrawAxes3D(image, camera, node, vertices[a], vertices[b], clip, colour);
    };
    for (const DebugPolygon& polygon : polygons) {
        // An empty polygon has no first or last index for the closing edge to read.
        if (polygon.empty()) continue;
        for (size_t k = 0; k + 1 < polygon.size(); ++k)
            edge(polygon[k], polygon[k + 1]);
        // Closes the outline: indices 0, 1, 2 give edges 0-1, 1-2 and 0-2. With two indices the
        // same segment is drawn twice, with one it shrinks to a point.
        edge(polygon[0], polygon.back());
    }
}

void DrawPolygons3DFull(CImage& image, const CCamera& camera, const CTransform& node,
                        const std::vector<CVector3>& vertices, const std::vector<DebugPolygon>& polygons,
                        const uint32_t& colour) {
    DrawPolygons3D(image, camera, node, vertices, polygons, ImageBounds(image), colour);
}

// Every dot is projected separately, so a sphere that reaches past the near plane loses only the
// dots that are too near.
void DrawSphere3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& centre,
                  float radius, const uint32_t& colour) {
    PutPixel3DFull(image, camera, node, centre, DEBUG_WHITE);
    for (int azimuth = 0; azimuth <= 340; azimuth += 20) {
        const float a = static_cast<float>(azimuth) * DEGREES_TO_RADIANS;
        // Past 90 degrees the cosine is negative and the dot falls on the opposite side: azimuth 0
        // with elevation 100 meets azimuth 180 with elevation 80. The 162 dots therefore cover 90
        // distinct places, apart from rounding. The sine stays at or above 0, which keeps z from
        // falling below the centre for a positive radius.
        for (int elevation = 0; elevation <= 160; elevation += 20) {
            const float e = static_cast<float>(elevation) * DEGREES_TO_RADIANS;
            const CVector3 dot{centre.x + radius * (std::cos(a) * std::cos(e)),
                               centre.y + radius * (std::sin(a) * std::cos(e)),
                               centre.z + radius * std::sin(e)};
            PutPixel3DFull(image, camera, node, dot, colour);
        }
    }
}

void DrawPoint3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& point,
                 const char* text, const ClipRect& clip, const uint32_t& colour) {
    ScreenPoint p;
    // Null text is drawn as an empty string.
    if (ProjectDebugPoint(camera, node, point, p)) DrawImageText(image, p, text ? text : "", clip, colour);
}

void DrawPoint3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& point,
                     const char* text, const uint32_t& colour) {
    DrawPoint3D(image, camera, node, point, text, ImageBounds(image), colour);
}

} // namespace Zarngen
