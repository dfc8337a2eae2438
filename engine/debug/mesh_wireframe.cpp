/*
 * Turns the faces of a mesh that survive culling into screen polygons and draws their edges into
 * an image. A mesh draw stores the image, clip and colour in the shared polygon buffer, runs the
 * mesh through the shared pipeline, then walks the resulting face codes, refilling the buffer for
 * each kept face. Pipeline, buffer and counters are globals, so two draws must not run at the same
 * time. The single-face path uses none of them: it does its own facing test in the node's frame.
 */
#include "engine/debug/mesh_wireframe.h"

#include "engine/core/clock.h"
#include "engine/core/quaternion.h"
#include "engine/debug/debug_draw_3d.h"
#include "engine/render/camera.h"
#include "engine/render/render_flags.h"
#include "engine/render/render_mesh.h"
#include "engine/render/render_mesh_view.h"

namespace Zarngen {

CMeshPipeline WireframePipeline(PIPELINE_CAPACITY_STEP, PIPELINE_CAPACITY_STEP, 0);
WireframePolygonBuffer WireframePolygon;
WireframeCounters WireframeStats;

namespace {

constexpr uint32_t WIREFRAME_FLAGS = RF_UNUSED_4000000 | RF_OCCLUSION | RF_BOX_TEST | RF_TRANSFORM;
constexpr uint32_t WIREFRAME_SKINNED_FLAGS = WIREFRAME_FLAGS | RF_DEFORMING;
constexpr uint32_t WIREFRAME_TWO_NODE_FLAGS = RF_DEFORMING | RF_TWO_NODE;
constexpr uint32_t NORMAL_COLOUR = 0xFF808080;
constexpr float NORMAL_LENGTH = 50.0f;

// Casting a float outside the int32_t range is undefined in C++, so the ends are held first, and
// NaN, the one value unequal to itself, gives 0. In range, -3.7 gives -3.
int32_t Truncate(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return 2147483647;
    if (value <= -2147483520.0f) return -2147483647;
    return static_cast<int32_t>(value);
}

void Append(int32_t x, int32_t y) {
    WireframePolygonBuffer& p = WireframePolygon;
    if (p.count < WireframePolygonBuffer::CAPACITY) p.points[p.count++] = ScreenPoint(x, y);
}

// Projects the points where an edge crosses a clip plane; whole corners take the pipeline's screen
// point. With centreX 320, scaleX 300, x 2 and z 10 the column is 320 + 60 = 380.
struct PerspectiveProjection {
    const CCamera& camera;
    void operator()(float x, float y, float z) const {
        Append(Truncate(camera.centreX + x * camera.scaleX / z),
               Truncate(camera.centreY + y * camera.scaleY / z));
    }
};

struct OrthographicProjection {
    const CCamera& camera;
    void operator()(float x, float y, float) const {
        Append(Truncate(camera.centreX + x * camera.scaleX), Truncate(camera.centreY + y * camera.scaleY));
    }
};

// Follows the line from the point to the focal point as far as the plane z = 0; s is 0 at the
// point and 1 at the focal point. With f.z = -10 and z = 10, s is 0.5, the midpoint. A depth equal
// to f.z would divide by zero.
struct FocalProjection {
    const CCamera& camera;
    void operator()(float x, float y, float z) const {
        const CVector3& f = camera.eyePoint;
        const float s = z / (z - f.z);
        Append(Truncate(camera.centreX + camera.scaleX * (s * f.x + (1.0f - s) * x)),
               Truncate(camera.centreY + camera.scaleY * (s * f.y + (1.0f - s) * y)));
    }
};

// Appends the crossing of the edge from P to C with the plane z = depth.
template <typename Projection>
void Crossing(const Projection& project, const ViewVertex& p, const ViewVertex& c, float depth) {
    // The callers pass ends whose codes put them on different sides of depth, so the divisor is
    // not zero. With p.z 4, c.z 12 and depth 10, t is 0.75.
    const float t = (depth - p.z) / (c.z - p.z);
    project(p.x + t * (c.x - p.x), p.y + t * (c.y - p.y), depth);
}

void AppendScreenPoint(uint32_t vertex) {
    const ProjectedPoint& s = WireframePipeline.screenVertices[vertex];
    Append(Truncate(s.x), Truncate(s.y));
}

// Closed outline p0 .. p(n-1): first p0 to p(n-1), then each point to the one before it.
void DrawPolygon() {
    const WireframePolygonBuffer& p = WireframePolygon;
    if (p.count < 3 || !p.image) return;
    DrawImageLine(*p.image, p.points[0], p.points[p.count - 1], p.clip, p.colour);
    for (uint32_t k = 1; k < p.count; ++k)
        DrawImageLine(*p.image, p.points[k], p.points[k - 1], p.clip, p.colour);
}

// Reads the codes and points the last transform left in the pipeline, so mesh must be the one just
// transformed. Faces without a near or far bit take their three screen points directly; the others
// are clipped edge by edge.
template <typename Projection>
void DrawFaces(const CCamera& camera, const RenderMeshView& mesh, const Projection& project) {
    CMeshPipeline& pipeline = WireframePipeline;
    const uint8_t* faceCodes = pipeline.drawFaceCodes;
    if (!faceCodes || !mesh.faces) return;
    const uint32_t faceCount =
        mesh.faceCount < pipeline.faceCapacity ? mesh.faceCount : pipeline.faceCapacity;
    for (uint32_t f = 0; f < faceCount; ++f) {
        ++WireframeStats.facesVisited;
        const uint8_t code = faceCodes[f];
        if (code & CODE_CULLED) continue;
        ++WireframeStats.facesKept;
        WireframePolygon.count = 0;
        WireframePolygon.faceByte = code;
        const uint16_t v[3] = {mesh.faces[3 * f], mesh.faces[3 * f + 1], mesh.faces[3 * f + 2]};
        if (v[0] >= mesh.vertexCount || v[1] >= mesh.vertexCount || v[2] >= mesh.vertexCount) continue;
        if (!(code & (CLIP_NEAR | CLIP_FAR))) {
            for (uint16_t vertex : v)
                AppendScreenPoint(vertex);
        } else {
            const float nearZ = camera.nearPlane;
            const float farZ = camera.farPlane;
            // Each edge runs from p to c and adds its crossings in that order, then c if it lies
            // between the planes; p is added as the c of another edge. With v0 before the near
            // plane and the others inside, the edges give a crossing, a crossing and v1, then v2:
            // a quad.
            static constexpr int EDGES[3][2] = {{2, 0}, {0, 1}, {1, 2}};
            for (const auto& edge : EDGES) {
                const uint16_t pi = v[edge[0]], ci = v[edge[1]];
                const ViewVertex& p = pipeline.viewVertices[pi];
                const ViewVertex& c = pipeline.viewVertices[ci];
                const uint8_t pc = pipeline.vertexCodes[pi], cc = pipeline.vertexCodes[ci];
                const bool pNear = pc & CLIP_NEAR, pFar = !pNear && (pc & CLIP_FAR);
                if (cc & CLIP_NEAR) {
                    if (pNear) continue;
                    // An edge from beyond the far plane to before the near plane meets far first;
                    // swapping the two would put the outline's points out of order.
                    if (pFar) Crossing(project, p, c, farZ);
                    Crossing(project, p, c, nearZ);
                } else if (cc & CLIP_FAR) {
                    if (pFar) continue;
                    if (pNear) Crossing(project, p, c, nearZ);
                    Crossing(project, p, c, farZ);
                } else {
                    if (pNear) Crossing(project, p, c, nearZ);
                    if (pFar) Crossing(project, p, c, farZ);
                    AppendScreenPoint(ci);
                }
            }
        }
        DrawPolygon();
    }
}

uint32_t ProjectionLoop(const CCamera& camera) {
    return ProjectionFlags(camera.Kind());
}

// Clipped points are projected here but whole corners by the pipeline, so both must follow
// camera.Kind(); a mismatch would tear clipped faces apart.
void RunFaceLoop(const CCamera& camera, const RenderMeshView& mesh) {
    switch (ProjectionLoop(camera)) {
    case 0:
        DrawFaces(camera, mesh, PerspectiveProjection{camera});
        break;
    case RF_PROJ_ORTHO:
        DrawFaces(camera, mesh, OrthographicProjection{camera});
        break;
    case RF_PROJ_PLANE:
        DrawFaces(camera, mesh, FocalProjection{camera});
        break;
    default:
        break; // both bits: nothing is drawn
    }
}

// Keeps a pointer to the image, which later face loops draw through, so the image must outlive
// them; clip and colour are copied.
void BeginWireframe(CImage& image, const ClipRect& clip, const uint32_t& colour) {
    WireframePolygon.image = &image;
    WireframePolygon.clip = clip;
    SetWireframeColour(colour);
}

// Point of the world carried into the node's frame.
CVector3 IntoNode(const CTransform& node, const CVector3& world) {
    CVector3 offset, local;
    // Undoes the node's transform in reverse: offset, then rotation, then scale. The node's world
    // values must be current and its scale not zero.
    world.Sub(offset, node.worldPosition);
    QuatInverseRotate(local, node.worldRotation, offset);
    return local.Set(local.x / node.worldScale, local.y / node.worldScale, local.z / node.worldScale);
}

} // namespace

void SetWireframeColour(const uint32_t& colour) {
    WireframePolygon.colour = colour;
}

void DrawMeshWireframe(CImage& image, const CCamera& camera, const CTransform& node, const CRenderMesh& mesh,
                       const ClipRect& clip, const uint32_t& colour) {
    BeginWireframe(image, clip, colour);
    uint32_t flags = WIREFRAME_FLAGS | ProjectionFlags(camera.Kind());
    if (mesh.flags & MESH_DEFORMING) flags |= WIREFRAME_TWO_NODE_FLAGS;
    const RenderMeshView view = ViewOf(mesh);
    WireframePipeline.Transform(camera, node, view, flags);
    // A plane bit in the common code ends the draw before the face loop. The clock starts after
    // this test, so drawTime holds face loops and not transforms.
    if (WireframePipeline.commonCode & CODE_PLANES) return;
    WireframeStats.drawStart = ClockNow();
    RunFaceLoop(camera, view);
    WireframeStats.drawTime += ClockNow() - WireframeStats.drawStart;
}

void DrawMeshWireframeFull(CImage& image, const CCamera& camera, const CTransform& node,
                           const CRenderMesh& mesh, const uint32_t& colour) {
    DrawMeshWireframe(image, camera, node, mesh, ImageBounds(image), colour);
}

void DrawSkinnedMeshWireframe(CImage& image, const CCamera& camera, const CTransform& skeleton,
                              const CRenderMesh& mesh, const ClipRect& clip, const uint32_t& colour) {
    BeginWireframe(image, clip, colour);
    const uint32_t flags = WIREFRAME_SKINNED_FLAGS | ProjectionFlags(camera.Kind());
    const RenderMeshView view = ViewOf(mesh);
    WireframePipeline.TransformSkinned(camera, skeleton, view, flags);
    if (WireframePipeline.commonCode & CODE_PLANES) return;
    RunFaceLoop(camera, view);
}

void DrawSkinnedMeshWireframeFull(CImage& image, const CCamera& camera, const CTransform& skeleton,
                                  const CRenderMesh& mesh, const uint32_t& colour) {
    DrawSkinnedMeshWireframe(image, camera, skeleton, mesh, ImageBounds(image), colour);
}

// Image, clip and colour are those of the last mesh draw. The camera's kind is not checked, so the
// caller must pick the loop that fits it.
void DrawWireframeFacesPerspective(const CCamera& camera, const CRenderMesh& mesh) {
    DrawFaces(camera, ViewOf(mesh), PerspectiveProjection{camera});
}

void DrawWireframeFacesOrthographic(const CCamera& camera, const CRenderMesh& mesh) {
    DrawFaces(camera, ViewOf(mesh), OrthographicProjection{camera});
}

void DrawWireframeFacesFocal(const CCamera& camera, const CRenderMesh& mesh) {
    DrawFaces(camera, ViewOf(mesh), FocalProjection{camera});
}

void DrawMeshFace3D(CImage& image, const CCamera& camera, const CTransform& node, const CRenderMesh& mesh,
                    uint32_t face, const ClipRect& clip, const uint32_t& colour) {
    const RenderMeshView view = ViewOf(mesh);
    if (face >= view.faceCount) return;
    const uint16_t v[3] = {view.faces[3 * face], view.faces[3 * face + 1], view.faces[3 * face + 2]};
    if (v[0] >= view.vertexCount || v[1] >= view.vertexCount || v[2] >= view.vertexCount) return;
    const CTransform& eye = camera.frame;
    if (!eye.worldValid) eye.UpdateWorld();
    if (!node.worldValid) node.UpdateWorld();

    // The eye and its viewing direction in the node's frame.
    const CVector3 eyeAt = IntoNode(node, eye.worldPosition);
    CVector3 forward, ahead;
    // The eye and a point ahead of it are both carried into the node; their difference is the
    // viewing direction there. Its length is of no matter, since just the sign of a dot product is
    // used.
    QuatRotate(forward, eye.worldRotation, CVector3{0.0f, 0.0f, eye.worldScale});
    eye.worldPosition.Add(ahead, forward);
    CVector3 direction;
    IntoNode(node, ahead).Sub(direction, eyeAt);

    const float* plane = view.facePlanes + 4 * face;
    const CVector3 normal{plane[0], plane[1], plane[2]};
    const CVector3* positions = view.positions;
    // Under perspective the view ray changes from face to face, so the eye-to-corner vector is
    // tested; other kinds use the one viewing direction. A normal (0, 0, -1) with the corner 5
    // ahead of the eye on z gives -5 and is drawn; 0, a face seen edge-on, is not.
    if (camera.Kind() & PROJECTION_PERSPECTIVE) {
        CVector3 toFace;
        positions[v[0]].Sub(toFace, eyeAt);
        if (DotProduct(normal, toFace) >= 0.0f) return;
    } else if (DotProduct(normal, direction) >= 0.0f) {
        return;
    }

    // Corner normals: the vertex normal of the corner's output vertex.
    const bool withNormals = mesh.normalCount != 0;
    auto cornerNormal = [&](int corner) {
        // Normals are stored per output vertex, so the corner is looked up first: corner 2 of face
        // 4 is entry 14. A corner with no entry or no normal draws nothing.
        const size_t c = 3 * static_cast<size_t>(face) + static_cast<size_t>(corner);
        if (c >= mesh.cornerVertices.size()) return;
        const uint16_t output = mesh.cornerVertices[c];
        if (output >= mesh.normals.size()) return;
        const Vector3Slot& n = mesh.normals[output];
        const CVector3& p = positions[v[corner]];
        const CVector3 tip{p.x + NORMAL_LENGTH * n.x, p.y + NORMAL_LENGTH * n.y, p.z + NORMAL_LENGTH * n.z};
        DrawAxes3D(image, camera, node, p, tip, clip, NORMAL_COLOUR);
    };
    DrawAxes3D(image, camera, node, positions[v[0]], positions[v[2]], clip, colour);
    if (withNormals) cornerNormal(0);
    DrawAxes3D(image, camera, node, positions[v[0]], positions[v[1]], clip, colour);
    DrawAxes3D(image, camera, node, positions[v[1]], positions[v[2]], clip, colour);
    if (withNormals) {
        cornerNormal(1);
        cornerNormal(2);
    }
}

void DrawMeshFace3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CRenderMesh& mesh,
                        uint32_t face, const uint32_t& colour) {
    DrawMeshFace3D(image, camera, node, mesh, face, ImageBounds(image), colour);
}

} // namespace Zarngen
