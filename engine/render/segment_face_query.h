// CSegmentFaceQuery: the faces of a skinned instance, in its current pose, that a segment crosses or
// passes within a radius of.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/vector3.h"
#include "engine/render/mesh_part.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/point_geometry.h"

namespace Zarngen {

// A world-space point and the face's position in the mesh's face list.
struct SegmentFaceHit {
    CVector3 point;
    uint16_t face;
};

// Receives each hit at once instead of the hit list.
using SegmentFaceCallback = void (*)(CVector3 point, int32_t face);

// Reused for many queries: both arrays keep their storage and only grow. Hits stand in face order.
class CSegmentFaceQuery {
  public:
    // Faces the segment crosses; side mask 1 front faces, 2 back faces.
    void FindCrossings(const SkeletonNode& instance, const CRenderMesh& mesh, const CVector3& start,
                       const CVector3& end, uint32_t sideMask, SegmentFaceCallback callback = nullptr);
    // Faces whose closest point lies strictly within the radius of the segment, with that point. The side
    // mask is accepted and has no effect.
    void FindClosest(const SkeletonNode& instance, const CRenderMesh& mesh, const CVector3& start,
                     const CVector3& end, float radius, uint32_t sideMask,
                     SegmentFaceCallback callback = nullptr);

    // World positions of the last instance's vertices, in the mesh's vertex order.
    std::vector<CVector3> posedVertices;
    std::vector<SegmentFaceHit> hits;

  private:
    // Poses the vertices and tests the segment against their box grown by the margin.
    bool Pose(const SkeletonNode& instance, const CRenderMesh& mesh, const CVector3& start,
              const CVector3& end, float margin);
    void Report(const CVector3& point, uint32_t face, SegmentFaceCallback callback);
};

// The point of the segment and the point of the triangle closest to each other, in this order.
PointPair& ClosestPointsSegmentTriangle(PointPair& result, const CVector3& start, const CVector3& end,
                                        const CVector3& a, const CVector3& b, const CVector3& c);

} // namespace Zarngen
