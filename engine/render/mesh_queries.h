// The geometry tests that read a render mesh: its faces with their face and edge planes, the box of a
// skinned instance as posed now, and the screen position of a point seen by a camera.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/core/oriented_box.h"
#include "engine/core/relative_pose.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_part.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/face_geometry.h"
#include "engine/scene/point_geometry.h"

namespace Zarngen {

// The mesh's face data for the face tests. Only faces that have all their planes and corners are
// offered, so a mesh built without edge planes gives no face to test.
MeshFaces FacesOf(const CRenderMesh& mesh);

inline FaceHit IntersectFaceSegment(const CVector3& a, const CVector3& b, const CRenderMesh& mesh,
                                    uint32_t face, uint32_t sideFlags) {
    return IntersectFaceSegment(a, b, FacesOf(mesh), face, sideFlags);
}

inline FaceHit CollideSphereFace(const CVector3& c, float r, const CRenderMesh& mesh, uint32_t face,
                                 uint32_t flags, float margin) {
    return CollideSphereFace(c, r, FacesOf(mesh), face, flags, margin);
}

inline SphereContact CollideMovingSphereFace(const CVector3& s, const CVector3& e, float r,
                                             const CRenderMesh& mesh, uint32_t face) {
    return CollideMovingSphereFace(s, e, r, FacesOf(mesh), face);
}

// Poses the vertices of a skinned instance, bone by bone in vertex order, into the frame of
// `reference`, calling visit(vertexIndex, point); vertices past the mesh's positions are left out.
template <class Visit>
void ForEachPosedVertex(const CTransform& reference, const SkeletonNode& instance, const CRenderMesh& mesh,
                        Visit&& visit) {
    const std::size_t vertexLimit = std::min<std::size_t>(mesh.vertexCount, mesh.positions.size());
    std::size_t cursor = 0;
    std::size_t ordinal = 0;
    for (const BonePart& bone : instance.parts) {
        if (cursor >= vertexLimit) break;
        const std::size_t count = ordinal < mesh.boneVertexCounts.size() ? mesh.boneVertexCounts[ordinal] : 0;
        ++ordinal;
        if (count == 0) continue;
        RelativePose pose;
        pose.RelativeTransform(reference, bone, RelativePose::MODE_FULL);
        const std::size_t end = std::min(cursor + count, vertexLimit);
        for (std::size_t v = cursor; v < end; ++v) {
            CVector3 p;
            pose.matrix.Transform(p, mesh.positions[v]).Add(p, pose.translation);
            visit(v, p);
        }
        cursor = end;
    }
}

// The box, in the reference node's frame, of the instance's vertices as its bones pose them now: the
// k-th bone carries the k-th run of the mesh's vertices. Identity axes. An instance whose bones carry
// no vertex gives centre 0 and half extents of -3.4028235e38.
OrientedBox& ComputeInstanceBox(OrientedBox& result, const CTransform& reference,
                                const SkeletonNode& instance, const CRenderMesh& mesh);

// Screen x, y and 1/z of point P of the frame as the camera sees it; {P, false} when it lies nearer
// than the near plane.
PointResult ProjectPointToScreen(const CCamera& camera, const CTransform& frame, const CVector3& p);

} // namespace Zarngen
