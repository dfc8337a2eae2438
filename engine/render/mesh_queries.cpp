/*
 * Reads render meshes for geometry tests and projects points to the screen. The functions share no
 * state: one wraps the mesh's arrays as borrowed face data, one folds posed skinned vertices into
 * an axis-aligned box, and one carries a point from its frame through world and camera space to
 * the screen. World transforms must be current before they are read, so the projection refreshes
 * both frames first.
 */
#include "engine/render/mesh_queries.h"

#include <algorithm>
#include <cmath>

#include "engine/core/quaternion.h"
#include "engine/scene/instance_box.h"

namespace Zarngen {

MeshFaces FacesOf(const CRenderMesh& mesh) {
    MeshFaces faces;
    faces.positions = mesh.positions.data();
    faces.faceIndices = mesh.faces.data();
    faces.facePlanes = mesh.facePlanes.data();
    faces.edgePlanes = mesh.edgePlanes.data();
    faces.vertexCount = mesh.vertexCount;
    // The smallest complete count wins; edge planes and corner indices come three per face. With
    // 10 faces but 27 edge planes, 27 / 3 leaves 9.
    std::size_t count = mesh.faceCount;
    count = std::min(count, mesh.facePlanes.size());
    count = std::min(count, mesh.edgePlanes.size() / 3);
    count = std::min(count, mesh.faces.size() / 3);
    faces.faceCount = static_cast<uint32_t>(count);
    return faces;
}

OrientedBox& ComputeInstanceBox(OrientedBox& result, const CTransform& reference,
                                const SkeletonNode& instance, const CRenderMesh& mesh) {
    BoxExtremes extremes;
    ForEachPosedVertex(reference, instance, mesh, [&](std::size_t, const CVector3& p) { extremes.Fold(p); });
    // Halves taken first, so that the untouched extremes give finite half extents.
    const CVector3 centre{extremes.min.x * 0.5f + extremes.max.x * 0.5f,
                          extremes.min.y * 0.5f + extremes.max.y * 0.5f,
                          extremes.min.z * 0.5f + extremes.max.z * 0.5f};
    return result.Set(centre, CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1},
                      extremes.max.x * 0.5f - extremes.min.x * 0.5f,
                      extremes.max.y * 0.5f - extremes.min.y * 0.5f,
                      extremes.max.z * 0.5f - extremes.min.z * 0.5f);
}

PointResult ProjectPointToScreen(const CCamera& camera, const CTransform& frame, const CVector3& p) {
    camera.frame.UpdateWorld();
    frame.UpdateWorld();
    CVector3 scaled, world, offset, view;
    p.Scale(scaled, frame.worldScale);
    QuatRotate(world, frame.worldRotation, scaled).Add(world, frame.worldPosition);
    world.Sub(offset, camera.frame.worldPosition);
    // Undoes the camera's pose in reverse order: position subtracted, rotation inverted, scale
    // divided out. The camera's world scale must not be 0.
    QuatInverseRotate(view, camera.frame.worldRotation, offset).ScaleBy(1.0f / camera.frame.worldScale);
    if (camera.Classify(view) & 16) return PointResult{p, false};
    CVector3 screen;
    camera.Project(screen, view);
    return PointResult{screen, true};
}

} // namespace Zarngen
