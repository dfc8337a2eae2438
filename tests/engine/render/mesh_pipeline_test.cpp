// The mesh pipeline's front end and reference stages: capacities, outcodes, box rejection, culling,
// projection for each projection kind, the face mask, two-node and skeleton meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/cpu.h"
#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/render/pipeline_kernels.h"
#include "engine/render/render_mesh.h"
#include "engine/render/render_mesh_view.h"
#include "pipeline_fixture.h"

namespace Zarngen {
namespace {

using test::TestMesh;

// The base flags for a full draw: run the stages and let the bounding box reject first. Tests add
// projection, deforming or two-node bits to these.
constexpr uint32_t DRAW_FLAGS = RF_TRANSFORM | RF_BOX_TEST;

// GoogleTest builds a new fixture for each test, so codes, screen vertices and capacities left by
// one test never reach the next.
class MeshPipelineTest : public ::testing::Test {
  protected:
    // The checks below rely on this camera: it looks along +z from the origin, with y growing
    // downwards, the screen centre at (320, 240) and the near plane at z = 1.
    void SetUp() override { test::SetUpViewCamera(camera); }

    // A mesh of one front face per vertex triple, placed by the node.
    CCamera camera;
    // Left at its default pose, so object coordinates and view coordinates are the same unless a
    // test moves it.
    CTransform node;
    // The third argument is the number of prepared lights. Tests that build their own pipeline
    // pass 0 there.
    CMeshPipeline pipeline{2048, 2048, 16};
};

TEST_F(MeshPipelineTest, CapacitiesGrowInStepsOf2048AndNeverShrink) {
    struct Case {
        uint32_t vertices;
        uint32_t expected;
    };
    // One pipeline serves the whole table, so the order of the rows matters: 10 expects 4096 only
    // because 2049 had already made the arrays grow.
    CMeshPipeline p(2048, 2048, 0);
    for (const Case& c :
         {Case{2048, 2048}, Case{2049, 4096}, Case{10, 4096}, Case{4096, 4096}, Case{4097, 6144}}) {
        RenderMeshView mesh;
        mesh.vertexCount = c.vertices;
        mesh.faceCount = c.vertices;
        mesh.outputVertexCount = c.vertices;
        p.FitCapacity(mesh);
        EXPECT_EQ(p.vertexCapacity, c.expected) << c.vertices;
        EXPECT_EQ(p.faceCapacity, c.expected) << c.vertices;
        EXPECT_EQ(p.attributeCapacity, c.expected) << c.vertices;
        EXPECT_EQ(p.viewVertices.Count(), c.expected);
        // Generated coordinates get three entries for each unit of capacity, unlike the work
        // arrays that hold one.
        EXPECT_EQ(p.generatedTexCoords[1].Count(), 3u * c.expected);
    }
    // A face count of 4096 against 2048 gives 6144.
    CMeshPipeline q(2048, 2048, 0);
    RenderMeshView mesh;
    // 4096 needs no growth when the capacity is already 4096, as in the table above. Once growth
    // is needed, though, an exact multiple of the step goes one step past it, from 2048 to 6144.
    mesh.faceCount = 4096;
    q.FitCapacity(mesh);
    EXPECT_EQ(q.faceCapacity, 6144u);
    // Each capacity grows by its own count: the view has no vertices, so the vertex arrays keep
    // their size.
    EXPECT_EQ(q.vertexCapacity, 2048u);
}

TEST_F(MeshPipelineTest, WorkArraysStartOn64ByteBoundariesWithTheirInitialValues) {
    // The arrays whose start must be aligned. An array added to the pipeline with the same need
    // has to be added here as well.
    const void* arrays[] = {pipeline.viewVertices.Data(),          pipeline.screenVertices.Data(),
                            pipeline.vertexCodes.Data(),           pipeline.faceCodes.Data(),
                            pipeline.maskedFaceCodes.Data(),       pipeline.faceNormals.Data(),
                            pipeline.vertexNormals.Data(),         pipeline.preparedLights.Data(),
                            pipeline.diffuseColours.Data(),        pipeline.specularColours.Data(),
                            pipeline.generatedTexCoords[0].Data(), pipeline.generatedTexCoords[1].Data()};
    for (const void* a : arrays)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    // Index 2047 is the last entry of the initial capacity, so the starting value must reach the
    // end of the array.
    EXPECT_EQ(pipeline.faceNormals[2047].z, 1.0f);
    EXPECT_EQ(pipeline.preparedLights.Count(), 16u);
    EXPECT_EQ(pipeline.texGenMode[0], 0u);
    // The two coordinate sets start differently: mode 0 passes source coordinates through, while
    // this value hands out none for the second set.
    EXPECT_EQ(pipeline.texGenMode[1], 0x10000000u);
    EXPECT_EQ(pipeline.colourMode, 0x10000000u);
}

// One vertex per case, in a mesh without a box test (deforming), so every vertex gets its own code.
TEST_F(MeshPipelineTest, VertexOutcodesForEachSideOfEachPlane) {
    camera.SetFar(100.0f);
    // At depth 10 the view spans x in about [-7.8, 7.8] and y in about [-5.9, 5.9].
    struct Case {
        CVector3 p;
        uint8_t code;
    };
    // Both depth limits count as inside, so z = 1 and z = 100 give code 0. The point behind the
    // eye gets left and top but neither right nor bottom: no row carries both sides of one axis.
    const Case cases[] = {
        {{0, 0, 10}, 0},
        {{-20, 0, 10}, CLIP_LEFT},
        {{20, 0, 10}, CLIP_RIGHT},
        {{0, -20, 10}, CLIP_TOP},
        {{0, 20, 10}, CLIP_BOTTOM},
        {{0, 0, 0.5f}, CLIP_NEAR},
        {{0, 0, 1.0f}, 0}, // on the near plane: inside
        {{0, 0, 100.0f}, 0},
        {{0, 0, 150}, CLIP_FAR},
        {{-20, 20, 10}, CLIP_LEFT | CLIP_BOTTOM},
        {{300, -300, 150}, CLIP_FAR | CLIP_RIGHT | CLIP_TOP},
        {{0, 0, -5}, CLIP_NEAR | CLIP_LEFT | CLIP_TOP}, // behind the eye: x < z * slopeLeft holds for 0
    };
    TestMesh mesh;
    for (const Case& c : cases)
        mesh.Vertex(c.p.x, c.p.y, c.p.z);
    // The face covers only the first three vertices. The rest are checked as well, because this
    // stage codes the whole vertex array and not just the corners of faces.
    mesh.Face(0, 1, 2);
    // Calls the first stage on its own, so neither culling nor the used mark 0x80 has touched the
    // codes when they are read.
    pipeline.TransformVertices(camera, node, mesh.View(), RF_TRANSFORM | RF_DEFORMING);
    // The AND starts with all bits set and the OR with none, the neutral values, so the table
    // gives the two summary codes the pipeline must have formed over the vertices.
    uint32_t all = 0xFF, any = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(pipeline.vertexCodes[i], cases[i].code) << i;
        EXPECT_EQ(pipeline.viewVertices[i].z, cases[i].p.z);
        all &= cases[i].code;
        any |= cases[i].code;
    }
    // A bit in the common code means that all the vertices lie beyond that plane, so the mesh can
    // be rejected. The object code tells which planes are crossed at all, and 0 means wholly
    // inside.
    EXPECT_EQ(pipeline.commonCode, all);
    EXPECT_EQ(pipeline.objectCode, any);
}

TEST_F(MeshPipelineTest, OutcodesOfTheOrthographicAndWindowKindsUseTheProjectedPointAgainstTheViewport) {
    struct Case {
        uint32_t kind;
        CVector3 p;
        uint8_t code;
    };
    // Orthographic scale at 640 wide: 1 / (2 tan 38 deg) = 0.64 pixels per unit.
    const Case cases[] = {
        {PROJECTION_ORTHOGRAPHIC, {0, 0, 10}, 0},
        {PROJECTION_ORTHOGRAPHIC, {-600, 0, 10}, CLIP_LEFT},
        {PROJECTION_ORTHOGRAPHIC, {600, 0, 10}, CLIP_RIGHT},
        {PROJECTION_ORTHOGRAPHIC, {0, -600, 10}, CLIP_TOP},
        {PROJECTION_ORTHOGRAPHIC, {0, 600, 0.5f}, CLIP_BOTTOM | CLIP_NEAR},
        {PROJECTION_WINDOW_FAR, {0, 0, 10}, 0},
    };
    // Worked for x = -600: 600 * 0.64 is 384 pixels, and 320 - 384 = -64 lies left of the
    // viewport. x = 600 gives 704, beyond the width of 640.
    for (const Case& c : cases) {
        CCamera cam;
        test::SetUpViewCamera(cam);
        cam.SetProjectionKind(c.kind);
        if (c.kind == PROJECTION_WINDOW_FAR) {
            cam.SetScale(1.0f, 1.0f);
            cam.SetEyePoint(CVector3{0, 0, -50});
            cam.farPlane = 1000.0f;
        }
        TestMesh mesh;
        mesh.Vertex(c.p.x, c.p.y, c.p.z);
        // The two further vertices only complete the triangle. They lie in view, and the check
        // reads vertex 0 alone.
        mesh.Vertex(0, 0, 10);
        mesh.Vertex(0, 0, 10);
        mesh.Face(0, 1, 2);
        CMeshPipeline p(2048, 2048, 0);
        p.TransformVertices(cam, node, mesh.View(), RF_TRANSFORM | RF_DEFORMING);
        EXPECT_EQ(p.vertexCodes[0], c.code) << c.kind << " " << c.p.x << "," << c.p.y;
    }
}

TEST_F(MeshPipelineTest, CameraOfAnUncodedKindRejectsTheMesh) {
    camera.SetProjectionKind(PROJECTION_WINDOW);
    TestMesh mesh;
    // The triangle stands in plain view, so the rejection can only come from the camera's kind.
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    pipeline.TransformVertices(camera, node, mesh.View(), RF_TRANSFORM | RF_DEFORMING);
    EXPECT_EQ(pipeline.objectCode, 0u);
    // No vertex was coded, so the sums keep their neutral values. All ones in the common code
    // reads as outside every plane, which callers already treat as rejected.
    EXPECT_EQ(pipeline.commonCode, 0xFFFFFFFFu);
}

TEST_F(MeshPipelineTest, BoxWhollyOutsideRejectsBeforeAnyStage) {
    TestMesh mesh;
    mesh.FacingTriangle({-100, 0, 10}, {-99, 0, 10}, {-100, 1, 10});
    mesh.FitBox();
    // A marker value. If the culling stage ran, it would overwrite this with a real face code.
    pipeline.faceCodes[0] = 0x5A;
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    // A rejection by the box sets all six plane bits at once, unlike the per-vertex AND, which
    // names just the planes shared by the vertices.
    EXPECT_EQ(pipeline.commonCode & 0x3F, 0x3Fu);
    EXPECT_EQ(pipeline.faceCodes[0], 0x5A) << "stage 2 must not run";
    // Even a rejected mesh must leave the draw pointer set, because the end stage is what chooses
    // between the plain and the masked codes.
    EXPECT_EQ(pipeline.drawFaceCodes, pipeline.faceCodes.Data()) << "the end stage runs";
}

TEST_F(MeshPipelineTest, WithoutADepthPyramidTheOcclusionStepsAnswerVisible) {
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    mesh.FitBox();
    ASSERT_EQ(pipeline.depthPyramid, nullptr);
    // Occlusion is asked for although there is no pyramid to test against. The mesh and its face
    // must then come through as visible.
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS | RF_OCCLUSION);
    EXPECT_EQ(pipeline.commonCode, 0u);
    EXPECT_EQ(pipeline.drawFaceCodes[0], 0);
    // The face step is also called directly, to show that on its own it leaves the code alone when
    // there is no pyramid.
    pipeline.OcclusionCullFaces(camera, mesh.View());
    EXPECT_EQ(pipeline.faceCodes[0], 0);
}

TEST_F(MeshPipelineTest, AllVerticesBeyondTheLeftPlaneGiveCommonCodeLeft) {
    TestMesh mesh;
    mesh.FacingTriangle({-100, 0, 10}, {-99, 0, 10}, {-100, 1, 10});
    mesh.FitBox();
    // A box that crosses the view keeps the per-vertex codes.
    mesh.box.halfExtent[0] = 200.0f;
    // Radius and half extent are widened together, so that neither measure of the box can reject
    // the mesh before the vertices are coded.
    mesh.box.radius = 200.0f;
    pipeline.faceCodes[0] = 0x5A;
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    // Exactly the left bit and not 0x3F shows that the rejection came from the vertex codes. The
    // marker in the face code stays, so culling was skipped here too.
    EXPECT_EQ(pipeline.commonCode, static_cast<uint32_t>(CLIP_LEFT));
    EXPECT_EQ(pipeline.faceCodes[0], 0x5A);
}

TEST_F(MeshPipelineTest, WhollyInsideMeshGetsZeroFaceCodesAndUsedVertices) {
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    // A back face sharing two vertices, and a vertex used by no kept face.
    mesh.Face(0, 2, 1);
    mesh.Face(0, 1, 2);
    const uint16_t lonely = mesh.Vertex(0.5f, 0.5f, 12);
    mesh.Face(0, 1, lonely);
    std::swap(mesh.faces[mesh.faces.size() - 1], mesh.faces[mesh.faces.size() - 2]);
    mesh.FitBox();
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    // With no plane crossed, a face code can only be 0 (kept) or 0x40 (culled), which the checks
    // below depend on.
    ASSERT_EQ(pipeline.objectCode, 0u);
    EXPECT_EQ(pipeline.commonCode, 0u);
    const uint8_t* codes = pipeline.drawFaceCodes;
    // Which of faces 1 and 2 is the back face depends on the winding the fixture chose for face 0.
    EXPECT_EQ(codes[0], 0);
    // Together these two lines say that exactly one of the two faces is culled: the OR finds the
    // bit and the AND shows that it is not in both.
    EXPECT_EQ(codes[1] | codes[2], 0x40);
    EXPECT_EQ(codes[1] & codes[2], 0);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(pipeline.vertexCodes[v], 0x80);
    // The last face (0, lonely, 1 after the swap) faces away: its extra vertex is unused and unprojected.
    EXPECT_EQ(codes[3], 0x40);
    // Only corners of kept faces are marked with 0x80. This vertex belongs to a culled face alone,
    // so its code stays 0.
    EXPECT_EQ(pipeline.vertexCodes[lonely], 0);
}

TEST_F(MeshPipelineTest, CullingByPlanesAndBackFaces) {
    // Face 0: front, all three beyond the left plane (culled although none is behind the eye).
    // Face 1: front, its corners beyond three different planes (kept: the AND is 0).
    // Face 2: the plane passes through the eye (culled).
    // Face 3: front face crossing the near plane (kept with 0x10).
    TestMesh mesh;
    // At depth 10 the left limit is about -7.8, so x = -100, -90 and -100 all carry the left bit.
    // The AND of the corner codes is not 0 and the face goes.
    mesh.FacingTriangle({-100, 0, 10}, {-90, 0, 10}, {-100, 5, 10});
    // The corners are beyond the left, right and bottom planes in turn. No plane holds all three,
    // and as the triangle may still cover the view it must be kept.
    mesh.FacingTriangle({-100, 0, 10}, {100, 0, 10}, {0, 100, 10});
    const uint16_t a = mesh.Vertex(0, 0, 10), b = mesh.Vertex(0, 1, 10), c = mesh.Vertex(0, 0, 20);
    mesh.Face(a, b, c); // the plane x = 0 contains the eye
    mesh.FacingTriangle({0, 0, 0.5f}, {3, 0, 10}, {0, 3, 10});
    mesh.FitBox();
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    // The mesh as a whole has no plane in common, so the run gets as far as the face codes.
    ASSERT_EQ(pipeline.commonCode & 0x3F, 0u);
    const uint8_t* codes = pipeline.drawFaceCodes;
    EXPECT_EQ(codes[0], 0x40);
    // A kept face carries the OR of its corner codes, which tells the planes it may have to be
    // clipped against.
    EXPECT_EQ(codes[1], CLIP_LEFT | CLIP_RIGHT | CLIP_BOTTOM);
    // The eye lies in the plane of this face, so its distance is 0. Zero counts as facing away.
    EXPECT_EQ(codes[2], 0x40);
    // The mask 0x70 looks at the near, far and culled bits: the face crosses the near plane, does
    // not cross the far one and is not culled.
    EXPECT_EQ(codes[3] & 0x70, 0x10);
    // Used vertices carry 0x80; the near vertex keeps its code and is not projected.
    const uint16_t nearVertex = mesh.faces[9];
    // 0x90 is the used mark 0x80 joined to the near code 0x10, so marking a vertex must not wipe
    // its plane bits.
    EXPECT_EQ(pipeline.vertexCodes[nearVertex], 0x90);
}

TEST_F(MeshPipelineTest, ProjectionOfKnownPointsForEachKind) {
    struct Case {
        uint32_t kind;
    };
    for (uint32_t kind : {PROJECTION_PERSPECTIVE, PROJECTION_ORTHOGRAPHIC, PROJECTION_WINDOW_FAR}) {
        CCamera cam;
        test::SetUpViewCamera(cam);
        cam.SetProjectionKind(kind);
        if (kind == PROJECTION_WINDOW_FAR) {
            // The window kind takes its scale and eye point from the caller. The eye is put off
            // the axis so that a projection ignoring its x or y would miss the expected point.
            cam.SetScale(10.0f, 10.0f);
            cam.SetEyePoint(CVector3{2, 1, -40});
            cam.farPlane = 1000.0f;
            cam.UpdateProjection();
            // Written once more after the update, so the far plane is 1000 whatever the update
            // leaves there.
            cam.farPlane = 1000.0f;
        }
        TestMesh mesh;
        mesh.FacingTriangle({1, 2, 10}, {3, 2, 10}, {1, 4, 12});
        mesh.FitBox();
        // The box is made far larger than the mesh for all the kinds, so the box test cannot
        // reject it and projection is certain to run.
        mesh.box.halfExtent[0] = mesh.box.halfExtent[1] = mesh.box.halfExtent[2] = 1e4f;
        mesh.box.radius = 2e4f;
        CMeshPipeline p(2048, 2048, 0);
        // The projection flags must name the same kind as the camera, because they choose the
        // stage while the camera supplies the numbers.
        p.Transform(cam, node, mesh.View(), ProjectionFlags(kind) | DRAW_FLAGS);
        ASSERT_EQ(p.commonCode & 0x3F, 0u) << kind;
        // The corners of a culled face are not projected, so without this check the loop could
        // compare screen vertices that were never written.
        ASSERT_EQ(p.drawFaceCodes[0] & 0x40, 0) << kind;
        for (uint32_t v = 0; v < 3; ++v) {
            CVector3 expected;
            // The camera's own Project serves as the reference for x and y. It is given object
            // positions directly, which works because the node leaves them unchanged.
            cam.Project(expected, mesh.positions[v]);
            const ProjectedPoint& s = p.screenVertices[v];
            EXPECT_FLOAT_EQ(s.x, expected.x) << kind << " vertex " << v;
            EXPECT_FLOAT_EQ(s.y, expected.y) << kind << " vertex " << v;
            EXPECT_FLOAT_EQ(s.rhw, 1.0f / mesh.positions[v].z);
            // rhw is 1 / z for all three kinds, and depth is formed from it and not from z itself.
            EXPECT_FLOAT_EQ(s.z, cam.depthA - s.rhw * cam.depthB);
        }
    }
    // The perspective values themselves: a point on the axis lands on the centre, depth 0 at near.
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 1}, {1, 0, 1000}, {0, 1, 1000});
    mesh.FitBox();
    mesh.box.radius = 5000.0f;
    mesh.box.halfExtent[2] = 5000.0f;
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    EXPECT_FLOAT_EQ(pipeline.screenVertices[0].x, 320.0f);
    EXPECT_FLOAT_EQ(pipeline.screenVertices[0].y, 240.0f);
    EXPECT_NEAR(pipeline.screenVertices[0].z, 0.0f, 1e-6f);
    // z = 1 gives depth 0 and z = 1000 gives depth 1, the two ends of the depth range.
    EXPECT_NEAR(pipeline.screenVertices[1].z, 1.0f, 1e-6f);
    // One unit off the axis at depth 1000 moves the point by scaleX / 1000 pixels from the centre.
    EXPECT_FLOAT_EQ(pipeline.screenVertices[1].x, 320.0f + camera.scaleX / 1000.0f);
}

TEST_F(MeshPipelineTest, NearVerticesAreLeftForTheClipperAndFarVerticesAreProjected) {
    // The far plane is brought in to 50, so the corners at z = 0.5, 60 and 10 lie before the near
    // plane, beyond the far plane and between them.
    camera.SetFar(50.0f);
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 0.5f}, {2, 0, 60}, {0, 2, 10});
    mesh.FitBox();
    for (uint32_t v = 0; v < 3; ++v)
        pipeline.screenVertices[v] = ProjectedPoint{-7, -7, -7, -7};
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    // The face code is the OR of the corner codes before they are marked used.
    ASSERT_EQ(pipeline.drawFaceCodes[0], 0x30);
    // The marker -7 survives only at the corner before the near plane, where dividing by a small
    // or negative depth would give useless coordinates. The corner at z = 60 is projected although
    // it lies beyond the far plane.
    for (uint32_t v = 0; v < 3; ++v) {
        const bool isNear = mesh.positions[v].z < 1.0f;
        EXPECT_EQ(pipeline.screenVertices[v].x == -7.0f, isNear) << v;
    }
}

TEST_F(MeshPipelineTest, FaceMaskAndTheEndStage) {
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    mesh.FacingTriangle({0, 0, 11}, {1, 0, 11}, {0, 1, 11});
    mesh.FitBox();
    // A mask holds one byte per face, and 0 hides the face.
    const uint8_t none[2] = {0, 0};
    pipeline.faceMask = none;
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    // The masked codes go to an array of their own, so the codes in faceCodes survive for a redraw
    // with another mask.
    EXPECT_EQ(pipeline.drawFaceCodes, pipeline.maskedFaceCodes.Data());
    EXPECT_EQ(pipeline.drawFaceCodes[0], 0x40);
    EXPECT_EQ(pipeline.drawFaceCodes[1], 0x40);
    // The mask counts for one draw and is dropped afterwards. A caller must set it again before
    // the next draw, and the array need not outlive the call.
    EXPECT_EQ(pipeline.faceMask, nullptr);

    // Keeping a face takes a value other than 0, not just 1, so the 7 keeps the second face.
    const uint8_t second[2] = {0, 7};
    pipeline.faceMask = second;
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    EXPECT_EQ(pipeline.drawFaceCodes[0], 0x40);
    EXPECT_EQ(pipeline.drawFaceCodes[1], 0);

    // Without RF_TRANSFORM no stage runs, but the mask is applied to the codes kept and consumed.
    pipeline.faceCodes[0] = 0x11;
    pipeline.faceCodes[1] = 0x22;
    const uint8_t first[2] = {1, 0};
    pipeline.faceMask = first;
    pipeline.Transform(camera, node, mesh.View(), 0);
    EXPECT_EQ(pipeline.drawFaceCodes[0], 0x11);
    // The hidden face gets 0x40 in place of its old code 0x22; the two are not joined.
    EXPECT_EQ(pipeline.drawFaceCodes[1], 0x40);
    EXPECT_EQ(pipeline.faceMask, nullptr);
    pipeline.Transform(camera, node, mesh.View(), 0);
    // With no mask set, the draw pointer goes back to the plain codes, so an earlier mask leaves
    // nothing behind.
    EXPECT_EQ(pipeline.drawFaceCodes, pipeline.faceCodes.Data());
}

TEST_F(MeshPipelineTest, RedrawWithoutTransformKeepsThePreviousCodesAndScreenVertices) {
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    mesh.FitBox();
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    const ProjectedPoint before = pipeline.screenVertices[1];
    // Moving the node by 5 would shift the projected x if anything were transformed again, so an
    // unchanged x proves that no stage ran.
    node.SetPosition(*RootTransform, CVector3{5, 0, 0});
    pipeline.Transform(camera, node, mesh.View(), RF_BOX_TEST);
    EXPECT_EQ(pipeline.screenVertices[1].x, before.x);
    EXPECT_EQ(pipeline.commonCode, 0u);
}

TEST_F(MeshPipelineTest, NoMatchingStageOneRejectsInsteadOfReadingStaleCodes) {
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    mesh.FitBox();
    struct Case {
        bool skinned;
        uint32_t flags;
    };
    // The rows ask for combinations that no first stage serves: two-node flags on a skinned mesh,
    // two projection kinds at once, and one further bit.
    const Case cases[] = {
        {true, DRAW_FLAGS | RF_TWO_NODE | RF_DEFORMING},
        {false, DRAW_FLAGS | RF_PROJ_ORTHO | RF_PROJ_PLANE},
        {false, DRAW_FLAGS | 0x800},
    };
    for (const Case& c : cases) {
        // A valid draw first leaves a common code of 0. If the next call merely skipped its stage,
        // that 0 would pass for a visible mesh.
        pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS);
        ASSERT_EQ(pipeline.commonCode, 0u);
        if (c.skinned)
            pipeline.TransformSkinned(camera, node, mesh.View(), c.flags);
        else
            pipeline.Transform(camera, node, mesh.View(), c.flags);
        // The pipeline has to set the full rejection code itself when it finds no stage.
        EXPECT_EQ(pipeline.commonCode & 0x3F, 0x3Fu) << std::hex << c.flags;
    }
    // An empty mesh is rejected before any stage reads it.
    TestMesh empty;
    pipeline.Transform(camera, node, empty.View(), DRAW_FLAGS | RF_DEFORMING);
    EXPECT_EQ(pipeline.commonCode & 0x3F, 0x3Fu);
}

TEST_F(MeshPipelineTest, TwoNodeVerticesFollowTheParentOnlyWithBitZero) {
    CTransform parent(*RootTransform, CVector3{0, 0, 20}, CQuaternion{0, 0, 0, 1}, 1.0f);
    CTransform child(parent, CVector3{5, 0, 0}, CQuaternion{0, 0, 0, 1}, 1.0f);
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // Only bit 0 decides: 0 and 2 follow the node passed in, 1 follows its parent. The value 2 is
    // there to catch a test for non-zero.
    mesh.secondNode = {0, 1, 2};
    mesh.FitBox();
    // The child is the node passed in, and the pipeline reaches the second frame through its
    // parent link.
    pipeline.Transform(camera, child, mesh.View(), DRAW_FLAGS | RF_TWO_NODE | RF_DEFORMING);
    ASSERT_EQ(pipeline.commonCode & 0x3F, 0u);
    for (uint32_t v = 0; v < 3; ++v) {
        // The child sits 5 to the right of its parent, so the three expected offsets are 5, 0 and
        // 5. Depth is 20 for both frames.
        const float offset = mesh.secondNode[v] & 1 ? 0.0f : 5.0f;
        EXPECT_FLOAT_EQ(pipeline.viewVertices[v].x, mesh.positions[v].x + offset) << v;
        EXPECT_FLOAT_EQ(pipeline.viewVertices[v].z, 20.0f);
    }
}

TEST_F(MeshPipelineTest, SkeletonRunsFollowTheChildrenWithVertices) {
    CTransform skeleton(*RootTransform, CVector3{0, 0, 30}, CQuaternion{0, 0, 0, 1}, 1.0f);
    // Children link at the front: create them last to first.
    CTransform third(skeleton, CVector3{0, 3, 0}, CQuaternion{0, 0, 0, 1}, 1.0f);
    CTransform second(skeleton, CVector3{0, 2, 0}, CQuaternion{0, 0, 0, 1}, 1.0f);
    // The only bone with a scale, so a vertex given to the wrong bone differs in size as well as
    // in height.
    CTransform first(skeleton, CVector3{0, 1, 0}, CQuaternion{0, 0, 0, 1}, 2.0f);
    // The runs are matched to the children in link order, so this order has to hold before the
    // counts below mean anything.
    ASSERT_EQ(skeleton.firstChild, &first);
    TestMesh mesh;
    for (int i = 0; i < 15; ++i)
        mesh.Vertex(static_cast<float>(i % 3), static_cast<float>(i % 2), 0);
    for (uint16_t i = 0; i < 15; i += 3)
        mesh.Face(i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2));
    // Vertices 0 to 9 go to the first child and 10 to 14 to the third. The second child has a
    // count of 0 and must be passed over without taking a vertex.
    mesh.boneCounts = {10, 0, 5};
    pipeline.TransformSkinned(camera, skeleton, mesh.View(), DRAW_FLAGS | RF_DEFORMING);
    for (uint32_t v = 0; v < 15; ++v) {
        const bool byFirst = v < 10;
        const float scale = byFirst ? 2.0f : 1.0f;
        const float dy = byFirst ? 1.0f : 3.0f;
        // Vertex 4 is (1, 0) and becomes (2, 1) under the first bone. Vertex 11 is (2, 1) and
        // becomes (2, 4) under the third.
        EXPECT_FLOAT_EQ(pipeline.viewVertices[v].x, mesh.positions[v].x * scale) << v;
        EXPECT_FLOAT_EQ(pipeline.viewVertices[v].y, mesh.positions[v].y * scale + dy) << v;
        EXPECT_FLOAT_EQ(pipeline.viewVertices[v].z, 30.0f);
    }
    // Counts that fall short leave the rest with the skeleton's own frame.
    mesh.boneCounts = {4};
    pipeline.TransformSkinned(camera, skeleton, mesh.View(), DRAW_FLAGS | RF_DEFORMING);
    // With a count of 4, vertex 3 is the last one of the first bone: y = 1 * 2 + 1 = 3. Vertex 4
    // has no bone left and keeps its y.
    EXPECT_FLOAT_EQ(pipeline.viewVertices[3].y, mesh.positions[3].y * 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(pipeline.viewVertices[4].y, mesh.positions[4].y);
}

TEST_F(MeshPipelineTest, DeformingCullStoresFaceNormalsAndCullsByTheirSign) {
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    // Swapping the last two corners turns the winding round, which negates the normal while the
    // positions stay the same.
    mesh.Face(mesh.faces[0], mesh.faces[2], mesh.faces[1]); // the same face turned away
    pipeline.Transform(camera, node, mesh.View(), DRAW_FLAGS | RF_DEFORMING);
    const uint8_t* codes = pipeline.drawFaceCodes;
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0x40);
    // N = (v1 - v0) x (v2 - v0), unnormalised, also for the culled face.
    for (int f = 0; f < 2; ++f) {
        const NormalEntry& n = pipeline.faceNormals[f];
        // The legs of the triangle are 1 long, so the unnormalised cross product also has length
        // 1. The sign depends on the winding and is checked below.
        EXPECT_FLOAT_EQ(std::fabs(n.z), 1.0f);
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.w, 0.0f);
    }
    // The sign of N dot v0 decides, seen from an eye at the origin. With v0 = (0, 0, 10) a
    // negative product means that the face looks back at the eye.
    EXPECT_LT(pipeline.faceNormals[0].z * 10.0f, 0.0f);
    EXPECT_GT(pipeline.faceNormals[1].z, 0.0f);

    // Orthographic deforming faces cull by N.z alone.
    CCamera ortho;
    test::SetUpViewCamera(ortho);
    ortho.SetProjectionKind(PROJECTION_ORTHOGRAPHIC);
    CMeshPipeline p(2048, 2048, 0);
    // In a parallel view the direction of sight is the same for each face, so the sign of N.z
    // alone is enough and v0 plays no part.
    p.Transform(ortho, node, mesh.View(), RF_PROJ_ORTHO | DRAW_FLAGS | RF_DEFORMING);
    EXPECT_EQ(p.drawFaceCodes[0], 0);
    EXPECT_EQ(p.drawFaceCodes[1], 0x40);
}

TEST_F(MeshPipelineTest, RigidCullFollowsTheNodeAndTheProjectionKind) {
    // The node turned half a turn about y: a face that faced the camera now faces away.
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, -10}, {1, 0, -10}, {0, 1, -10});
    mesh.FitBox();
    // The half turn maps (x, y, z) to (-x, y, -z), so the corner (1, 0, -10) arrives at (-1, 0,
    // 10), in front of the eye. The turn is about the eye itself, so the face still shows it the
    // same side and is kept.
    CTransform turned(*RootTransform, CVector3{0, 0, 0}, CQuaternion{0, 1, 0, 0}, 1.0f);
    struct Case {
        uint32_t kind;
        const CTransform* node;
        uint8_t code;
    };
    const Case cases[] = {
        {PROJECTION_PERSPECTIVE, &node, 0x40}, // behind the eye, box out
        {PROJECTION_PERSPECTIVE, &turned, 0},
        {PROJECTION_ORTHOGRAPHIC, &turned, 0},
    };
    for (const Case& c : cases) {
        CCamera cam;
        test::SetUpViewCamera(cam);
        cam.SetProjectionKind(c.kind);
        CMeshPipeline p(2048, 2048, 0);
        p.Transform(cam, *c.node, mesh.View(), ProjectionFlags(c.kind) | DRAW_FLAGS);
        if (c.node == &node) {
            // Only the common code is read in this case, because a mesh rejected by its box gets
            // no face codes.
            EXPECT_EQ(p.commonCode & 0x3F, 0x3Fu);
            continue;
        }
        ASSERT_EQ(p.commonCode & 0x3F, 0u) << c.kind;
        EXPECT_EQ(p.drawFaceCodes[0], c.code) << c.kind;
        // A rigid mesh is culled in object space, with the eye brought into the node's frame. The
        // turn leaves the origin in place, so the eye stays at 0.
        EXPECT_NEAR(p.eyeInObject.z, 0.0f, 1e-5f);
        if (c.kind == PROJECTION_ORTHOGRAPHIC) {
            // The view direction (0, 0, 1) is carried into the turned node's frame, where it
            // becomes (0, 0, -1).
            EXPECT_NEAR(p.viewDirInObject.z, -1.0f, 1e-5f);
        }
    }
}

TEST_F(MeshPipelineTest, WindowCullTestsAgainstTheEyePoint) {
    CCamera cam;
    test::SetUpViewCamera(cam);
    cam.SetProjectionKind(PROJECTION_WINDOW_FAR);
    cam.SetScale(10.0f, 10.0f);
    cam.SetEyePoint(CVector3{0, 0, -40});
    cam.farPlane = 1000.0f;
    // The plane x = 3 seen from the camera origin edge-on, from the eye point at x = 0 its front side.
    TestMesh mesh;
    const uint16_t a = mesh.Vertex(3, 0, 10), b = mesh.Vertex(3, 1, 10), c = mesh.Vertex(3, 0, 20);
    mesh.Face(a, b, c);
    mesh.FitBox();
    // The large box keeps the mesh from being rejected, so that the face test decides.
    mesh.box.radius = mesh.box.halfExtent[0] = mesh.box.halfExtent[1] = mesh.box.halfExtent[2] = 1e4f;
    // The plane's normal points to -x (towards the eye side) or +x by the winding: pick the one facing x < 3.
    if (mesh.planes[0] > 0) {
        // The corner order and the stored plane are turned round together. Changing just one would
        // leave a face whose winding contradicts its plane.
        std::swap(mesh.faces[1], mesh.faces[2]);
        for (int q = 0; q < 4; ++q)
            mesh.planes[q] = -mesh.planes[q];
    }
    CMeshPipeline p(2048, 2048, 0);
    p.Transform(cam, node, mesh.View(), RF_PROJ_PLANE | DRAW_FLAGS);
    ASSERT_EQ(p.commonCode & 0x3F, 0u);
    // The plane lies at x = 3 with its front towards smaller x. The eye point at x = 0 is on that
    // side, so the face is kept.
    EXPECT_EQ(p.drawFaceCodes[0] & 0x40, 0);
    // The eye point, and not a view direction, is what gets carried into the object's frame for
    // this kind.
    EXPECT_EQ(p.eyeInObject.x, 0.0f);
}

TEST_F(MeshPipelineTest, EndMeshResetsThePerMeshInputsOnly) {
    const uint32_t colours[1] = {0};
    const Float2 pairs[3] = {};
    // The inputs are given values other than those EndMesh should leave, mostly, so that a reset
    // which did nothing would be noticed.
    pipeline.drawDiffuse = colours;
    pipeline.drawSpecular = colours;
    pipeline.texGenMode[0] = 8;
    pipeline.texGenMode[1] = 0x10000000;
    pipeline.texCoordInput[1] = pairs;
    pipeline.colourMode = 1;
    pipeline.fogMode = 1;
    pipeline.fogNear = 0.5f;
    pipeline.EndMesh();
    EXPECT_EQ(pipeline.drawDiffuse, nullptr);
    EXPECT_EQ(pipeline.drawSpecular, nullptr);
    EXPECT_EQ(pipeline.texGenMode[0], 0u);
    // After a mesh the second set goes to mode 0, not to the 0x10000000 it had after construction.
    // From then on it passes source coordinates through as well.
    EXPECT_EQ(pipeline.texGenMode[1], 0u);
    EXPECT_EQ(pipeline.texCoordInput[1], nullptr);
    EXPECT_EQ(pipeline.colourMode, 0x10000000u);
    EXPECT_EQ(pipeline.fogMode, 0x10000000u);
    // The fog range and the array capacities outlast the mesh; just the fog mode goes back to its
    // starting value.
    EXPECT_EQ(pipeline.fogNear, 0.5f);
    EXPECT_EQ(pipeline.vertexCapacity, 2048u);
}

TEST_F(MeshPipelineTest, MeshCoordinatesModeHandsTheSourceArrays) {
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    const Float2 caller[3] = {{1, 2}, {3, 4}, {5, 6}};
    struct Case {
        bool meshCoords;
        uint32_t mode[2];
        const Float2* input[2];
        uint32_t result;
    };
    // Mode 0 hands on the caller's array if there is one and the mesh's own otherwise; another
    // mode, such as 77 here, hands on none. The result sets RF_TEX1 and RF_TEX2 for the sets that
    // have an array.
    const Case cases[] = {
        {false, {0, 0}, {nullptr, nullptr}, 0},
        {true, {0, 0}, {nullptr, nullptr}, RF_TEX1 | RF_TEX2},
        {true, {0, 0x10000000}, {nullptr, nullptr}, RF_TEX1},
        {false, {0, 0}, {nullptr, caller}, RF_TEX2},
        {true, {0, 0}, {caller, nullptr}, RF_TEX1 | RF_TEX2},
        {true, {77, 0}, {nullptr, nullptr}, RF_TEX2},
    };
    for (const Case& c : cases) {
        mesh.texCoords.clear();
        if (c.meshCoords) mesh.texCoords = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
        // The view is taken after the coordinates are assigned, because it points into the mesh's
        // arrays and the assignment may move them.
        const RenderMeshView view = mesh.View();
        pipeline.texGenMode[0] = c.mode[0];
        pipeline.texGenMode[1] = c.mode[1];
        pipeline.texCoordInput[0] = c.input[0];
        pipeline.texCoordInput[1] = c.input[1];
        EXPECT_EQ(pipeline.GenerateTexCoords(camera, node, view, DRAW_FLAGS), c.result);
        for (int set = 0; set < 2; ++set) {
            // With mode 0 and no caller's array the mesh decides: without coordinates of its own
            // the view's pointer is null, which is also the expected value.
            const Float2* expected = c.mode[set] != 0 ? nullptr
                                     : c.input[set]   ? c.input[set]
                                                      : view.texCoords;
            EXPECT_EQ(pipeline.drawTexCoords[set], expected) << set;
        }
    }
}

// The test program pins the reference family, so no feature word moves the choice away from it; a
// table override is used (and reset) on every call until it is cleared.
TEST(PipelineKernels, PinnedFamilyIgnoresTheFeatureWordAndATableOverrideRunsOnEveryCall) {
    for (uint32_t word :
         {0u, CPU_FEATURE_CMOV, CPU_FEATURE_SSE | CPU_FEATURE_MMX, CPU_FEATURE_3DNOW, 0xFFFFFFFFu}) {
        EXPECT_EQ(KernelFamilyFor(word), KernelFamily::Reference);
        // Compares addresses, so the shared reference table itself must be returned and not an
        // equal copy.
        EXPECT_EQ(&KernelsFor(word), &ReferenceKernels);
    }
    // Static, so that the lambda can count without a capture.
    static int resets = 0;
    // A copy of the working table in which only the reset entry is replaced, so the draws below
    // still run their real stages.
    PipelineKernels counting = ReferenceKernels;
    counting.reset = [](CMeshPipeline&) { ++resets; };
    // The pipeline is given the address of a local table, so the override has to be cleared before
    // this function returns.
    SetKernelsOverride(&counting);
    CCamera camera;
    test::SetUpViewCamera(camera);
    CTransform node;
    TestMesh mesh;
    mesh.FacingTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    mesh.FitBox();
    CMeshPipeline p(2048, 2048, 0);
    p.Transform(camera, node, mesh.View(), DRAW_FLAGS);
    // Flags 0 run no transform stage, yet the reset entry is still called, which makes the count
    // 2.
    p.Transform(camera, node, mesh.View(), 0);
    SetKernelsOverride(nullptr);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(&KernelsFor(CpuFeatureWord), &ReferenceKernels);
}

} // namespace
} // namespace Zarngen

namespace Zarngen {
namespace {

TEST(RenderMeshView, ViewOfABuiltMeshLeavesOutArraysShorterThanTheCounts) {
    DbMesh record;
    record.name = "tri";
    record.materialNames = {"a"};
    record.positions = {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}};
    // The counts further down are filled in by hand and must agree with these arrays: 3 positions,
    // 1 face, 3 indices.
    record.faceIndices = {0, 2, 1}; // facing the camera at the origin
    record.faceMaterials = {0};
    record.texCoords1 = {{0, 0}, {1, 0}, {0, 1}};
    record.vertexCount = 3;
    record.faceCount = 1;
    record.indexCount = 3;
    record.bounds.Set({0.5f, 0.5f, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5f, 0.5f, 0.1f);
    MaterialLibrary library;
    CRenderMesh mesh;
    BuildRenderMeshFromDb(record, mesh, library, 2);
    RenderMeshView v = ViewOf(mesh);
    EXPECT_EQ(v.vertexCount, 3u);
    EXPECT_EQ(v.faceCount, 1u);
    // One material used by one face gives a single group.
    EXPECT_EQ(v.groupCount, 1u);
    EXPECT_TRUE(v.flags & RenderMeshView::FLAG_TEXCOORDS);
    EXPECT_EQ(v.texCoords, mesh.texCoords.data());
    EXPECT_EQ(v.box.halfExtent[2], 0.1f);
    ASSERT_NE(v.materials, nullptr);
    // The material array exists, with one entry per material name, but the library holds nothing
    // under "a", so the entry is null. Code that draws groups has to expect that.
    EXPECT_EQ(v.materials[0], nullptr);

    // The render-mesh entry points draw the same as the view.
    CCamera camera;
    test::SetUpViewCamera(camera);
    CTransform node;
    CMeshPipeline p(2048, 2048, 0);
    p.Transform(camera, node, mesh, RF_TRANSFORM | RF_BOX_TEST);
    // This overload takes the render mesh and must reach the same result as a view: vertex 0 lies
    // on the axis and lands on the centre, x = 320.
    EXPECT_EQ(p.commonCode & 0x3F, 0u);
    EXPECT_FLOAT_EQ(p.screenVertices[0].x, 320.0f);

    // Arrays cut short: the view never points past them.
    mesh.texCoords.pop_back();
    mesh.materials.clear();
    v = ViewOf(mesh);
    // Two coordinates remain for three vertices. The array is then left out altogether and its
    // flag is cleared, so no reader runs past the end.
    EXPECT_EQ(v.texCoords, nullptr);
    EXPECT_FALSE(v.flags & RenderMeshView::FLAG_TEXCOORDS);
    EXPECT_EQ(v.materials, nullptr);
    // Losing optional arrays does not cost the geometry: the face can still be drawn without
    // coordinates or materials.
    EXPECT_EQ(v.faceCount, 1u);
    // Counts the arrays cannot hold: an empty view, which the pipeline rejects.
    mesh.faceCount = 5;
    // Five faces would need 15 indices and there are 3; nine vertices would need 9 positions and
    // there are 3. Both counts drop to 0 and are not cut down to what would fit.
    mesh.vertexCount = 9;
    v = ViewOf(mesh);
    EXPECT_EQ(v.faceCount, 0u);
    EXPECT_EQ(v.vertexCount, 0u);
    p.Transform(camera, node, mesh, RF_TRANSFORM | RF_BOX_TEST);
    EXPECT_EQ(p.commonCode & 0x3F, 0x3Fu);
}

} // namespace
} // namespace Zarngen
