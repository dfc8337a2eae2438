// The kernel families against the reference stages: random meshes, cameras and placements (rigid,
// deforming and skinned), with each family's stated rules as the expectation; the documented tie
// and sign cases; the vertex-normal rebuild; selection; the estimate models.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/core/cpu.h"
#include "engine/core/quaternion.h"
#include "engine/core/relative_pose.h"
#include "engine/core/sqrt_tables.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/depth_pyramid.h"
#include "engine/render/kernel_families.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/render/pipeline_kernels.h"
#include "engine/render/vertex_lighting.h"
#include "tests/engine/render/kernel_mesh.h"

namespace Zarngen {
namespace {

// The renderer's other tests check the reference stages: this program runs them on the reference
// family, and the tests below choose their family explicitly.
class ReferenceFamilyEnvironment : public ::testing::Environment {
  public:
    // Runs once before the first test. The override stays in force for the whole program, so a
    // test that changes it has to put it back, as the selection test does.
    void SetUp() override {
        InitSqrtTables();
        const KernelFamily reference = KernelFamily::Reference;
        SetKernelFamilyOverride(&reference);
    }
};
// Registered by a namespace-scope initialiser, hence before main runs the tests. GoogleTest takes
// ownership of the object; the pointer exists only to give the call a place to run.
[[maybe_unused]] const ::testing::Environment* const referenceFamily =
    ::testing::AddGlobalTestEnvironment(new ReferenceFamilyEnvironment);

// Shared by the tests as their base flags. The box test is what yields an object code of 0 for a
// mesh wholly in view, and with it the fused path.
constexpr uint32_t DRAW_FLAGS = RF_TRANSFORM | RF_BOX_TEST;

// Selects the tie rules in FamilyCode. The reference has no entry because it is the yardstick.
enum class Family { X87, ThreeDNow, Sse };

struct FamilyCase {
    Family family;
    const PipelineKernels* kernels;
    const char* name;
    float tolerance; // relative precision of positions and reciprocals
};

// Sse has the widest tolerance because its scale comes from a reciprocal estimate that may be off
// by 1.5 * 2^-12, about 3.7e-4, before further steps add their own error.
const FamilyCase FAMILIES[] = {{Family::X87, &X87Kernels, "x87", 2e-6f},
                               {Family::ThreeDNow, &ThreeDNowKernels, "3dnow", 1e-4f},
                               {Family::Sse, &SseKernels, "sse", 1.5e-3f}};

// Pipelines run with an explicit table and restored afterwards.
struct TableScope {
    // The destructor sets the override to null instead of the earlier table, so scopes must not be
    // nested: the inner one would also end the outer one.
    explicit TableScope(const PipelineKernels* table) { SetKernelsOverride(table); }
    ~TableScope() { SetKernelsOverride(nullptr); }
};

using Mesh = test::KernelMesh;

// A blob of vertices with faces between near neighbours in index order, facing every way.
Mesh RandomMesh(std::mt19937& rng, uint32_t vertexCount, float extent) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Mesh m;
    for (uint32_t i = 0; i < vertexCount; ++i)
        m.positions.push_back(CVector3{unit(rng) * extent, unit(rng) * extent, unit(rng) * extent});
    // Needs at least one vertex, as 0 - 1 would wrap; the fallback below needs three to give
    // distinct corners.
    std::uniform_int_distribution<uint32_t> pick(0, vertexCount - 1);
    // A third more faces than vertices, so that vertices are shared: 40 vertices give 53 faces.
    const uint32_t faceCount = vertexCount + vertexCount / 3;
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t a = pick(rng), b = pick(rng), c = pick(rng);
        // Corners are picked from the whole mesh; a triple with a repeated index has no area and
        // no normal, so three consecutive indices replace it, wrapping at the end.
        if (a == b || b == c || a == c) {
            a = f % vertexCount;
            b = (f + 1) % vertexCount;
            c = (f + 2) % vertexCount;
        }
        m.AddFace(uint16_t(a), uint16_t(b), uint16_t(c));
    }
    // The box must be fitted after the last position is in, since the box test judges the whole
    // mesh by it.
    m.FitBox();
    return m;
}

CQuaternion RandomRotation(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Braced initialisers run left to right, so the three draws come in a fixed order and a seed
    // gives the same axis on each run. The angle below stays within 3.1 radians, just short of
    // half a turn either way.
    CVector3 axis{unit(rng), unit(rng), unit(rng) + 0.01f};
    CQuaternion q;
    return q.SetAxisAngle(axis, unit(rng) * 3.1f);
}

// A 640 by 480 view with inclusive corners and its centre at (320, 240). The near plane is 1
// throughout; only the far plane varies.
void SetUpCamera(CCamera& camera, float farPlane) {
    ClipRect whole;
    camera.SetViewport(whole.Set(0, 0, 639, 479));
    camera.SetCentre(320.0f, 240.0f);
    camera.SetFar(farPlane);
    camera.SetNear(1.0f);
}

// A camera somewhere, turned somehow, and the node placed in front of it at a random offset.
struct Scene {
    CCamera camera;
    CTransform node;
    CTransform bones[3];

    // The camera pose must be complete before the node is placed, because the node's position is
    // chosen in camera space and converted through the camera's frame. A reach of 60 selects the
    // far plane at 1000, while 20 and 25 keep it at 40.
    void Place(std::mt19937& rng, float cameraScale, float nodeScale, float reach) {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        SetUpCamera(camera, reach > 40.0f ? 1000.0f : 40.0f);
        camera.frame.SetPosition(*RootTransform, CVector3{unit(rng) * 50, unit(rng) * 50, unit(rng) * 50});
        camera.frame.SetRotation(*RootTransform, RandomRotation(rng));
        camera.frame.SetScale(*camera.frame.parent, cameraScale);
        // Maps a draw from -1..1 to a depth from 3 to 3 + reach: with reach 25, -1 gives 3, 0
        // gives 15.5 and 1 gives 28.
        const float depth = 3.0f + (unit(rng) + 1.0f) * 0.5f * reach;
        // Sideways offsets grow with depth, so the node's direction from the eye has the same
        // spread near and far, and some nodes fall across or outside the side planes.
        const CVector3 inCamera{unit(rng) * depth * 0.9f, unit(rng) * depth * 0.7f, depth};
        CVector3 world;
        TransformPointBetween(world, *RootTransform, camera.frame, inCamera);
        node.SetPosition(*RootTransform, world);
        node.SetRotation(*RootTransform, RandomRotation(rng));
        node.SetScale(*node.parent, nodeScale);
        // Attached last to first so that bones[0] ends up as the first child; the skeleton test
        // relies on the same order when it finds child[2] as the third.
        for (int b = 2; b >= 0; --b) {
            bones[b].SetParent(node, false);
            bones[b].SetPosition(node, CVector3{unit(rng), unit(rng), unit(rng)});
            bones[b].SetRotation(node, RandomRotation(rng));
        }
    }
};

// Outcode of a camera-space point by a family's rules (every bit on its own test).
uint8_t FamilyCode(Family family, bool deforming, const CCamera& c, float x, float y, float z) {
    // Only the deforming Sse path counts a point exactly on the right or bottom plane as outside;
    // left, top and near are strict in all families.
    const bool sseAlt = family == Family::Sse && deforming;
    // A point at exactly the far distance is outside for 3DNow! in both modes, and for Sse only
    // when deforming: with far 100, z = 100 gets CLIP_FAR there and nothing elsewhere.
    const bool farTie = family == Family::ThreeDNow || sseAlt;
    uint8_t code = 0;
    if (z < c.nearPlane) code |= CLIP_NEAR;
    if (farTie ? z >= c.farPlane : z > c.farPlane) code |= CLIP_FAR;
    // Left and right are tested separately, so both can be set. With slopes -1 and 1, a point at x
    // = 0, z = -5 has 0 < 5 and 0 > -5, which gives both bits behind the eye.
    if (x < z * c.slopeLeft) code |= CLIP_LEFT;
    if (sseAlt ? x >= z * c.slopeRight : x > z * c.slopeRight) code |= CLIP_RIGHT;
    if (y < z * c.slopeTop) code |= CLIP_TOP;
    if (sseAlt ? y >= z * c.slopeBottom : y > z * c.slopeBottom) code |= CLIP_BOTTOM;
    return code;
}

// True when a reference camera-space point lies so close to a plane that precision decides its code.
bool NearAPlane(const CCamera& c, const ViewVertex& v, float tolerance) {
    // Rounding error grows with the coordinates, so the margin is relative; the added 1 keeps it
    // above zero for points near the origin.
    const float size = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) + 1.0f;
    const float margins[6] = {v.z - c.nearPlane,        v.z - c.farPlane,       v.x - v.z * c.slopeLeft,
                              v.x - v.z * c.slopeRight, v.y - v.z * c.slopeTop, v.y - v.z * c.slopeBottom};
    // With x and y at 0 and z = 10 the size is 11, so the limit is about 0.00018 for x87, 0.0088
    // for 3DNow! and 0.13 for Sse.
    for (float m : margins)
        if (std::fabs(m) <= 8.0f * tolerance * size) return true;
    return false;
}

// True when a box edge of the reference placement lies within precision of a plane.
bool BoxNearAPlane(const CCamera& camera, const CTransform& node, const OrientedBox& box, float tolerance) {
    // Rebuilds the box in camera space from the full relative pose, so the result does not depend
    // on anything a pipeline has cached.
    RelativePose pose;
    pose.RelativeTransform(camera.frame, node, RelativePose::MODE_FULL);
    CVector3 c, placed, a[3];
    pose.matrix.Transform(placed, box.centre);
    // The result goes into the first argument: c is the rotated and scaled centre plus the
    // translation.
    placed.Add(c, pose.translation);
    for (int i = 0; i < 3; ++i) {
        CVector3 half;
        box.axis[i].Scale(half, box.halfExtent[i]);
        pose.matrix.Transform(a[i], half);
    }
    const float size = std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) + box.radius * pose.scale + 1.0f;
    // Half the box's depth along the view axis: the sum of what each half-axis adds to z. The box
    // spans c.z - rz to c.z + rz, and either end may touch the near or the far plane.
    const float rz = std::fabs(a[0].z) + std::fabs(a[1].z) + std::fabs(a[2].z);
    std::vector<float> margins = {c.z - rz - camera.nearPlane, c.z + rz - camera.nearPlane,
                                  c.z - rz - camera.farPlane, c.z + rz - camera.farPlane};
    // The side planes pass through the eye, so a dot product with the centre is already the signed
    // distance. Adding and subtracting the projected radius r gives the box's two extremes against
    // that plane.
    for (const CVector3* n : {&camera.planeLeft, &camera.planeRight, &camera.planeTop, &camera.planeBottom}) {
        const float d = DotProduct(*n, c);
        const float r = std::fabs(DotProduct(*n, a[0])) + std::fabs(DotProduct(*n, a[1])) +
                        std::fabs(DotProduct(*n, a[2]));
        margins.push_back(d - r);
        margins.push_back(d + r);
    }
    // The same rule as for single points, except that the size also counts the scaled box radius,
    // since the corners carry that much more rounding error.
    for (float m : margins)
        if (std::fabs(m) <= 8.0f * tolerance * size) return true;
    return false;
}

void ExpectScreenClose(const ProjectedPoint& got, const ProjectedPoint& want, const CCamera& camera,
                       float tolerance, const char* what, uint32_t i) {
    // The family's precision, plus a few units in the last place of the screen values themselves.
    const float tx = tolerance * (std::fabs(want.x - camera.centreX) + 1.0f) + 5e-7f * std::fabs(want.x);
    const float ty = tolerance * (std::fabs(want.y - camera.centreY) + 1.0f) + 5e-7f * std::fabs(want.y);
    EXPECT_NEAR(got.x, want.x, tx) << what << " vertex " << i;
    EXPECT_NEAR(got.y, want.y, ty) << what << " vertex " << i;
    // Twice the tolerance, because both the view depth and its reciprocal bring an error. The
    // depth value is allowed the same error times depthB, with 1e-6 as a floor for far points
    // where that product nearly vanishes.
    EXPECT_NEAR(got.rhw, want.rhw, tolerance * 2.0f * want.rhw) << what << " vertex " << i;
    EXPECT_NEAR(got.z, want.z, tolerance * 2.0f * camera.depthB * want.rhw + 1e-6f)
        << what << " vertex " << i;
}

// Runs one mesh through the reference and a family, and checks the family against the reference
// wherever precision does not decide, and against its own rules everywhere.
void CompareWithReference(const FamilyCase& fc, const Scene& scene, const Mesh& mesh, uint32_t flags,
                          bool skinned, int& compared) {
    const RenderMeshView view = mesh.View();
    // A skinned draw follows the deforming rules even if the caller's flags leave RF_DEFORMING
    // out.
    const bool deforming = skinned || (flags & RF_DEFORMING);
    // Two pipelines, so that the family's results do not overwrite the reference's before they are
    // compared.
    CMeshPipeline ref(2048, 2048, 0), fam(2048, 2048, 0);
    {
        // The braces end this table's scope before the family's scope begins.
        TableScope scope(&ReferenceKernels);
        skinned ? ref.TransformSkinned(scene.camera, scene.node, view, flags)
                : ref.Transform(scene.camera, scene.node, view, flags);
    }
    {
        TableScope scope(fc.kernels);
        skinned ? fam.TransformSkinned(scene.camera, scene.node, view, flags)
                : fam.Transform(scene.camera, scene.node, view, flags);
    }
    // commonCode holds plane bits only when the whole mesh was rejected; in that case the vertex
    // and face arrays may not have been filled.
    const bool refRejected = (ref.commonCode & CODE_PLANES) != 0;
    const bool famRejected = (fam.commonCode & CODE_PLANES) != 0;
    // Deforming meshes are not excused by the box, since their rigid box says nothing about where
    // the moved vertices are.
    const bool boxNear = !deforming && BoxNearAPlane(scene.camera, scene.node, mesh.box, fc.tolerance);
    // Both rejected the mesh, which is agreement; there is nothing further to compare.
    if (refRejected && famRejected) return;

    // Per vertex: does precision decide its code? (Reference positions exist unless the box rejected.)
    const uint32_t n = view.vertexCount;
    std::vector<bool> vague(n, false);
    bool anyVague = false;
    if (!refRejected)
        for (uint32_t i = 0; i < n; ++i) {
            vague[i] = NearAPlane(scene.camera, ref.viewVertices[i], fc.tolerance);
            anyVague = anyVague || vague[i];
        }
    // One side drew and the other did not. That is accepted only close to a plane; if the
    // reference was the one that rejected, no vertex was examined above and only the box can
    // excuse the difference.
    if (refRejected != famRejected) {
        EXPECT_TRUE(boxNear || anyVague) << fc.name << ": rejection differs away from every plane";
        return;
    }
    // Counts only scenes that reach the detailed checks, so that the callers can tell a real pass
    // from one where everything was rejected.
    ++compared;
    // A rigid mesh wholly in view takes the fused path, which writes no view vertices and leaves
    // clip codes at 0. The position checks below are skipped for it.
    const bool fused = !deforming && fam.objectCode == 0;
    // Only whether the object code is zero is compared: that decides which path runs, and it can
    // tip either way when a box or vertex is close to a plane.
    if (!boxNear && !anyVague) {
        EXPECT_EQ(fam.objectCode == 0, ref.objectCode == 0) << fc.name;
    }
    const CCamera& camera = scene.camera;
    for (uint32_t i = 0; i < n; ++i) {
        if (vague[i]) continue;
        const ViewVertex& r = ref.viewVertices[i];
        uint8_t expected = fused ? 0 : FamilyCode(fc.family, deforming, camera, r.x, r.y, r.z);
        // The mask drops the used bit, which depends on the faces and is checked at the end.
        ASSERT_EQ(fam.vertexCodes[i] & 0x7F, expected) << fc.name << " vertex " << i;
        // The reference agrees on its own bits; the kernels add the second side bit behind the eye.
        const uint8_t refLow = ref.vertexCodes[i] & 0x3F;
        // A subset test, not equality. Behind the eye the reference may have near, left and top
        // while the family has near and all four sides; the reference's bits must all be there,
        // the additional ones are allowed.
        if (!fused && refLow != 0) {
            EXPECT_EQ(expected & refLow, refLow) << fc.name << " vertex " << i;
        }
        if (!fused) {
            const float t = fc.tolerance * (std::fabs(r.x) + std::fabs(r.y) + std::fabs(r.z) + 1.0f);
            EXPECT_NEAR(fam.viewVertices[i].x, r.x, t) << fc.name << " " << i;
            EXPECT_NEAR(fam.viewVertices[i].y, r.y, t) << fc.name << " " << i;
            EXPECT_NEAR(fam.viewVertices[i].z, r.z, t) << fc.name << " " << i;
        }
    }
    // Faces: culled or kept as the reference where nothing about them is vague; kept faces carry the
    // OR of their vertex codes with the used bit.
    const CVector3 eye = fam.eyeInObject;
    // Rebuilt from the kept faces alone, to be compared with the used bits the family set on its
    // vertices.
    std::vector<bool> usedExpected(n, false);
    // A skipped face may or may not have marked its vertices, so a single vague face makes the
    // used bits unpredictable for the whole mesh.
    bool allFacesClear = true;
    for (uint32_t f = 0; f < view.faceCount; ++f) {
        const uint16_t* face = view.faces + 3 * f;
        bool faceVague = vague[face[0]] || vague[face[1]] || vague[face[2]];
        bool refFront;
        if (!deforming) {
            const float* plane = view.facePlanes + 4 * f;
            // For a rigid mesh the eye is taken into object space and put into the stored plane
            // equation. The face is in front when n . eye exceeds d; values near equality are set
            // aside as vague, because families break that tie differently.
            const float dot = plane[0] * eye.x + plane[1] * eye.y + plane[2] * eye.z;
            refFront = dot > plane[3];
            faceVague = faceVague ||
                        std::fabs(dot - plane[3]) <= 1e-4f * (std::fabs(dot) + std::fabs(plane[3]) + 1.0f);
        } else {
            // A deforming mesh has no usable stored planes, so the reference's camera-space normal
            // is used. The eye is the origin there: a normal of (0, 0, -1) at v0 = (0, 0, 5) gives
            // -5, which is negative and so in front.
            const NormalEntry& nr = ref.faceNormals[f];
            const ViewVertex& v0 = ref.viewVertices[face[0]];
            const float dot = nr.x * v0.x + nr.y * v0.y + nr.z * v0.z;
            // Sums the sizes of the three terms, not their total. Large terms may cancel to a
            // small dot product while keeping their large rounding error.
            const float size = std::fabs(nr.x * v0.x) + std::fabs(nr.y * v0.y) + std::fabs(nr.z * v0.z);
            refFront = dot < 0.0f;
            faceVague = faceVague || std::fabs(dot) <= 16.0f * fc.tolerance * size + 1e-6f;
        }
        if (faceVague) {
            allFacesClear = false;
            continue;
        }
        const bool refKept = !(ref.faceCodes[f] & CODE_CULLED);
        const bool famKept = !(fam.faceCodes[f] & CODE_CULLED);
        // Kept faces: in front and not wholly beyond one plane by the family's own codes, which carry
        // both side bits behind the eye where the reference carries one.
        const uint8_t famAnd =
            fam.vertexCodes[face[0]] & fam.vertexCodes[face[1]] & fam.vertexCodes[face[2]] & 0x3F;
        // An AND that is not zero means all three corners lie beyond the same plane. Corners with
        // left, left and top, and left share the left bit and the face goes; left, top and none
        // share nothing and it stays.
        const uint8_t refAnd =
            ref.vertexCodes[face[0]] & ref.vertexCodes[face[1]] & ref.vertexCodes[face[2]] & 0x3F;
        // With the object wholly in view no face can lie outside a plane, so only its facing
        // decides.
        const bool inside = fused || ref.objectCode == 0;
        ASSERT_EQ(famKept, refFront && (inside || famAnd == 0)) << fc.name << " face " << f;
        // The two can differ behind the eye. If one corner is behind it and the others have only
        // the right bit, the reference may hold left for the first and share nothing, while the
        // family holds both sides and shares right. Agreement is required only when the shared
        // bits match.
        if (famAnd == refAnd || inside) {
            ASSERT_EQ(famKept, refKept) << fc.name << " face " << f;
        }
        if (!famKept) {
            // A culled face holds exactly this value, with no clip bits mixed in, which lets other
            // code compare it for equality.
            EXPECT_EQ(fam.faceCodes[f], CODE_CULLED) << fc.name << " face " << f;
            continue;
        }
        usedExpected[face[0]] = usedExpected[face[1]] = usedExpected[face[2]] = true;
        const uint8_t orCodes =
            fam.vertexCodes[face[0]] | fam.vertexCodes[face[1]] | fam.vertexCodes[face[2]];
        // With nothing to clip, a kept face has code 0 even where its vertices carry the used bit.
        if (ref.objectCode == 0 || fused || (flags & RF_INSIDE)) {
            EXPECT_EQ(fam.faceCodes[f], 0) << fc.name << " face " << f;
        } else if (deforming) {
            // For deforming meshes only the six plane bits are compared; the rigid branch below
            // also requires the used bit.
            EXPECT_EQ(fam.faceCodes[f] & 0x3F, orCodes & 0x3F) << fc.name << " face " << f;
        } else {
            EXPECT_EQ(fam.faceCodes[f], orCodes) << fc.name << " face " << f; // used bit included
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (allFacesClear) {
            EXPECT_EQ((fam.vertexCodes[i] & CODE_USED) != 0, usedExpected[i]) << fc.name << " vertex " << i;
        }
        // Both bits are tested at once: the result equals CODE_USED only if the vertex is used and
        // not in front of the near plane. Other vertices need not have a screen point, so
        // comparing them would read stale values.
        const bool refDrawn = (ref.vertexCodes[i] & (CODE_USED | CLIP_NEAR)) == CODE_USED;
        const bool famDrawn = (fam.vertexCodes[i] & (CODE_USED | CLIP_NEAR)) == CODE_USED;
        if (refDrawn && famDrawn)
            ExpectScreenClose(fam.screenVertices[i], ref.screenVertices[i], camera, fc.tolerance, fc.name, i);
    }
}

TEST(KernelFamiliesTest, RigidMeshesAgreeWithTheReferenceOnRandomScenes) {
    // A fixed seed repeats the same scenes on each run. The generator carries on from one family
    // to the next, so the families do not see identical scenes.
    std::mt19937 rng(1234);
    for (const FamilyCase& fc : FAMILIES) {
        int compared = 0;
        for (int trial = 0; trial < 120; ++trial) {
            SCOPED_TRACE(testing::Message() << fc.name << " trial " << trial);
            // The remainder applies to trial * 7, so counts run from 5 to 94 in a scattered order:
            // trial 13 gives 91 % 90 + 5 = 6. That covers sizes on and off the kernels' block
            // width.
            const uint32_t vertices = 5 + trial * 7 % 90;
            Mesh mesh = RandomMesh(rng, vertices, trial % 3 == 0 ? 6.0f : 1.5f);
            // Odd trials add the block layout, so both ways of reading positions go through the
            // same checks.
            if (trial % 2) mesh.MakeBlocks();
            Scene scene;
            // The periods 5, 4 and 7 have no common factor, so camera scale, node scale and reach
            // meet in varying combinations.
            scene.Place(rng, trial % 5 == 0 ? 1.7f : 1.0f, trial % 4 == 0 ? 2.5f : 1.0f,
                        trial % 7 == 0 ? 60.0f : 25.0f);
            CompareWithReference(fc, scene, mesh, DRAW_FLAGS, false, compared);
            // A fatal assertion leaves only the helper it is in; without this the loop would carry
            // on after the first broken mesh.
            if (HasFatalFailure()) return;
        }
        // Guards against an empty pass: scenes rejected by both sides check nothing, so more than
        // half of the 120 must get through.
        EXPECT_GT(compared, 60) << fc.name; // most scenes show something
    }
}

TEST(KernelFamiliesTest, DeformingAndSkinnedMeshesAgreeWithTheReference) {
    std::mt19937 rng(77);
    for (const FamilyCase& fc : FAMILIES) {
        int compared = 0;
        for (int trial = 0; trial < 80; ++trial) {
            SCOPED_TRACE(testing::Message() << fc.name << " trial " << trial);
            const uint32_t vertices = 6 + trial * 5 % 70;
            Mesh mesh = RandomMesh(rng, vertices, 1.5f);
            const bool skinned = trial % 2 == 1;
            if (skinned) {
                // The third bone takes what the first two leave, so the counts add up to the
                // vertex count. Trial 1 has 11 vertices, split 3, 2 and 6; trial 3 has 21, split
                // 7, 0 and 14, which gives a bone without vertices.
                const uint16_t a = uint16_t(vertices / 3), b = uint16_t(trial % 3 == 0 ? 0 : vertices / 4);
                mesh.boneCounts = {a, b, uint16_t(vertices - a - b)};
            }
            Scene scene;
            scene.Place(rng, trial % 5 == 0 ? 1.7f : 1.0f, 1.0f, 20.0f);
            const uint32_t flags = DRAW_FLAGS | RF_DEFORMING;
            CompareWithReference(fc, scene, mesh, flags, skinned, compared);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(compared, 40) << fc.name;
    }
}

// A camera at the origin looking along +z, and meshes written in its space.
struct StraightScene {
    // The node keeps its default placement, so object space and camera space coincide and the
    // expected values can be written down directly.
    CCamera camera;
    CTransform node;
    StraightScene() { SetUpCamera(camera, 100.0f); }
};

TEST(KernelFamiliesTest, FusedInsidePathCullsProjectsAndLeavesViewVerticesAlone) {
    Mesh mesh;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Thirteen is not a multiple of four, so a four-wide kernel has a partial block at the end.
    // The points stay between z = 8 and z = 12, well inside all planes, which selects the fused
    // path.
    for (int i = 0; i < 13; ++i)
        mesh.positions.push_back(CVector3{unit(rng) * 2, unit(rng) * 2, 10 + unit(rng) * 2});
    for (uint16_t f = 0; f + 2 < 13; ++f)
        mesh.AddFace(f, uint16_t(f + 1), uint16_t(f + 2));
    mesh.FitBox();
    for (bool blocks : {false, true}) {
        if (blocks) mesh.MakeBlocks();
        // Taken again after MakeBlocks, since a view made earlier would not show the block data.
        const RenderMeshView view = mesh.View();
        for (const FamilyCase& fc : FAMILIES) {
            SCOPED_TRACE(fc.name);
            StraightScene s;
            CMeshPipeline ref(2048, 2048, 0), fam(2048, 2048, 0);
            {
                TableScope scope(&ReferenceKernels);
                ref.Transform(s.camera, s.node, view, DRAW_FLAGS);
            }
            // A marker in the whole buffer, not just the first 13 entries, so that a write past
            // the vertex count is noticed as well.
            for (uint32_t i = 0; i < 2048; ++i)
                fam.viewVertices[i] = ViewVertex{-7.0f, -7.0f, -7.0f, 7};
            // The kernel is called directly here, so the word is cleared by hand; cached bits from
            // an earlier draw would let it reuse another scene's transform.
            KernelStateWord = 0;
            uint32_t flags = DRAW_FLAGS;
            fc.kernels->transform(fam, s.camera, s.node, view, flags);
            // The flags come back changed: the fused path has already culled and projected, and
            // these two bits tell the caller to skip both stages.
            EXPECT_EQ(flags, DRAW_FLAGS | RF_NO_CULL | RF_NO_PROJECT);
            EXPECT_EQ(fam.commonCode, 0u);
            EXPECT_EQ(fam.objectCode, 0u);
            EXPECT_EQ(ref.objectCode, 0u);
            for (uint32_t i = 0; i < 2048; ++i)
                ASSERT_EQ(fam.viewVertices[i].x, -7.0f) << i;
            for (uint32_t f = 0; f < view.faceCount; ++f)
                EXPECT_EQ(fam.faceCodes[f], ref.faceCodes[f]) << f;
            for (uint32_t i = 0; i < view.vertexCount; ++i) {
                // Compared in full, used bit included, because culling and marking happen in the
                // same pass here.
                EXPECT_EQ(fam.vertexCodes[i], ref.vertexCodes[i]) << i;
                if (ref.vertexCodes[i] & CODE_USED)
                    ExpectScreenClose(fam.screenVertices[i], ref.screenVertices[i], s.camera, fc.tolerance,
                                      fc.name, i);
            }
        }
    }
}

TEST(KernelFamiliesTest, TiesAndSignsFollowEachFamilysRules) {
    // Vertex codes of single points, placed by an identity node at chosen camera-space values (the
    // SSE family scales by its estimate of the camera's reciprocal scale, so each family's object
    // point is the one whose scaled value is the wanted one).
    StraightScene s;
    const CCamera& c = s.camera;
    // Dividing by the scale and multiplying back may miss the target by a rounding step, which
    // would destroy the tie. The loop moves p one float at a time towards the target until the
    // product is exact, for at most 64 steps; with scale 1 it stops at once.
    auto preimage = [](float target, float scale) {
        float p = target / scale;
        for (int k = 0; k < 64 && scale * p != target; ++k)
            p = std::nextafter(p, scale * p < target ? 1e30f : -1e30f);
        return p;
    };
    struct Point {
        const char* what;
        float x, y, z; // camera space
        uint8_t reference, x87, threeDNow, sseRigid, sseDeforming;
    };
    // Near and all four sides, but not far: a point behind the eye is short of the far plane.
    const uint8_t all = CLIP_NEAR | CLIP_LEFT | CLIP_RIGHT | CLIP_TOP | CLIP_BOTTOM;
    const Point points[] = {
        // Behind the eye, between the side planes' lines: the kernels set both side bits.
        {"behind the eye", 0.0f, 0.0f, -5.0f, CLIP_NEAR | CLIP_LEFT | CLIP_TOP, all, all, all, all},
        {"at the far distance", 0.0f, 0.0f, 100.0f, 0, 0, CLIP_FAR, 0, CLIP_FAR},
        {"on the right edge", 10.0f * c.slopeRight, 0.0f, 10.0f, 0, 0, 0, 0, CLIP_RIGHT},
        {"on the bottom edge", 0.0f, 10.0f * c.slopeBottom, 10.0f, 0, 0, 0, 0, CLIP_BOTTOM},
        {"on the left edge", 10.0f * c.slopeLeft, 0.0f, 10.0f, 0, 0, 0, 0, 0},
    };
    for (const Point& pt : points) {
        SCOPED_TRACE(pt.what);
        struct Run {
            const PipelineKernels* k;
            bool deforming;
            uint8_t expected;
        };
        for (const Run& run :
             {Run{&ReferenceKernels, false, pt.reference}, Run{&X87Kernels, false, pt.x87},
              Run{&ThreeDNowKernels, false, pt.threeDNow}, Run{&SseKernels, false, pt.sseRigid},
              Run{&SseKernels, true, pt.sseDeforming}}) {
            // The camera's scale is 1, but the Sse estimate of 1/1 need not be exactly 1, so its
            // points have to be prepared for the value it really uses.
            const float scale = run.k == &SseKernels ? ReciprocalEstimateSse(1.0f) : 1.0f;
            // The point at vertex 0 and again at vertex 5: eight vertices fill two four-wide blocks.
            Mesh mesh;
            const CVector3 point{preimage(pt.x, scale), preimage(pt.y, scale), preimage(pt.z, scale)};
            mesh.positions = {
                point, CVector3{0, 0, 50}, CVector3{1, 0, 50}, CVector3{0, 1, 50}, CVector3{1, 1, 50},
                point, CVector3{2, 0, 50}, CVector3{0, 2, 50}};
            mesh.AddFace(0, 1, 2);
            mesh.FitBox();
            // Widened after FitBox, which would otherwise set it back.
            mesh.box.halfExtent[0] = 500.0f; // a box crossing planes: the per-vertex codes run
            const RenderMeshView view = mesh.View();
            CMeshPipeline p(2048, 2048, 0);
            KernelStateWord = 0;
            uint32_t flags = DRAW_FLAGS | (run.deforming ? RF_DEFORMING : 0u);
            run.k->transform(p, c, s.node, view, flags);
            // Confirms that the chosen point arrives exactly. If it were off by one step, the tie
            // cases would test an ordinary inside or outside point.
            EXPECT_EQ(p.viewVertices[0].z, pt.z) << run.k->name;
            for (int v : {0, 5})
                EXPECT_EQ(p.vertexCodes[v] & 0x7F, run.expected)
                    << run.k->name << (run.deforming ? " deforming" : "") << ", vertex " << v;
        }
    }

    // A face whose plane passes exactly through the eye: kept by x87 and 3DNow!, culled by SSE and the
    // reference.
    {
        Mesh mesh;
        mesh.positions = {CVector3{0, 0, 0}, CVector3{0, 1, 10}, CVector3{1, 0, 10}};
        mesh.faces = {0, 1, 2};
        mesh.cornerNormals = {0, 1, 2};
        // Written by hand instead of through AddFace, so that the plane is exact and n . eye - d
        // is precisely zero for an eye at the origin.
        mesh.planes = {1.0f, 0.0f, 0.0f, 0.0f}; // n . eye = d = 0
        mesh.FitBox();
        const RenderMeshView view = mesh.View();
        for (auto [k, kept] : {std::pair{&ReferenceKernels, false}, std::pair{&X87Kernels, true},
                               std::pair{&ThreeDNowKernels, true}, std::pair{&SseKernels, false}}) {
            CMeshPipeline p(2048, 2048, 0);
            KernelStateWord = 0;
            k->cull[0](p, c, s.node, view);
            EXPECT_EQ(p.faceCodes[0] != CODE_CULLED, kept) << k->name;
            // The inside variant skips the clip codes but must break the facing tie in the same
            // way as the general one.
            k->cull[PipelineKernels::CULL_INSIDE](p, c, s.node, view);
            EXPECT_EQ(p.faceCodes[0] != CODE_CULLED, kept) << k->name << " inside";
        }
    }

    // Deforming faces with n . P0 exactly +0 and -0.
    struct Sign {
        const char* what;
        ViewVertex v[3];
        bool reference, x87, threeDNow, sse;
    };
    // A sum is -0 only if all its terms are -0. In the second case n is (0, 0, -1) and P0 is (-0,
    // -0, 0), so the products are -0, -0 and -0. In the first at least one product is +0, and that
    // turns the sum into +0.
    const Sign signs[] = {
        // P0 at the origin: n . P0 = +0.
        {"+0", {{0, 0, 0, 0}, {1, 0, 5, 0}, {0, 1, 5, 0}}, false, true, false, false},
        // n = (0, 0, -1) x ... with P0 = (0, 0, 0) gives -0 through a negative product.
        {"-0", {{-0.0f, -0.0f, 0, 0}, {-1, 0, 0, 0}, {-1, 1, 0, 0}}, false, true, true, true},
        {"front", {{0, 0, 5, 0}, {0, 1, 5, 0}, {1, 0, 5, 0}}, true, true, true, true},
    };
    for (const Sign& sg : signs) {
        SCOPED_TRACE(sg.what);
        // The mesh supplies only the face indices and counts; the positions that decide the
        // outcome are written straight into viewVertices below.
        Mesh mesh;
        mesh.positions = {CVector3{0, 0, 5}, CVector3{0, 1, 5}, CVector3{1, 0, 5}};
        mesh.faces = {0, 1, 2};
        mesh.cornerNormals = {0, 1, 2};
        mesh.planes = {0, 0, 1, 0};
        const RenderMeshView view = mesh.View();
        for (auto [k, kept] : {std::pair{&ReferenceKernels, sg.reference}, std::pair{&X87Kernels, sg.x87},
                               std::pair{&ThreeDNowKernels, sg.threeDNow}, std::pair{&SseKernels, sg.sse}}) {
            CMeshPipeline p(2048, 2048, 0);
            for (int i = 0; i < 3; ++i) {
                p.viewVertices[i] = sg.v[i];
                p.vertexCodes[i] = 0;
            }
            // Bound before the cull, which fills it in; its values may be read only afterwards.
            const NormalEntry& n = p.faceNormals[0];
            k->cull[PipelineKernels::CULL_DEFORMING](p, c, s.node, view);
            const float dot = n.x * sg.v[0].x + n.y * sg.v[0].y + n.z * sg.v[0].z;
            if (std::string(sg.what) != "front") {
                ASSERT_EQ(dot, 0.0f) << k->name;
                // A comparison treats +0 and -0 as equal, so the sign bit is checked separately.
                // It is what separates the families: x87 keeps both zeros, 3DNow! and Sse keep
                // only -0, and the reference keeps neither.
                EXPECT_EQ(std::signbit(dot), std::string(sg.what) == "-0") << k->name;
            }
            EXPECT_EQ(p.faceCodes[0] != CODE_CULLED, kept) << k->name;
        }
    }
}

TEST(KernelFamiliesTest, NormalRebuildAddsCulledFacesWithAUsedVertexToAllTheirSlots) {
    // Two faces sharing vertex 1; face 1 is culled and only its vertex 1 is used (by face 0).
    CMeshPipeline p(2048, 2048, 0);
    Mesh mesh;
    mesh.positions = {CVector3{0, 0, 5}, CVector3{1, 0, 5}, CVector3{0, 1, 5}, CVector3{2, 1, 5},
                      CVector3{2, 2, 5}};
    mesh.faces = {0, 1, 2, 1, 3, 4};
    mesh.cornerNormals = {0, 1, 2, 1, 3, 4};
    mesh.planes = {0, 0, 1, 0, 0, 0, 1, 0};
    const RenderMeshView view = mesh.View();
    auto prepare = [&] {
        // Lengths 2 and 5, not unit normals, so a rebuild that forgets to normalise before adding
        // gives a visibly different sum: the unit forms are (0, 0, -1) and (0, 0.6, -0.8).
        p.faceNormals[0] = NormalEntry{0, 0, -2, 0};
        p.faceNormals[1] = NormalEntry{0, 3, -4, 0};
        p.faceCodes[0] = 0x80;
        p.faceCodes[1] = CODE_CULLED;
        // Vertices 0 to 2 belong to the kept face. Vertex 1 is also a corner of the culled one,
        // which makes that face partly used.
        for (uint32_t i = 0; i < 5; ++i)
            p.vertexCodes[i] = i <= 2 ? CODE_USED : 0;
        for (uint32_t i = 0; i < 8; ++i)
            p.vertexNormals[i] = NormalEntry{9, 9, 9, 9};
    };
    // The reference adds face 1 to slot 1 only: slots 3 and 4 stay zero.
    prepare();
    RebuildNormals(p.vertexNormals.Data(), view.normalCount, p.faceNormals.Data(), p.faceCodes.Data(),
                   view.faceCount, view.faces, view.cornerNormals, p.vertexCodes.Data());
    EXPECT_EQ(p.vertexNormals[3].z, 0.0f);
    EXPECT_EQ(p.vertexNormals[3].w, 0.0f);
    struct Rebuild {
        const char* name;
        KernelRebuild* rebuild;
        float tolerance;
    };
    for (const Rebuild& r : {Rebuild{"x87", &RebuildVertexNormalsX87, 1e-3f},
                             Rebuild{"3dnow", &RebuildVertexNormals3DNow, 1e-3f},
                             Rebuild{"sse", &RebuildVertexNormalsSSE, 2e-3f}}) {
        SCOPED_TRACE(r.name);
        // Restores the codes and the marker value 9, so that no rebuild passes on what the
        // previous one left behind.
        prepare();
        r.rebuild(p, view);
        // Slots of face 0 only: (0, 0, -1). Slot 1 sums both faces' unit normals. Slots 3, 4: face 1.
        const float expected[5][3] = {{0, 0, -1},
                                      {0, 0.6f / std::sqrt(0.36f + 3.24f), -1.8f / std::sqrt(0.36f + 3.24f)},
                                      {0, 0, -1},
                                      {0, 0.6f, -0.8f},
                                      {0, 0.6f, -0.8f}};
        // Slot 1 adds (0, 0, -1) and (0, 0.6, -0.8) to (0, 0.6, -1.8), whose length is the root of
        // 3.6, about 1.897; normalised this is about (0, 0.316, -0.949).
        for (int i = 0; i < 5; ++i) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR((&p.vertexNormals[i].x)[k], expected[i][k], r.tolerance) << i << " " << k;
            // The kernels mark a filled slot with all bits set. As a float that is a NaN, which
            // never compares equal to anything, so the bits are compared.
            EXPECT_EQ(std::bit_cast<uint32_t>(p.vertexNormals[i].w), 0xFFFFFFFFu) << i;
        }
        // Slots beyond the normal count are left alone.
        EXPECT_EQ(p.vertexNormals[5].x, 9.0f);
    }
}

TEST(KernelFamiliesTest, NormalRebuildMatchesTheReferenceWhereCulledFacesAreWhollyUnused) {
    std::mt19937 rng(9);
    for (const FamilyCase& fc : FAMILIES) {
        for (int trial = 0; trial < 20; ++trial) {
            Mesh mesh = RandomMesh(rng, 40, 1.5f);
            Scene scene;
            scene.Place(rng, 1.0f, 1.0f, 15.0f);
            const RenderMeshView view = mesh.View();
            CMeshPipeline p(2048, 2048, 0);
            TableScope scope(fc.kernels);
            p.Transform(scene.camera, scene.node, view, DRAW_FLAGS | RF_DEFORMING);
            // A rejected mesh has no face normals to rebuild from.
            if (p.commonCode & CODE_PLANES) continue;
            // Culled faces get all their vertices used or none, so that the two rules coincide.
            for (bool changed = true; changed;) {
                changed = false;
                for (uint32_t f = 0; f < view.faceCount; ++f) {
                    const uint16_t* face = view.faces + 3 * f;
                    if (!(p.faceCodes[f] & CODE_CULLED)) continue;
                    const uint8_t any =
                        p.vertexCodes[face[0]] | p.vertexCodes[face[1]] | p.vertexCodes[face[2]];
                    const uint8_t all =
                        p.vertexCodes[face[0]] & p.vertexCodes[face[1]] & p.vertexCodes[face[2]];
                    // Leaves alone the culled faces that are wholly unused or wholly used; only
                    // the mixed ones are completed.
                    if (!(any & CODE_USED) || (all & CODE_USED)) continue;
                    for (int k = 0; k < 3; ++k)
                        p.vertexCodes[face[k]] |= CODE_USED;
                    changed = true;
                }
            }
            std::vector<NormalEntry> expected(view.normalCount);
            // Run on the final vertex codes, the same ones the family reads next; otherwise the
            // two would add up different faces.
            RebuildNormals(expected.data(), view.normalCount, p.faceNormals.Data(), p.faceCodes.Data(),
                           view.faceCount, view.faces, view.cornerNormals, p.vertexCodes.Data());
            fc.kernels->rebuildNormals(p, view);
            for (uint32_t i = 0; i < view.normalCount; ++i) {
                // Both say in w whether a slot received any normal, the reference with a number
                // and the families with a bit mask, so only zero against nonzero is compared.
                EXPECT_EQ(expected[i].w != 0.0f, std::bit_cast<uint32_t>(p.vertexNormals[i].w) != 0)
                    << fc.name << i;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR((&p.vertexNormals[i].x)[k], (&expected[i].x)[k], 4e-3f)
                        << fc.name << " " << i;
            }
        }
    }
}

TEST(KernelFamiliesTest, SseRigidMembersWriteNothingBeyondTheCounts) {
    // Counts below, at and just above multiples of four and eight, where a four-wide loop is most
    // likely to write one block too many.
    for (uint32_t vertices : {3u, 7u, 8u, 9u, 13u, 21u}) {
        SCOPED_TRACE(vertices);
        Mesh mesh;
        for (uint32_t i = 0; i < vertices; ++i)
            mesh.positions.push_back(
                CVector3{float(i % 5) - 2.0f, float(i / 5) - 2.0f, 10.0f + float(i % 3)});
        for (uint16_t f = 0; uint32_t(f) + 2 < vertices; ++f)
            mesh.AddFace(f, uint16_t(f + 1), uint16_t(f + 2));
        // One vertex far left so that the box crosses and the per-vertex codes run.
        mesh.positions[0].x = -200.0f;
        // Must follow the moved vertex, otherwise the box would still be wholly in view and the
        // fused path would run.
        mesh.FitBox();
        const RenderMeshView view = mesh.View();
        StraightScene s;
        CMeshPipeline p(2048, 2048, 0);
        // 64 entries reach well past the largest mesh of 21 vertices and 19 faces, so a surplus
        // block lands on marked entries.
        for (uint32_t i = 0; i < 64; ++i) {
            p.viewVertices[i] = ViewVertex{-9, -9, -9, 9};
            p.screenVertices[i] = ProjectedPoint{-9, -9, -9, -9};
            p.vertexCodes[i] = 0x5A;
            p.faceCodes[i] = 0x5A;
        }
        TableScope scope(&SseKernels);
        p.Transform(s.camera, s.node, view, DRAW_FLAGS);
        EXPECT_EQ(p.commonCode, 0u);
        // Exactly the left bit: the box crosses that plane and no other, and the mesh is not
        // rejected, so codes are computed per vertex.
        EXPECT_EQ(p.objectCode, uint32_t(CLIP_LEFT));
        for (uint32_t i = vertices; i < 64; ++i) {
            EXPECT_EQ(p.vertexCodes[i], 0x5A) << i;
            EXPECT_EQ(p.viewVertices[i].x, -9.0f) << i;
            EXPECT_EQ(p.screenVertices[i].x, -9.0f) << i;
        }
        for (uint32_t f = view.faceCount; f < 64; ++f)
            EXPECT_EQ(p.faceCodes[f], 0x5A) << f;
        // Every used vertex in front of the near plane has its screen point.
        for (uint32_t i = 0; i < vertices; ++i)
            if (p.vertexCodes[i] & CODE_USED) {
                // Projects the stored view vertex again: the centre plus scaleX * x / z. Half a
                // pixel of slack covers the reciprocal estimate, while a marker of -9 would be far
                // off.
                const float rhw = 1.0f / p.viewVertices[i].z;
                EXPECT_NEAR(p.screenVertices[i].x, 320.0f + rhw * s.camera.scaleX * p.viewVertices[i].x, 0.5f)
                    << i;
            }
    }
}

TEST(KernelFamiliesTest, SkeletonSkipsEmptyChildrenAndEveryCallRecomputesTheTransform) {
    for (const FamilyCase& fc : FAMILIES) {
        SCOPED_TRACE(fc.name);
        StraightScene s;
        CTransform child[3];
        // Attached in reverse so that child[0] comes first; the children then stand at x = 0, 10
        // and 20.
        for (int b = 2; b >= 0; --b) {
            child[b].SetParent(s.node, false);
            child[b].SetPosition(s.node, CVector3{float(b) * 10.0f, 0.0f, 0.0f});
        }
        Mesh mesh;
        for (int i = 0; i < 15; ++i)
            mesh.positions.push_back(CVector3{0.1f * float(i), 0.0f, 20.0f});
        mesh.AddFace(0, 1, 2);
        // Vertices 0 to 9 belong to the first child and 10 to 14 to the third. The empty second
        // child must still be stepped over, or vertex 10 would land at 11 instead of 21.
        mesh.boneCounts = {10, 0, 5};
        const RenderMeshView view = mesh.View();
        CMeshPipeline p(2048, 2048, 0);
        TableScope scope(fc.kernels);
        p.TransformSkinned(s.camera, s.node, view, DRAW_FLAGS | RF_DEFORMING);
        const float scale = fc.family == Family::Sse ? ReciprocalEstimateSse(1.0f) : 1.0f;
        // Vertex 9 is the last one of the first child: 0.1 * 9 with no offset.
        EXPECT_NEAR(p.viewVertices[9].x, 0.9f * scale, 1e-5f);
        EXPECT_NEAR(p.viewVertices[10].x, (20.0f + 1.0f) * scale, 1e-4f); // the third child
        // The camera moves between two calls: the second call follows it.
        s.camera.frame.SetPosition(*RootTransform, CVector3{0.0f, 0.0f, -10.0f});
        p.TransformSkinned(s.camera, s.node, view, DRAW_FLAGS | RF_DEFORMING);
        // The camera moved back by 10, so a depth of 20 becomes 30; a transform cached from the
        // first call would still give 20.
        EXPECT_NEAR(p.viewVertices[10].z, 30.0f * scale, 1e-3f);
    }
}

TEST(KernelFamiliesTest, OcclusionMembersAskThePyramidInTheirOwnForm) {
    CDepthPyramid pyramid(64);
    pyramid.SetScale(640, 480);
    pyramid.Clear(PyramidForm::Portable);
    // A near wall everywhere: 1/z = 0.5 (z = 2).
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            pyramid.GridValue(x, y) = 16384;
    // The coarser levels are derived from the grid, so the pyramid must be built again after any
    // change to it.
    pyramid.Build(PyramidForm::Portable);
    Mesh mesh;
    mesh.positions = {CVector3{-1, -1, 20}, CVector3{1, -1, 20}, CVector3{0, 1, 21}};
    // The same triangle with both windings, so one of the two faces the eye whichever way the
    // winding rule goes.
    mesh.AddFace(0, 2, 1);
    mesh.AddFace(0, 1, 2);
    mesh.FitBox();
    const RenderMeshView view = mesh.View();
    for (const FamilyCase& fc : FAMILIES) {
        SCOPED_TRACE(fc.name);
        StraightScene s;
        CMeshPipeline p(2048, 2048, 0);
        p.depthPyramid = &pyramid;
        TableScope scope(fc.kernels);
        p.Transform(s.camera, s.node, view, DRAW_FLAGS | RF_OCCLUSION);
        EXPECT_EQ(p.commonCode, uint32_t(CODE_PLANES)); // behind the wall
        // The wall is still in the pyramid; without RF_OCCLUSION it is not consulted and the mesh
        // is drawn.
        p.Transform(s.camera, s.node, view, DRAW_FLAGS);
        EXPECT_EQ(p.commonCode, 0u);
        // The instance test on the cached box of this call.
        KernelStateWord = 0;
        uint32_t flags = DRAW_FLAGS;
        // Has to run before the occlusion call, which works on the box this transform leaves
        // behind.
        fc.kernels->transform(p, s.camera, s.node, view, flags);
        KernelOcclude* occlude = fc.family == Family::X87         ? &OccludeInstanceX87
                                 : fc.family == Family::ThreeDNow ? &OccludeInstance3DNow
                                                                  : &OccludeInstanceSSE;
        EXPECT_TRUE(occlude(p, s.camera, view));
        // An empty pyramid hides nothing, so the same box must now pass.
        pyramid.Clear(PyramidForm::Portable);
        pyramid.Build(PyramidForm::Portable);
        EXPECT_FALSE(occlude(p, s.camera, view));
        // Per-face occlusion: the kept face is culled once the wall is back.
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                pyramid.GridValue(x, y) = 16384;
        // This also leaves the wall in place for the next family in the loop, whose first check
        // expects the mesh to be hidden.
        pyramid.Build(PyramidForm::Portable);
        if (fc.family != Family::ThreeDNow) {
            // Codes are set by hand, one face kept and one culled, so the outcome depends on the
            // occlusion step alone.
            p.faceCodes[0] = 0x80;
            p.faceCodes[1] = CODE_CULLED;
            (fc.family == Family::X87 ? OcclusionCullFacesX87 : OcclusionCullFacesSSEAlt)(p, s.camera, view);
            EXPECT_EQ(p.faceCodes[0], CODE_CULLED);
        }
    }
}

TEST(KernelFamiliesTest, SelectionIsSseOnX8664UnlessOverridden) {
    KernelFamily saved;
    // The program-wide override is saved here and put back below; without that, later tests would
    // run on whatever family this one set last.
    const bool had = KernelFamilyOverride(saved);
    SetKernelFamilyOverride(nullptr);
    // From no features to all of them: on x86-64 the answer must not depend on the word.
    for (uint32_t word : {0u, CPU_FEATURE_CMOV, CPU_FEATURE_3DNOW, CPU_FEATURE_SSE, 0xFFFFFFFFu}) {
#if defined(__x86_64__)
        EXPECT_EQ(KernelFamilyFor(word), KernelFamily::Sse) << word;
        EXPECT_EQ(&KernelsFor(word), &SseKernels);
#else
        EXPECT_EQ(KernelFamilyFor(word), KernelFamily::Reference) << word;
#endif
    }
    for (KernelFamily f :
         {KernelFamily::Reference, KernelFamily::X87, KernelFamily::ThreeDNow, KernelFamily::Sse}) {
        SetKernelFamilyOverride(&f);
        // The override wins over the feature word, which asks for Sse here whatever f is.
        EXPECT_EQ(KernelFamilyFor(CPU_FEATURE_SSE), f);
        EXPECT_EQ(KernelsFor(0).family, f);
        EXPECT_EQ(&KernelsOf(f), &KernelsFor(CPU_FEATURE_SSE));
    }
    SetKernelFamilyOverride(had ? &saved : nullptr);
    // The reference family has no reset; every other family clears the state word.
    EXPECT_EQ(ReferenceKernels.reset, nullptr);
    for (const FamilyCase& fc : FAMILIES) {
        // Both cache bits are set first, so a reset that does nothing is noticed.
        KernelStateWord = KERNEL_CACHED_TRANSFORM | KERNEL_CACHED_BOX;
        CMeshPipeline p(2048, 2048, 0);
        fc.kernels->reset(p);
        EXPECT_EQ(KernelStateWord, 0u) << fc.name;
    }
    // Entry i of row m is bit i of m, lowest first: row 5 reads 1, 0, 1 and then zeros.
    for (int m = 0; m < 256; ++m)
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(int(ByteToBitsTable[m][i]), (m >> i) & 1);
}

TEST(KernelFamiliesTest, EstimateModelsKeepTheirStatedPrecision) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
    for (int i = 0; i < 2000; ++i) {
        // Spreads the samples evenly over powers of two from 2^-20 to 2^20; drawing x directly
        // would leave small values almost untested.
        const float x = std::exp2(exponent(rng));
        const double rcp = 1.0 / x, rsqrt = 1.0 / std::sqrt(double(x));
        // 14 and 15 fraction bits, rounded to nearest.
        const float r3 = ReciprocalEstimate3DNow(x), s3 = ReciprocalSqrtEstimate3DNow(x);
        // Rounding to 14 fraction bits is off by at most half a unit, 2^-15 relative; 15 bits give
        // 2^-16. The factor 1.0001 leaves room for rounding in the check itself.
        ASSERT_LE(std::fabs(r3 - rcp) / rcp, std::exp2(-15.0) * 1.0001) << x;
        ASSERT_LE(std::fabs(s3 - rsqrt) / rsqrt, std::exp2(-16.0) * 1.0001) << x;
        // A float has 23 fraction bits, so 14 kept bits leave the low 9 zero and 15 kept bits
        // leave the low 8 zero.
        ASSERT_EQ(std::bit_cast<uint32_t>(r3) & 0x1FF, 0u) << x;
        ASSERT_EQ(std::bit_cast<uint32_t>(s3) & 0xFF, 0u) << x;
        // The SSE estimates: about 12 correct bits.
        ASSERT_LE(std::fabs(ReciprocalEstimateSse(x) - rcp) / rcp, 1.5 * std::exp2(-12.0)) << x;
        ASSERT_LE(std::fabs(ReciprocalSqrtEstimateSse(x) - rsqrt) / rsqrt, 1.5 * std::exp2(-12.0)) << x;
    }
    EXPECT_EQ(ReciprocalEstimate3DNow(1.0f), 1.0f);
    // The nearest float to 1/3 is 0x3EAAAAAB. Its low nine bits are 0xAB, or 171, less than half
    // of 512, so they are dropped and 0x3EAAAA00 remains.
    EXPECT_EQ(ReciprocalEstimate3DNow(3.0f), std::bit_cast<float>(0x3EAAAA00u)); // 1/3 rounded down
    EXPECT_TRUE(std::isinf(ReciprocalEstimate3DNow(0.0f)));
}

} // namespace
} // namespace Zarngen
