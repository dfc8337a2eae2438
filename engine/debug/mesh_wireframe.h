// Outlines of the visible faces of a render mesh as a camera sees it: the mesh runs through a pipeline
// kept for this drawing, each kept face becomes a screen polygon clipped at the near and far planes,
// and its edges are drawn into the locked image. Also a single face with its corner normals.
#pragma once

#include <cstdint>

#include "engine/core/transform.h"
#include "engine/image/clip_rect.h"
#include "engine/image/draw.h"
#include "engine/image/image.h"
#include "engine/render/mesh_pipeline.h"

namespace Zarngen {

class CCamera;
class CRenderMesh;

// The polygon of the face being drawn and where it goes.
struct WireframePolygonBuffer {
    static constexpr uint32_t CAPACITY = 64;
    ScreenPoint points[CAPACITY];
    uint32_t count = 0; // the next free entry
    uint8_t faceByte = 0;
    CImage* image = nullptr;
    ClipRect clip{0, 0, 0, 0};
    uint32_t colour = 0;
};

// What the wireframe drawing has counted since start-up (or the last reset by a test).
struct WireframeCounters {
    uint32_t facesVisited = 0;
    uint32_t facesKept = 0;
    double drawStart = 0.0; // clock time of the last drawing stage's start
    double drawTime = 0.0;  // seconds spent in drawing stages
};

// The pipeline reserved for wireframes: 2048 vertices and faces to start with, no lights.
extern CMeshPipeline WireframePipeline;
extern WireframePolygonBuffer WireframePolygon;
extern WireframeCounters WireframeStats;

// The colour word of the next lines.
void SetWireframeColour(const uint32_t& colour);

void DrawMeshWireframe(CImage& image, const CCamera& camera, const CTransform& node, const CRenderMesh& mesh,
                       const ClipRect& clip, const uint32_t& colour);
void DrawMeshWireframeFull(CImage& image, const CCamera& camera, const CTransform& node,
                           const CRenderMesh& mesh, const uint32_t& colour);
// The same for a mesh whose vertex runs follow the children of the skeleton node; no time is kept.
void DrawSkinnedMeshWireframe(CImage& image, const CCamera& camera, const CTransform& skeleton,
                              const CRenderMesh& mesh, const ClipRect& clip, const uint32_t& colour);
void DrawSkinnedMeshWireframeFull(CImage& image, const CCamera& camera, const CTransform& skeleton,
                                  const CRenderMesh& mesh, const uint32_t& colour);

// The face loops over what the pipeline holds after a transform, one per projection.
void DrawWireframeFacesPerspective(const CCamera& camera, const CRenderMesh& mesh);
void DrawWireframeFacesOrthographic(const CCamera& camera, const CRenderMesh& mesh);
void DrawWireframeFacesFocal(const CCamera& camera, const CRenderMesh& mesh);

// One face unless it faces away from the eye, with its corner normals (50 units, grey) when the mesh
// has them; a face index past the mesh draws nothing.
void DrawMeshFace3D(CImage& image, const CCamera& camera, const CTransform& node, const CRenderMesh& mesh,
                    uint32_t face, const ClipRect& clip, const uint32_t& colour);
void DrawMeshFace3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CRenderMesh& mesh,
                        uint32_t face, const uint32_t& colour);

} // namespace Zarngen
