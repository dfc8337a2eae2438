/*
 * Finds the faces of a posed mesh that a segment crosses or passes within a radius of. Both
 * queries first call Pose, which fills the shared vertex list and rejects the mesh early if the
 * segment misses its bounding box, then walk the faces and hand each match to Report. Matches come
 * in face order, not sorted by distance, and go either to the callback or to the hits list. Since
 * that list and the posed vertices are members, each query overwrites those of the one before.
 */
#include "engine/render/segment_face_query.h"

#include <algorithm>

#include "engine/core/oriented_box.h"
#include "engine/render/mesh_queries.h"
#include "engine/render/segment_triangle.h"
#include "engine/scene/box_geometry.h"
#include "engine/scene/face_geometry.h"
#include "engine/scene/instance_box.h"

namespace Zarngen {

bool CSegmentFaceQuery::Pose(const SkeletonNode& instance, const CRenderMesh& mesh, const CVector3& start,
                             const CVector3& end, float margin) {
    // Cleared before any early return, so a miss leaves an empty list and not the previous query's
    // hits.
    hits.clear();
    posedVertices.clear();
    posedVertices.reserve(std::min<std::size_t>(mesh.vertexCount, mesh.positions.size()));
    BoxExtremes extremes;
    ForEachPosedVertex(*RootTransform, instance, mesh, [&](std::size_t, const CVector3& p) {
        // The index passed in is ignored, so face corners find their vertices only if these arrive
        // in index order without gaps.
        posedVertices.push_back(p);
        extremes.Fold(p);
    });
    if (posedVertices.empty()) return false;
    const CVector3& lo = extremes.min;
    const CVector3& hi = extremes.max;
    // The margin widens the box on every side so that faces merely near the segment survive the
    // test. Extremes 2 and 6 with margin 1 give 1 to 7: centre 4, half-extent 3.
    const CVector3 min{lo.x - margin, lo.y - margin, lo.z - margin};
    const CVector3 max{hi.x + margin, hi.y + margin, hi.z + margin};
    OrientedBox box;
    box.Set(CVector3{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f},
            CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1}, (max.x - min.x) * 0.5f,
            (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f);
    return OrientedBoxSegmentTest(start, end, box);
}

void CSegmentFaceQuery::Report(const CVector3& point, uint32_t face, SegmentFaceCallback callback) {
    // A callback replaces the list; hits then stays empty.
    if (callback)
        callback(point, static_cast<int32_t>(face));
    else
        hits.push_back(SegmentFaceHit{point, static_cast<uint16_t>(face)});
}

void CSegmentFaceQuery::FindCrossings(const SkeletonNode& instance, const CRenderMesh& mesh,
                                      const CVector3& start, const CVector3& end, uint32_t sideMask,
                                      SegmentFaceCallback callback) {
    if (!Pose(instance, mesh, start, end, 0.0f)) return;
    // Three indices make a face; taking the smaller count keeps the loop inside the index array
    // when the two disagree.
    const std::size_t faceCount = std::min<std::size_t>(mesh.faceCount, mesh.faces.size() / 3);
    const std::size_t posed = posedVertices.size();
    for (std::size_t f = 0; f < faceCount; ++f) {
        const uint16_t* corner = &mesh.faces[3 * f];
        if (corner[0] >= posed || corner[1] >= posed || corner[2] >= posed)
            continue; // a vertex no bone posed
        const FaceHit hit =
            IntersectSegmentTriangle(start, end, posedVertices[corner[0]], posedVertices[corner[1]],
                                     posedVertices[corner[2]], sideMask);
        if (hit.flags != 0) Report(hit.point, static_cast<uint32_t>(f), callback);
    }
}

void CSegmentFaceQuery::FindClosest(const SkeletonNode& instance, const CRenderMesh& mesh,
                                    const CVector3& start, const CVector3& end, float radius,
                                    uint32_t /*sideMask*/, SegmentFaceCallback callback) {
    // The box grows by the radius, otherwise a segment passing just outside it would lose faces
    // within reach.
    if (!Pose(instance, mesh, start, end, radius)) return;
    const float rr = radius * radius;
    const std::size_t faceCount = std::min<std::size_t>(mesh.faceCount, mesh.faces.size() / 3);
    const std::size_t posed = posedVertices.size();
    for (std::size_t f = 0; f < faceCount; ++f) {
        const uint16_t* corner = &mesh.faces[3 * f];
        if (corner[0] >= posed || corner[1] >= posed || corner[2] >= posed) continue;
        PointPair closest;
        ClosestPointsSegmentTriangle(closest, start, end, posedVertices[corner[0]], posedVertices[corner[1]],
                                     posedVertices[corner[2]]);
        CVector3 gap;
        closest.second.Sub(gap, closest.first);
        // The comparison is strict, so a radius of 0 reports nothing. With radius 2, a gap of (1,
        // 1, 1) has squared length 3 and counts, while (2, 0, 0) has 4 and does not. The reported
        // point lies on the face, not on the segment.
        if (gap.LengthSquared() < rr) Report(closest.second, static_cast<uint32_t>(f), callback);
    }
}

PointPair& ClosestPointsSegmentTriangle(PointPair& result, const CVector3& start, const CVector3& end,
                                        const CVector3& a, const CVector3& b, const CVector3& c) {
    CVector3 e1, e2, d;
    b.Sub(e1, a);
    c.Sub(e2, a);
    end.Sub(d, start);
    float s = 0.0f, u = 0.0f, w = 0.0f;
    // s is the fraction along the segment, and u and w are the weights of the two edges leaving a.
    // For s = 0.25 on a segment from (0, 0, 0) to (8, 0, 0), the first point is (2, 0, 0).
    SegmentTriangleDistance(SegmentShape{start, d}, TriangleShape{a, e1, e2}, &s, &u, &w);
    result.first.Set(start.x + s * d.x, start.y + s * d.y, start.z + s * d.z);
    result.second.Set(a.x + u * e1.x + w * e2.x, a.y + u * e1.y + w * e2.y, a.z + u * e1.z + w * e2.z);
    return result;
}

} // namespace Zarngen
