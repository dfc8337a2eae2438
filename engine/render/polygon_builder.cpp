// Immediate polygons: world points projected by the polygon camera into deferred records.
#include "engine/core/relative_pose.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace Zarngen {

// Projects immediate polygons point by point into the deferred lists that the mesh renderer holds.
// SetPolygonFrame fixes the camera and the pose that takes points into its space, BeginPolygon
// appends an open record, AddPolygonVertex fills the last record and EndPolygon closes it. The
// calls must come in that order, because the open polygon is simply the last entry of
// deferredPolygons. The camera is kept by pointer, so it must outlive the points added.
void CMeshRenderer::SetPolygonFrame(CCamera& camera, const CTransform& reference) {
    RelativePose pose;
    pose.RelativeTransform(camera.frame, reference, RelativePose::MODE_FULL);
    immediateFrame.translation = pose.translation;
    immediateFrame.rotation = pose.matrix;
    immediateFrame.scale = pose.scale;
    immediateCamera = &camera;
}

DeferredPolygon& CMeshRenderer::BeginPolygon(uint32_t perDrawWord) {
    DeferredPolygon face;
    face.faceFlags = 0;
    face.attributes = DA_DIFFUSE | DA_SPECULAR | DA_TEX1 | DA_TEX2;
    face.vertexCount = 0;
    face.depthKey = 0.0f;
    face.material = immediateMaterial;
    face.textureMaterial = nullptr;
    face.firstVertex = static_cast<uint32_t>(deferredVertices.Count());
    face.drawWord = perDrawWord;
    return deferredPolygons.Append(face);
}

CVector3& CMeshRenderer::TransformPointByFrame(CVector3& result, const ImmediateFrame& frame,
                                               const CVector3& p) {
    const auto& m = frame.rotation.m;
    const CVector3& t = frame.translation;
    return result.Set(t.x + m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z,
                      t.y + m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                      t.z + m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z);
}

void CMeshRenderer::AddPolygonVertex(const CVector3& point) {
    if (deferredPolygons.Empty() || !immediateCamera) return;
    DeferredPolygon& face = deferredPolygons[deferredPolygons.Count() - 1];
    // A count of -1 marks a polygon already given up, so its later points are ignored until
    // EndPolygon drops the record.
    if (face.vertexCount == -1) return;
    CVector3 c;
    TransformPointByFrame(c, immediateFrame, point);
    const CCamera& camera = *immediateCamera;
    const uint8_t code = camera.Classify(c);
    // One near-clipped point gives up the whole polygon, and leaving here keeps its depth out of
    // the division below.
    if (code & CLIP_NEAR) {
        face.vertexCount = -1;
        return;
    }
    const float r = 1.0f / c.z;
    immediateVertex.x = r * (camera.scaleX * c.x) + camera.centreX;
    immediateVertex.y = r * (camera.scaleY * c.y) + camera.centreY;
    immediateVertex.z = camera.depthA - r * camera.depthB;
    immediateVertex.rhw = r;
    deferredVertices.Append(immediateVertex);
    face.faceFlags |= code;
    face.depthKey += r;
    face.vertexCount += 1;
}

DeferredPolygon* CMeshRenderer::EndPolygon() {
    if (deferredPolygons.Empty()) return nullptr;
    DeferredPolygon& face = deferredPolygons[deferredPolygons.Count() - 1];
    if (face.vertexCount == -1) {
        deferredPolygons.RemoveLast();
        return nullptr;
    }
    // depthKey becomes the mean of 1/z: depths 2 and 4 give (0.5 + 0.25) / 2 = 0.375.
    if (face.vertexCount > 0) face.depthKey /= static_cast<float>(face.vertexCount);
    return &face;
}

} // namespace Zarngen
