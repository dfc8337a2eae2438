// The x87 and 3DNow! kernel families: one scalar form of the stages over each family's numeric rules.
#include <cmath>
#include <cstring>

#include "engine/core/sqrt_tables.h"
#include "engine/render/kernel_common.h"

namespace Zarngen {

namespace kernels {

// Exact reciprocals, table reciprocal roots; ties: far and right/bottom strict, faces kept on equality.
struct X87 {
    static constexpr PyramidForm QUERY_FORM = PyramidForm::Cmov;
    static float Recip(float x) { return 1.0f / x; }
    static float RSqrt(float x) { return InverseSqrt(x); }
    // A vertex exactly on the far plane counts as inside here, but as clipped in the 3DNow!
    // family.
    static bool Far(float z, float farPlane) { return z > farPlane; }
    static bool RigidFront(float dot, float d) { return dot >= d; }
    // Zero of either sign is in front, so a face seen exactly edge-on is kept; a NaN compares
    // false and culls the face.
    static bool DeformingFront(float dot) { return dot <= 0.0f; }
    static Scratch scratch;
};

// Estimates without refinement; far on equality; deforming faces by the sign bit (-0 is in front).
struct ThreeDNow {
    static constexpr PyramidForm QUERY_FORM = PyramidForm::ThreeDNow;
    static float Recip(float x) { return ReciprocalEstimate3DNow(x); }
    static float RSqrt(float x) { return ReciprocalSqrtEstimate3DNow(x); }
    static bool Far(float z, float farPlane) { return z >= farPlane; }
    static bool RigidFront(float dot, float d) { return dot >= d; }
    // Looks at the sign alone: -0 keeps the face and +0 culls it, where the x87 rule keeps both.
    static bool DeformingFront(float dot) { return std::signbit(dot); }
    static Scratch scratch;
};

// Each family has one scratch shared by all pipelines. A relative transform placed in it lasts
// only until the next one is built, so work on two instances of the same family must not overlap.
Scratch X87::scratch;
Scratch ThreeDNow::scratch;

namespace {

// Transforms positions [first, first + count) into viewVertices with their outcodes; every bit on its
// own test. Accumulates the AND and the OR of the codes.
template <typename P>
void CodeRange(CMeshPipeline& p, const CCamera& camera, const RenderMeshView& mesh, uint32_t first,
               uint32_t count, uint32_t& andCode, uint32_t& orCode) {
    // The caller must have filled the scratch with the relative transform of the node these
    // positions belong to.
    const Scratch& s = P::scratch;
    const float nearPlane = camera.nearPlane, farPlane = camera.farPlane;
    const float s1 = camera.slopeLeft, s4 = camera.slopeRight, s2 = camera.slopeTop, s8 = camera.slopeBottom;
    uint32_t a = andCode, o = orCode;
    for (uint32_t i = first; i < first + count; ++i) {
        const CVector3& v = mesh.positions[i];
        const float x = s.r[0][0] * v.x + s.r[0][1] * v.y + s.r[0][2] * v.z + s.t[0];
        const float y = s.r[1][0] * v.x + s.r[1][1] * v.y + s.r[1][2] * v.z + s.t[1];
        const float z = s.r[2][0] * v.x + s.r[2][1] * v.y + s.r[2][2] * v.z + s.t[2];
        ViewVertex& out = p.viewVertices[i];
        out.x = x;
        out.y = y;
        out.z = z;
        // The side planes pass through the eye, so each is a slope times z and needs no division.
        // With slopes -1 and 1 and z = 10, x = 12 exceeds 10 and gets CLIP_RIGHT. Behind the eye
        // the bounds change places: x = 0 at z = -10 gets both CLIP_LEFT and CLIP_RIGHT.
        const uint32_t code =
            (z < nearPlane ? uint32_t(CLIP_NEAR) : 0u) | (P::Far(z, farPlane) ? uint32_t(CLIP_FAR) : 0u) |
            (x < z * s1 ? uint32_t(CLIP_LEFT) : 0u) | (x > z * s4 ? uint32_t(CLIP_RIGHT) : 0u) |
            (y < z * s2 ? uint32_t(CLIP_TOP) : 0u) | (y > z * s8 ? uint32_t(CLIP_BOTTOM) : 0u);
        // The whole byte is replaced, which also removes a CODE_USED left by the previous
        // instance.
        p.vertexCodes[i] = uint8_t(code);
        // A bit that survives the AND marks a plane with every vertex outside it; an OR of zero
        // means that no vertex is outside any plane. The caller's starting values carry through,
        // so 0xFF and 0 are the neutral ones.
        a &= code;
        o |= code;
    }
    andCode = a;
    orCode = o;
}

template <typename P, bool Inside>
void CullRigidOf(CMeshPipeline& p, const CCamera& camera, const CTransform& node,
                 const RenderMeshView& mesh) {
    // Moving the eye into object space once lets every stored plane be tested as it is, with no
    // normal to transform.
    p.eyeInObject = EyeInObject(camera, node);
    const CVector3 e = p.eyeInObject;
    uint8_t* codes = p.vertexCodes.Data();
    uint8_t* faceCodes = p.faceCodes.Data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        const float* plane = mesh.facePlanes + 4 * size_t(f);
        // Marked as culled first, so each early continue below leaves the right code behind.
        faceCodes[f] = CODE_CULLED;
        // The face is kept when the eye is on or in front of its plane. For the plane (0, 0, 1)
        // with distance 2, an eye at z = 5 keeps the face and one at z = 1 culls it.
        if (!P::RigidFront(plane[0] * e.x + plane[1] * e.y + plane[2] * e.z, plane[3])) continue;
        const uint16_t* face = mesh.faces + 3 * size_t(f);
        if (Inside) {
            faceCodes[f] = 0;
            // Plain assignment is enough because an instance inside the frustum has no plane bits
            // to preserve.
            codes[face[0]] = codes[face[1]] = codes[face[2]] = CODE_USED;
            continue;
        }
        // Rejects a face whose corners all lie outside one common plane. LEFT, LEFT | TOP, LEFT
        // share LEFT and go; LEFT, RIGHT, TOP share nothing and stay. The mask is needed because
        // earlier faces may have put CODE_USED on all three corners, which would otherwise look
        // like a shared plane.
        if (codes[face[0]] & codes[face[1]] & codes[face[2]] & CODE_PLANES) continue;
        codes[face[0]] |= CODE_USED;
        codes[face[1]] |= CODE_USED;
        codes[face[2]] |= CODE_USED;
        // Holds every plane that some corner is outside of, together with CODE_USED, so it is not
        // zero even for a face that needs no clipping. The Inside form stores 0 instead.
        faceCodes[f] = codes[face[0]] | codes[face[1]] | codes[face[2]];
    }
}

template <typename P, bool Inside> void CullDeformingOf(CMeshPipeline& p, const RenderMeshView& mesh) {
    uint8_t* codes = p.vertexCodes.Data();
    uint8_t* faceCodes = p.faceCodes.Data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        const uint16_t* face = mesh.faces + 3 * size_t(f);
        // Reads camera-space positions, so the vertex stage must have filled viewVertices for this
        // instance first.
        const ViewVertex& v0 = p.viewVertices[face[0]];
        const ViewVertex& v1 = p.viewVertices[face[1]];
        const ViewVertex& v2 = p.viewVertices[face[2]];
        const float ax = v1.x - v0.x, ay = v1.y - v0.y, az = v1.z - v0.z;
        const float bx = v2.x - v0.x, by = v2.y - v0.y, bz = v2.z - v0.z;
        // The unnormalised cross product of two edges, its length twice the face's area. It is
        // stored before the facing test, so culled faces get a fresh normal too.
        NormalEntry& n = p.faceNormals[f];
        n.x = ay * bz - az * by;
        n.y = az * bx - ax * bz;
        n.z = ax * by - ay * bx;
        faceCodes[f] = CODE_CULLED;
        // The eye is the origin of camera space, so v0 is itself the direction from the eye to the
        // face. With corners (0, 0, 5), (0, 1, 5), (1, 0, 5) the normal is (0, 0, -1) and the dot
        // product -5, so the face is in front.
        if (!P::DeformingFront(n.x * v0.x + n.y * v0.y + n.z * v0.z)) continue;
        if (Inside) {
            faceCodes[f] = 0;
            codes[face[0]] = codes[face[1]] = codes[face[2]] = CODE_USED;
            continue;
        }
        if (codes[face[0]] & codes[face[1]] & codes[face[2]] & CODE_PLANES) continue;
        codes[face[0]] |= CODE_USED;
        codes[face[1]] |= CODE_USED;
        codes[face[2]] |= CODE_USED;
        faceCodes[f] = codes[face[0]] | codes[face[1]] | codes[face[2]];
    }
}

template <typename P> void ProjectOf(CMeshPipeline& p, const CCamera& camera, const RenderMeshView& mesh) {
    const float sx = camera.scaleX, sy = camera.scaleY, cx = camera.centreX, cy = camera.centreY;
    const float depthA = camera.depthA, depthB = camera.depthB;
    const uint8_t* codes = p.vertexCodes.Data();
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        // One comparison asks for CODE_USED set and CLIP_NEAR clear. A vertex before the near
        // plane may have z at or below zero, so it is not divided and its screen entry keeps its
        // old contents. Vertices outside the other planes are still projected.
        if ((codes[i] & (CODE_USED | CLIP_NEAR)) != CODE_USED) continue;
        const ViewVertex& v = p.viewVertices[i];
        // A single reciprocal serves x, y, depth and rhw, so an estimate's error affects them all
        // consistently. With centre 320, scale 300, x = 2 and z = 4, rhw is 0.25 and the screen x
        // is 320 + 0.25 * 600 = 470.
        const float rhw = P::Recip(v.z);
        ProjectedPoint& out = p.screenVertices[i];
        out.x = cx + rhw * (sx * v.x);
        out.y = cy + rhw * (sy * v.y);
        out.z = depthA - rhw * depthB;
        out.rhw = rhw;
    }
}

// Culling, transform and projection of an instance wholly inside the frustum, in one call.
template <typename P>
void FusedInside(CMeshPipeline& p, const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                 uint32_t& flags) {
    p.commonCode = 0;
    // When the box test alone found the instance inside, no vertex was coded and the bytes still
    // belong to an earlier instance. Without this, stale CODE_USED bits would cause needless
    // projection.
    std::memset(p.vertexCodes.Data(), 0, mesh.vertexCount);
    // Culling comes first so that the loop below transforms only the vertices of kept faces.
    CullRigidOf<P, true>(p, camera, node, mesh);
    // Tells the caller that stages 2 and 3 are already done for this instance.
    flags |= RF_NO_CULL | RF_NO_PROJECT;
    Scratch& s = P::scratch;
    RelativeTransform<P>(s, camera, node);
    const float sx = camera.scaleX, sy = camera.scaleY, cx = camera.centreX, cy = camera.centreY;
    const float depthA = camera.depthA, depthB = camera.depthB;
    // Folding the screen scale into the first two rows takes a position straight to its scaled
    // form, saving two multiplications per vertex. The camera-space x and y are never formed, and
    // this loop does not write viewVertices.
    const float rx[4] = {s.r[0][0] * sx, s.r[0][1] * sx, s.r[0][2] * sx, s.t[0] * sx};
    const float ry[4] = {s.r[1][0] * sy, s.r[1][1] * sy, s.r[1][2] * sy, s.t[1] * sy};
    const uint8_t* codes = p.vertexCodes.Data();
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        // No near-plane test is needed here, unlike in ProjectOf, because the whole instance is
        // inside.
        if (!(codes[i] & CODE_USED)) continue;
        const CVector3& v = mesh.positions[i];
        const float z = s.r[2][0] * v.x + s.r[2][1] * v.y + s.r[2][2] * v.z + s.t[2];
        const float rhw = P::Recip(z);
        ProjectedPoint& out = p.screenVertices[i];
        out.x = cx + rhw * (rx[0] * v.x + rx[1] * v.y + rx[2] * v.z + rx[3]);
        out.y = cy + rhw * (ry[0] * v.x + ry[1] * v.y + ry[2] * v.z + ry[3]);
        out.z = depthA - rhw * depthB;
        out.rhw = rhw;
    }
}

template <typename P>
void VertexPipelineOf(CMeshPipeline& p, const CCamera& camera, const CTransform& node,
                      const RenderMeshView& mesh, uint32_t& flags) {
    // The kernels know the perspective camera only.
    if (camera.Kind() != PROJECTION_PERSPECTIVE) {
        p.TransformVertices(camera, node, mesh, flags);
        return;
    }
    Scratch& s = P::scratch;
    const bool deforming = (flags & RF_DEFORMING) != 0;
    // A deforming mesh keeps this non-zero value, since its vertices may leave the stored box; it
    // therefore always reaches the per-vertex coding below.
    p.objectCode = CODE_PLANES;
    if (!deforming) p.objectCode = BoxTest<P>(s, camera, node, mesh.box);
    if (p.objectCode & CLIP_OUT) {
        // Reports the instance as if every vertex were outside every plane. The vertex codes are
        // not touched, so they must not be read after this return.
        p.commonCode = CODE_PLANES;
        return;
    }
    // Placed after the box test and before any vertex work, so a hidden instance costs no vertex
    // transform.
    if (p.depthPyramid && (flags & RF_OCCLUSION) && !deforming &&
        OccludeBox<P>(s, camera, node, mesh.box, *p.depthPyramid)) {
        p.commonCode = CODE_PLANES;
        return;
    }
    if (p.objectCode != 0) {
        RelativeTransform<P>(s, camera, node);
        uint32_t a = 0xFF, o = 0;
        CodeRange<P>(p, camera, mesh, 0, mesh.vertexCount, a, o);
        p.commonCode = a;
        // The vertex codes replace the coarser box code. A box may poke through a plane while
        // every vertex stays inside; the OR is then 0 and the fused pass below still applies.
        p.objectCode = o;
    }
    // A deforming mesh's planes do not follow its vertices: it keeps its own culling stage.
    if (p.objectCode == 0 && !deforming) FusedInside<P>(p, camera, node, mesh, flags);
}

template <typename P>
void ChildVertexPipelineOf(CMeshPipeline& p, const CCamera& camera, const CTransform& skeleton,
                           const RenderMeshView& mesh, uint32_t& flags) {
    if (camera.Kind() != PROJECTION_PERSPECTIVE) {
        p.TransformSkeleton(camera, skeleton, mesh, flags);
        return;
    }
    Scratch& s = P::scratch;
    // All ones is the neutral start for the AND. A mesh without vertices ends with this value as
    // its common code and 0 as its object code.
    uint32_t common = 0xFFFFFFFF, object = 0, first = 0;
    const CTransform* child = skeleton.firstChild;
    // Runs and child nodes are paired in sibling order. With counts 3, 0, 4 and 9 vertices, the
    // first child moves vertices 0 to 2, the second none, the third 3 to 6, and 7 and 8 are left
    // for the skeleton node.
    for (uint32_t b = 0; b < mesh.boneCount && child && first < mesh.vertexCount;
         ++b, child = child->nextSibling) {
        uint32_t count = mesh.boneVertexCounts[b];
        // An empty run still uses up its child, because the loop header advances both; otherwise
        // later runs would follow the wrong bone.
        if (count == 0) continue;
        // Trims a run that reaches past the end: at first = 90 of 100 vertices, a count of 25
        // becomes 10. The loop condition keeps first below vertexCount, so the subtraction cannot
        // wrap.
        if (count > mesh.vertexCount - first) count = mesh.vertexCount - first;
        // Each child has its own transform, so the cached one must be dropped or this run would be
        // placed by the previous bone.
        KernelStateWord = 0;
        RelativeTransform<P>(s, camera, *child);
        uint32_t a = 0xFF, o = 0;
        CodeRange<P>(p, camera, mesh, first, count, a, o);
        common &= a;
        object |= o;
        first += count;
    }
    // Positions no run covers follow the skeleton node itself, as in the reference stage.
    if (first < mesh.vertexCount) {
        KernelStateWord = 0;
        RelativeTransform<P>(s, camera, skeleton);
        uint32_t a = 0xFF, o = 0;
        CodeRange<P>(p, camera, mesh, first, mesh.vertexCount - first, a, o);
        common &= a;
        object |= o;
    }
    p.commonCode = common;
    p.objectCode = object;
}

template <typename P>
bool OccludeCached(CMeshPipeline& p, const CCamera& camera, const RenderMeshView& mesh) {
    // Only a box placed by this call's stage 1 can be tested.
    if (!p.depthPyramid || !(KernelStateWord & KERNEL_CACHED_BOX)) return false;
    // The node is not among the arguments, so the camera's own frame fills its place. That is
    // valid only because the check above requires the box to be cached already.
    return OccludeBox<P>(P::scratch, camera, camera.frame, mesh.box, *p.depthPyramid);
}

} // namespace

} // namespace kernels

using kernels::ThreeDNow;
using kernels::X87;

// ---- x87 family ---------------------------------------------------------------------------------

void ResetKernelStateX87(CMeshPipeline&) {
    // Drops the cached transform and box together; otherwise the next instance could be placed
    // with those of the last.
    KernelStateWord = 0;
}
void VertexPipelineX87(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m,
                       uint32_t& flags) {
    kernels::VertexPipelineOf<X87>(p, c, n, m, flags);
}
void ChildVertexPipelineX87(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m,
                            uint32_t& flags) {
    kernels::ChildVertexPipelineOf<X87>(p, c, n, m, flags);
}
void CullFacesX87(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m) {
    kernels::CullRigidOf<X87, false>(p, c, n, m);
}
void CullFacesInsideX87(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m) {
    kernels::CullRigidOf<X87, true>(p, c, n, m);
}
void CullDeformingFacesX87(CMeshPipeline& p, const CCamera&, const CTransform&, const RenderMeshView& m) {
    // Camera and node are unused because the vertices are already in camera space; the parameters
    // are there to match the KernelCull signature.
    kernels::CullDeformingOf<X87, false>(p, m);
}
void CullDeformingFacesInsideX87(CMeshPipeline& p, const CCamera&, const CTransform&,
                                 const RenderMeshView& m) {
    kernels::CullDeformingOf<X87, true>(p, m);
}
void ProjectVerticesX87(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    kernels::ProjectOf<X87>(p, c, m);
}
void RebuildVertexNormalsX87(CMeshPipeline& p, const RenderMeshView& m) {
    kernels::RebuildNormalsOf<X87>(p, m);
}
bool OccludeInstanceX87(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    return kernels::OccludeCached<X87>(p, c, m);
}
void OcclusionCullFacesX87(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    kernels::OcclusionCullFacesOf<X87>(p, c, m);
}
void UpdateWorldX87(const CTransform& frame) {
    // Takes no numeric rules, so the x87 and 3DNow! families update world transforms identically.
    kernels::UpdateWorldIterative(frame);
}

// ---- 3DNow! family ------------------------------------------------------------------------------

void ResetKernelState3DNow(CMeshPipeline&) {
    KernelStateWord = 0;
}
void VertexPipeline3DNow(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m,
                         uint32_t& flags) {
    kernels::VertexPipelineOf<ThreeDNow>(p, c, n, m, flags);
}
void ChildVertexPipeline3DNow(CMeshPipeline& p, const CCamera& c, const CTransform& n,
                              const RenderMeshView& m, uint32_t& flags) {
    kernels::ChildVertexPipelineOf<ThreeDNow>(p, c, n, m, flags);
}
void CullFaces3DNow(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m) {
    kernels::CullRigidOf<ThreeDNow, false>(p, c, n, m);
}
void CullFacesInside3DNow(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m) {
    kernels::CullRigidOf<ThreeDNow, true>(p, c, n, m);
}
void CullDeformingFaces3DNow(CMeshPipeline& p, const CCamera&, const CTransform&, const RenderMeshView& m) {
    kernels::CullDeformingOf<ThreeDNow, false>(p, m);
}
void CullDeformingFacesInside3DNow(CMeshPipeline& p, const CCamera&, const CTransform&,
                                   const RenderMeshView& m) {
    kernels::CullDeformingOf<ThreeDNow, true>(p, m);
}
void ProjectVertices3DNow(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    kernels::ProjectOf<ThreeDNow>(p, c, m);
}
void RebuildVertexNormals3DNow(CMeshPipeline& p, const RenderMeshView& m) {
    kernels::RebuildNormalsOf<ThreeDNow>(p, m);
}
bool OccludeInstance3DNow(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    return kernels::OccludeCached<ThreeDNow>(p, c, m);
}
void UpdateWorld3DNow(const CTransform& frame) {
    kernels::UpdateWorldIterative(frame);
}

// The cull entries run rigid, rigid inside, deforming, deforming inside, and must keep that order,
// since all four have the same signature and a swap would still compile. One projection routine
// fills both slots, as the scalar form makes no distinction between rigid and deforming meshes.
const PipelineKernels X87Kernels = {
    KernelFamily::X87,
    "x87",
    &ResetKernelStateX87,
    &VertexPipelineX87,
    &ChildVertexPipelineX87,
    {&CullFacesX87, &CullFacesInsideX87, &CullDeformingFacesX87, &CullDeformingFacesInsideX87},
    {&ProjectVerticesX87, &ProjectVerticesX87},
    &RebuildVertexNormalsX87,
};

// Must keep the same entry order as the x87 table.
const PipelineKernels ThreeDNowKernels = {
    KernelFamily::ThreeDNow,
    "3dnow",
    &ResetKernelState3DNow,
    &VertexPipeline3DNow,
    &ChildVertexPipeline3DNow,
    {&CullFaces3DNow, &CullFacesInside3DNow, &CullDeformingFaces3DNow, &CullDeformingFacesInside3DNow},
    {&ProjectVertices3DNow, &ProjectVertices3DNow},
    &RebuildVertexNormals3DNow,
};

} // namespace Zarngen
