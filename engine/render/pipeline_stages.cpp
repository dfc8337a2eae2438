// The reference transform, cull and projection stages, and the kernel-family table.
#include <algorithm>
#include <cstddef>

#include "engine/core/quaternion.h"
#include "engine/core/relative_pose.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/render/pipeline_kernels.h"

namespace Zarngen {

namespace {

// Outcode of a camera-space point by the reference rules of projection kinds 1, 2 and 4.
inline uint8_t PointCode(const CCamera& camera, uint32_t kind, float x, float y, float z) {
    // The near and far tests exclude each other, as do left and right, and top and bottom, so a
    // point carries at most three plane bits. A point exactly on a plane counts as inside.
    uint8_t code = 0;
    if (z < camera.nearPlane)
        code = CLIP_NEAR;
    else if (z > camera.farPlane)
        code = CLIP_FAR;
    // The sides are tested by multiplying the slope by z instead of dividing x and y by z, so a
    // point at z = 0 needs no special case. With slopeLeft = -1, the point x = -12, z = 10 gives
    // -12 < -10 and gets CLIP_LEFT.
    if (kind == PROJECTION_PERSPECTIVE) {
        if (x < z * camera.slopeLeft)
            code |= CLIP_LEFT;
        else if (x > z * camera.slopeRight)
            code |= CLIP_RIGHT;
        if (y < z * camera.slopeTop)
            code |= CLIP_TOP;
        else if (y > z * camera.slopeBottom)
            code |= CLIP_BOTTOM;
        return code;
    }
    // The other coded kinds have no side slopes to test here, so the point is projected and its
    // screen position is compared with the viewport edges.
    CVector3 p{x, y, z}, s;
    camera.Project(s, p);
    if (static_cast<float>(camera.viewport.left) > s.x)
        code |= CLIP_LEFT;
    else if (static_cast<float>(camera.viewport.right) < s.x)
        code |= CLIP_RIGHT;
    if (static_cast<float>(camera.viewport.top) > s.y)
        code |= CLIP_TOP;
    else if (static_cast<float>(camera.viewport.bottom) < s.y)
        code |= CLIP_BOTTOM;
    return code;
}

// The kinds the coded transforms accept. They return early for any other kind, before a vertex is
// placed or coded, so this list must match the rules in PointCode.
inline bool CodedKind(uint32_t kind) {
    return kind == PROJECTION_PERSPECTIVE || kind == PROJECTION_ORTHOGRAPHIC || kind == PROJECTION_WINDOW_FAR;
}

// Matrix rows times the point, plus the translation: object space into camera space. The
// translation is added last and is not rotated.
inline void Place(ViewVertex& out, const RelativePose& r, const CVector3& p) {
    const auto& m = r.matrix.m;
    out.x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + r.translation.x;
    out.y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + r.translation.y;
    out.z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + r.translation.z;
}

// A world point taken into the node's object space.
CVector3 IntoObject(const CTransform& node, const CVector3& world) {
    // The world pose is cached and may be stale, so it is brought up to date before position,
    // rotation or scale is read.
    if (!node.worldValid) node.UpdateWorld();
    CVector3 offset, local;
    world.Sub(offset, node.worldPosition);
    QuatInverseRotate(local, node.worldRotation, offset);
    // Undoes the node's pose in reverse order: position, rotation, then scale. A zero scale is
    // taken as 1 to avoid dividing by zero. For an unrotated node at (10, 0, 0) with scale 2, the
    // world point (14, 0, 0) gives the offset (4, 0, 0) and the result (2, 0, 0).
    const float scale = node.worldScale == 0.0f ? 1.0f : node.worldScale;
    return local.Scale(offset, 1.0f / scale);
}

CVector3 CameraInObject(const CCamera& camera, const CTransform& node) {
    if (!camera.frame.worldValid) camera.frame.UpdateWorld();
    return IntoObject(node, camera.frame.worldPosition);
}

// The camera's forward axis in the node's object space.
CVector3 ForwardInObject(const CCamera& camera, const CTransform& node) {
    if (!camera.frame.worldValid) camera.frame.UpdateWorld();
    if (!node.worldValid) node.UpdateWorld();
    // A direction, so only the two rotations apply; position and scale are left out. The
    // orthographic cull uses just the sign of its dot product with a face normal.
    CVector3 forward{0.0f, 0.0f, 1.0f}, world, local;
    QuatRotate(world, camera.frame.worldRotation, forward);
    QuatInverseRotate(local, node.worldRotation, world);
    return local;
}

// The camera's window eye point in the node's object space.
CVector3 WindowEyeInObject(const CCamera& camera, const CTransform& node) {
    const CTransform& frame = camera.frame;
    if (!frame.worldValid) frame.UpdateWorld();
    CVector3 scaled, rotated, world;
    // The eye point is stored in the camera's own frame, so scale, rotation and position are
    // applied in that order to reach world space before it goes into the node's space.
    camera.eyePoint.Scale(scaled, frame.worldScale);
    QuatRotate(rotated, frame.worldRotation, scaled);
    rotated.Add(world, frame.worldPosition);
    return IntoObject(node, world);
}

} // namespace

// Adds a run of vertices to the codes already in commonCode (AND) and objectCode (OR), so several
// runs can build up one mesh. The caller seeds them with all ones and zero before the first run.
// Codes LEFT and LEFT | NEAR give a common code of LEFT, meaning all lie beyond that plane, and an
// object code of LEFT | NEAR, the planes crossed by at least one.
void CMeshPipeline::TransformCoded(const CCamera& camera, const RelativePose& relative,
                                   const RenderMeshView& mesh, uint32_t first, uint32_t count) {
    const uint32_t kind = camera.Kind();
    if (!CodedKind(kind)) return; // the caller's commonCode stays all ones: rejected
    // Work on local copies; the members are written back once after the loop.
    uint32_t common = commonCode, object = objectCode;
    for (uint32_t i = first; i < first + count; ++i) {
        ViewVertex& v = viewVertices[i];
        Place(v, relative, mesh.positions[i]);
        const uint8_t code = PointCode(camera, kind, v.x, v.y, v.z);
        vertexCodes[i] = code;
        common &= code;
        object |= code;
    }
    commonCode = common;
    objectCode = object;
}

void CMeshPipeline::TransformVertices(const CCamera& camera, const CTransform& node,
                                      const RenderMeshView& mesh, uint32_t flags) {
    RelativePose relative;
    relative.RelativeTransform(camera.frame, node, RelativePose::MODE_FULL);
    // A nonzero start value keeps a draw that skips the box test off the fully-inside path below,
    // so its vertices are coded one by one. Deforming draws skip the box test whatever the other
    // flags say.
    objectCode = CODE_PLANES;
    if ((flags & (RF_TRANSFORM | RF_BOX_TEST)) && !(flags & RF_DEFORMING))
        objectCode = camera.ClassifyInstanceBox(relative, mesh.box);
    // A rejected mesh leaves with a nonzero commonCode and without its vertices placed.
    // viewVertices and vertexCodes then still hold earlier contents and must not be used for this
    // mesh.
    if (objectCode & CLIP_OUT) {
        commonCode = CODE_PLANES;
        return;
    }
    // Comes after the box test so that a mesh already found outside costs no pyramid query.
    if (depthPyramid && (flags & RF_OCCLUSION) && !(flags & RF_DEFORMING) &&
        IsInstanceOccluded(camera, relative, mesh.box)) {
        commonCode = CODE_PLANES;
        return;
    }
    // The box is inside every plane, so no vertex needs testing. The codes must still be cleared:
    // a leftover CODE_USED from another mesh would make the projection treat an unused vertex as
    // needed.
    if (objectCode == 0) {
        commonCode = 0;
        for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
            vertexCodes[i] = 0;
            Place(viewVertices[i], relative, mesh.positions[i]);
        }
        return;
    }
    // The box result is dropped in favour of the exact vertex codes. All ones is the neutral start
    // for the AND and zero for the OR. A box that crosses a plane while no vertex does ends with
    // objectCode 0.
    objectCode = 0;
    commonCode = 0xFFFFFFFF;
    TransformCoded(camera, relative, mesh, 0, mesh.vertexCount);
}

// Places each vertex by one of two poses, the node's or its parent's, and codes it in the same
// pass. There is no box or occlusion test here, so rejection rests on the vertex codes alone.
void CMeshPipeline::TransformTwoNode(const CCamera& camera, const CTransform& node,
                                     const RenderMeshView& mesh, uint32_t) {
    RelativePose first, second;
    first.RelativeTransform(camera.frame, node, RelativePose::MODE_FULL);
    // A node without a parent (the root) follows itself with both kinds of vertex.
    second.RelativeTransform(camera.frame, node.parent ? *node.parent : node, RelativePose::MODE_FULL);
    objectCode = 0;
    commonCode = 0xFFFFFFFF;
    const uint32_t kind = camera.Kind();
    if (!CodedKind(kind)) return;
    uint32_t common = commonCode, object = objectCode;
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        // Bit 0 of the vertex's flag byte selects the parent. Without a flag array each vertex
        // follows the node.
        const bool followsParent = mesh.secondNodeFlags && (mesh.secondNodeFlags[i] & 1);
        ViewVertex& v = viewVertices[i];
        Place(v, followsParent ? second : first, mesh.positions[i]);
        const uint8_t code = PointCode(camera, kind, v.x, v.y, v.z);
        vertexCodes[i] = code;
        common &= code;
        object |= code;
    }
    commonCode = common;
    objectCode = object;
}

// Splits the positions into consecutive runs, the b-th run following the b-th child of the
// skeleton node. With 10 vertices and counts 4, 0, 3, vertices 0 to 3 follow the first child, 4 to
// 6 the third, and 7 to 9 the skeleton node. The codes are seeded once here and gathered over all
// runs.
void CMeshPipeline::TransformSkeleton(const CCamera& camera, const CTransform& skeleton,
                                      const RenderMeshView& mesh, uint32_t) {
    objectCode = 0;
    commonCode = 0xFFFFFFFF;
    uint32_t first = 0;
    const CTransform* child = skeleton.firstChild;
    RelativePose relative;
    for (uint32_t b = 0; b < mesh.boneCount && child && first < mesh.vertexCount;
         ++b, child = child->nextSibling) {
        uint32_t count = mesh.boneVertexCounts[b];
        // An empty run still uses up its child, because the loop step advances both the bone and
        // the sibling.
        if (count == 0) continue;
        // Counts that add up to more than the mesh holds are cut short, which keeps the run within
        // the position and vertex arrays.
        if (count > mesh.vertexCount - first) count = mesh.vertexCount - first;
        relative.RelativeTransform(camera.frame, *child, RelativePose::MODE_FULL);
        TransformCoded(camera, relative, mesh, first, count);
        first += count;
    }
    // Positions no run covers (counts that fall short of the vertex count, or too few children)
    // follow the skeleton node itself, so that no stale vertex is read.
    if (first < mesh.vertexCount) {
        relative.RelativeTransform(camera.frame, skeleton, RelativePose::MODE_FULL);
        TransformCoded(camera, relative, mesh, first, mesh.vertexCount - first);
    }
}

// Projects the eight box corners, takes the rectangle around them, and asks the pyramid whether it
// is hidden at the depth of the nearest corner. Using the nearest depth for the whole rectangle
// errs towards visible.
bool CMeshPipeline::IsInstanceOccluded(const CCamera& camera, const RelativePose& relative,
                                       const OrientedBox& box) {
    if (!depthPyramid) return false;
    CVector3 centre, placed, axes[3];
    relative.matrix.Transform(placed, box.centre);
    placed.Add(centre, relative.translation);
    // Each box axis is scaled to its half extent before it is turned into camera space, so a
    // corner is the centre plus or minus the three vectors. Bits 0, 1 and 2 of the corner number
    // choose the signs.
    for (int i = 0; i < 3; ++i) {
        CVector3 half;
        box.axis[i].Scale(half, box.halfExtent[i]);
        relative.matrix.Transform(axes[i], half);
    }
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f, largestQ = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const float s0 = (corner & 1) ? 1.0f : -1.0f;
        const float s1 = (corner & 2) ? 1.0f : -1.0f;
        const float s2 = (corner & 4) ? 1.0f : -1.0f;
        const float x = centre.x + s0 * axes[0].x + s1 * axes[1].x + s2 * axes[2].x;
        const float y = centre.y + s0 * axes[0].y + s1 * axes[1].y + s2 * axes[2].y;
        const float z = centre.z + s0 * axes[0].z + s1 * axes[1].z + s2 * axes[2].z;
        // A corner on or before the near plane has no usable projection, so the box counts as
        // visible.
        if (z <= camera.nearPlane) return false;
        // The largest 1/z belongs to the nearest corner: for corners between z = 4 and z = 10 it
        // is 0.25.
        const float q = 1.0f / z;
        const float px = x * q, py = y * q;
        if (corner == 0) {
            minX = maxX = px;
            minY = maxY = py;
            largestQ = q;
        } else {
            minX = px < minX ? px : minX;
            maxX = px > maxX ? px : maxX;
            minY = py < minY ? py : minY;
            maxY = py > maxY ? py : maxY;
            largestQ = q > largestQ ? q : largestQ;
        }
    }
    const float x0 = camera.scaleX * minX + camera.centreX, y0 = camera.scaleY * minY + camera.centreY;
    const float x1 = camera.scaleX * maxX + camera.centreX, y1 = camera.scaleY * maxY + camera.centreY;
    const ClipRect& v = camera.viewport;
    // A rectangle wholly outside the viewport is also reported as occluded, before the pyramid is
    // asked.
    if (x1 < static_cast<float>(v.left) || static_cast<float>(v.right) < x0 ||
        static_cast<float>(v.top) > y1 || static_cast<float>(v.bottom) < y0)
        return true;
    return QueryDepthPyramid(depthPyramid, x0, y0, x1, y1, largestQ) == 0;
}

// A face that faces the camera: inside the frustum it marks its corners used; otherwise it is
// culled when all three corners lie beyond one plane, else takes their codes and marks them used.
template <bool Inside>
static inline void MarkFrontFace(uint8_t* codes, uint8_t& faceCode, const uint16_t* face) {
    // With no plane bits to keep, the corner codes can simply be overwritten.
    if (Inside) {
        faceCode = 0;
        codes[face[0]] = CODE_USED;
        codes[face[1]] = CODE_USED;
        codes[face[2]] = CODE_USED;
        return;
    }
    const uint8_t c0 = codes[face[0]], c1 = codes[face[1]], c2 = codes[face[2]];
    // The mask matters because corners shared with earlier faces may already carry CODE_USED,
    // which must not count as a common plane. Three corners all beyond the left plane cull the
    // face; codes LEFT, RIGHT and 0 share nothing, so it stays with LEFT | RIGHT.
    if (c0 & c1 & c2 & CODE_PLANES) {
        faceCode = CODE_CULLED;
        return;
    }
    faceCode = c0 | c1 | c2;
    codes[face[0]] = c0 | CODE_USED;
    codes[face[1]] = codes[face[1]] | CODE_USED;
    codes[face[2]] = codes[face[2]] | CODE_USED;
}

// Test 0 takes eye as a point and keeps a face when the point is in front of its plane. Test 1
// takes eye as a view direction, keeps a face whose normal points against it, and ignores the
// plane distance. For normal (0, 0, 1) and distance 2, an eye at z = 5 sees the face and one at z
// = 1 does not. An eye exactly on the plane culls it.
template <bool Inside, int Test>
void CMeshPipeline::CullRigid(const RenderMeshView& mesh, const CVector3& eye) {
    uint8_t* codes = vertexCodes.Data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        const float* plane = mesh.facePlanes + 4 * static_cast<std::size_t>(f);
        const float dot = plane[0] * eye.x + plane[1] * eye.y + plane[2] * eye.z;
        const bool front = Test == 0 ? dot > plane[3] : dot < 0.0f;
        if (!front) {
            faceCodes[f] = CODE_CULLED;
            continue;
        }
        const uint16_t* face = mesh.faces + 3 * static_cast<std::size_t>(f);
        MarkFrontFace<Inside>(codes, faceCodes[f], face);
    }
}

// Works out each face normal from the placed vertices instead of the mesh's stored planes, so
// stage 1 must have filled viewVertices. The normals stay in faceNormals unnormalised, for culled
// faces too.
template <bool Inside, bool Ortho> void CMeshPipeline::CullDeforming(const RenderMeshView& mesh) {
    uint8_t* codes = vertexCodes.Data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        const uint16_t* face = mesh.faces + 3 * static_cast<std::size_t>(f);
        const ViewVertex& v0 = viewVertices[face[0]];
        const ViewVertex& v1 = viewVertices[face[1]];
        const ViewVertex& v2 = viewVertices[face[2]];
        const float ax = v1.x - v0.x, ay = v1.y - v0.y, az = v1.z - v0.z;
        const float bx = v2.x - v0.x, by = v2.y - v0.y, bz = v2.z - v0.z;
        NormalEntry& n = faceNormals[f];
        n.x = ay * bz - az * by;
        n.y = az * bx - ax * bz;
        n.z = ax * by - ay * bx;
        n.w = 0.0f;
        // The camera sits at the origin of this space looking along +z, so v0 is itself a vector
        // from eye to face. Corners (0, 0, 5), (0, 1, 5), (1, 0, 5) give the normal (0, 0, -1) and
        // the dot product -5: a front face. A face without area has a zero normal and is culled.
        const bool front = Ortho ? n.z < 0.0f : n.x * v0.x + n.y * v0.y + n.z * v0.z < 0.0f;
        if (!front) {
            faceCodes[f] = CODE_CULLED;
            continue;
        }
        MarkFrontFace<Inside>(codes, faceCodes[f], face);
    }
}

void CMeshPipeline::CullFaces(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh) {
    eyeInObject = CameraInObject(camera, node);
    CullRigid<false, 0>(mesh, eyeInObject);
}

// For meshes with no vertex outside a plane: the corner codes are overwritten, not merged, so
// plane bits would be lost here.
void CMeshPipeline::CullFacesInside(const CCamera& camera, const CTransform& node,
                                    const RenderMeshView& mesh) {
    eyeInObject = CameraInObject(camera, node);
    CullRigid<true, 0>(mesh, eyeInObject);
}

void CMeshPipeline::CullFacesDeforming(const CCamera&, const RenderMeshView& mesh) {
    CullDeforming<false, false>(mesh);
}

void CMeshPipeline::CullFacesDeformingInside(const CCamera&, const RenderMeshView& mesh) {
    CullDeforming<true, false>(mesh);
}

void CMeshPipeline::CullFacesOrtho(const CCamera& camera, const CTransform& node,
                                   const RenderMeshView& mesh) {
    // The cull itself needs just the view direction; the eye position is stored as well, as in the
    // perspective variant.
    eyeInObject = CameraInObject(camera, node);
    viewDirInObject = ForwardInObject(camera, node);
    CullRigid<false, 1>(mesh, viewDirInObject);
}

void CMeshPipeline::CullFacesOrthoInside(const CCamera& camera, const CTransform& node,
                                         const RenderMeshView& mesh) {
    eyeInObject = CameraInObject(camera, node);
    viewDirInObject = ForwardInObject(camera, node);
    CullRigid<true, 1>(mesh, viewDirInObject);
}

void CMeshPipeline::CullFacesOrthoDeforming(const CCamera&, const RenderMeshView& mesh) {
    CullDeforming<false, true>(mesh);
}

void CMeshPipeline::CullFacesOrthoDeformingInside(const CCamera&, const RenderMeshView& mesh) {
    CullDeforming<true, true>(mesh);
}

void CMeshPipeline::CullFacesWindow(const CCamera& camera, const CTransform& node,
                                    const RenderMeshView& mesh) {
    // eyeInObject holds the camera's position, while the faces are tested against the window eye,
    // a different point.
    eyeInObject = CameraInObject(camera, node);
    CullRigid<false, 0>(mesh, WindowEyeInObject(camera, node));
}

void CMeshPipeline::CullFacesWindowInside(const CCamera& camera, const CTransform& node,
                                          const RenderMeshView& mesh) {
    eyeInObject = CameraInObject(camera, node);
    CullRigid<true, 0>(mesh, WindowEyeInObject(camera, node));
}

void CMeshPipeline::ProjectVertices(const CCamera& camera, const RenderMeshView& mesh) {
    const float sx = camera.scaleX, sy = camera.scaleY, cx = camera.centreX, cy = camera.centreY;
    const float a = camera.depthA, b = camera.depthB;
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        // Passes vertices that a front face uses and that are not nearer than the near plane;
        // those beyond the far plane are still projected. Skipped vertices keep old screen values,
        // so a face with CLIP_NEAR must not read its corners from screenVertices.
        if ((vertexCodes[i] & (CODE_USED | CLIP_NEAR)) != CODE_USED) continue;
        const ViewVertex& v = viewVertices[i];
        const float rhw = 1.0f / v.z;
        ProjectedPoint& s = screenVertices[i];
        // With cx = 320 and sx = 300, a vertex at x = 1, z = 2 has rhw 0.5 and lands at 320 + 0.5
        // * 300 = 470.
        s.x = cx + rhw * (sx * v.x);
        s.y = cy + rhw * (sy * v.y);
        s.z = a - rhw * b;
        s.rhw = rhw;
    }
}

void CMeshPipeline::ProjectVerticesOrtho(const CCamera& camera, const RenderMeshView& mesh) {
    const float sx = camera.scaleX, sy = camera.scaleY, cx = camera.centreX, cy = camera.centreY;
    const float a = camera.depthA, b = camera.depthB;
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        if ((vertexCodes[i] & (CODE_USED | CLIP_NEAR)) != CODE_USED) continue;
        const ViewVertex& v = viewVertices[i];
        const float rhw = 1.0f / v.z;
        ProjectedPoint& s = screenVertices[i];
        // Position does not shrink with distance, so x and y skip the rhw factor. Depth and rhw
        // are formed from 1/z exactly as in the perspective stage.
        s.x = cx + sx * v.x;
        s.y = cy + sy * v.y;
        s.z = a - rhw * b;
        s.rhw = rhw;
    }
}

void CMeshPipeline::ProjectVerticesWindow(const CCamera& camera, const RenderMeshView& mesh) {
    const float sx = camera.scaleX, sy = camera.scaleY, cx = camera.centreX, cy = camera.centreY;
    const float a = camera.depthA, b = camera.depthB;
    const CVector3& e = camera.eyePoint;
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        if ((vertexCodes[i] & (CODE_USED | CLIP_NEAR)) != CODE_USED) continue;
        const ViewVertex& v = viewVertices[i];
        const float rhw = 1.0f / v.z;
        // k places the point where the line from the eye through the vertex meets the plane z = 0.
        // For an eye at (0, 0, -2) and a vertex at x = 3, z = 4, k = 4 / 6 and x becomes (1 - 2/3)
        // * 3 = 1.
        const float k = v.z / (v.z - e.z);
        ProjectedPoint& s = screenVertices[i];
        s.x = cx + sx * (k * e.x + (1.0f - k) * v.x);
        s.y = cy + sy * (k * e.y + (1.0f - k) * v.y);
        s.z = a - rhw * b;
        s.rhw = rhw;
    }
}

// Must run after culling and projection, as it reads both the face codes and the screen positions
// of the corners.
void CMeshPipeline::OcclusionCullFaces(const CCamera& camera, const RenderMeshView& mesh) {
    // Without a depth pyramid every face counts as visible.
    if (!depthPyramid) return;
    const ClipRect& v = camera.viewport;
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        // A face crossing the near plane may have corners without a current screen position, so it
        // is left as visible; faces crossing the far plane are left alone too.
        if (faceCodes[f] & (CODE_CULLED | CLIP_NEAR | CLIP_FAR)) continue;
        const uint16_t* face = mesh.faces + 3 * static_cast<std::size_t>(f);
        const ProjectedPoint& a = screenVertices[face[0]];
        const ProjectedPoint& b = screenVertices[face[1]];
        const ProjectedPoint& c = screenVertices[face[2]];
        const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        // The nearest corner stands for the whole face, as in the box test.
        const float q = std::max({a.rhw, b.rhw, c.rhw});
        const bool off = x1 < static_cast<float>(v.left) || static_cast<float>(v.right) < x0 ||
                         static_cast<float>(v.top) > y1 || static_cast<float>(v.bottom) < y0;
        // The viewport test is skipped when objectCode is 0, since no vertex then lies outside a
        // plane.
        if ((objectCode != 0 && off) || QueryDepthPyramid(depthPyramid, x0, y0, x1, y1, q) == 0)
            faceCodes[f] = CODE_CULLED;
    }
}

// Reference family: the member routines above.

namespace {

// The flags go on by value, so this family leaves the caller's flags unchanged.
void ReferenceTransform(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m,
                        uint32_t& flags) {
    p.TransformVertices(c, n, m, flags);
}
void ReferenceSkeleton(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m,
                       uint32_t& flags) {
    p.TransformSkeleton(c, n, m, flags);
}
void ReferenceCull(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m) {
    p.CullFaces(c, n, m);
}
void ReferenceCullInside(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m) {
    p.CullFacesInside(c, n, m);
}
// The node is not needed: the vertices are already in camera space and the normals are built from
// them.
void ReferenceCullDeforming(CMeshPipeline& p, const CCamera& c, const CTransform&, const RenderMeshView& m) {
    p.CullFacesDeforming(c, m);
}
// Stands at index CULL_INSIDE + CULL_DEFORMING = 3 of the cull routines.
void ReferenceCullDeformingInside(CMeshPipeline& p, const CCamera& c, const CTransform&,
                                  const RenderMeshView& m) {
    p.CullFacesDeformingInside(c, m);
}
// Serves rigid and deforming meshes alike, because both leave camera-space vertices and used marks
// in the same arrays.
void ReferenceProject(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    p.ProjectVertices(c, m);
}

} // namespace

const PipelineKernels ReferenceKernels = {
    KernelFamily::Reference,
    "reference",
    nullptr,
    &ReferenceTransform,
    &ReferenceSkeleton,
    {&ReferenceCull, &ReferenceCullInside, &ReferenceCullDeforming, &ReferenceCullDeformingInside},
    {&ReferenceProject, &ReferenceProject},
    nullptr,
};

} // namespace Zarngen
