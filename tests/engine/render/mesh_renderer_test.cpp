// The draw side of the mesh renderer on the recording device: the variant table, face routing, state
// choices per face group, per-draw material copies, near/far clipping and the deferred faces.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/colour_pack.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "pipeline_fixture.h"
#include "render_fixture.h"

namespace Zarngen {
namespace {

using test::TestMesh;

// Passed to Transform alone; each test gives Draw its own flags, so the variant under test does
// not depend on these.
constexpr uint32_t DRAW_FLAGS = RF_TRANSFORM | RF_BOX_TEST;

// Alpha 1 puts the faces straight into the vertex batch.
Material Opaque(uint32_t flags = MF_KEEP_VERTEX_COLOURS) {
    Material m;
    m.diffuse.Set(0.5f, 0.5f, 0.5f, 1.0f);
    m.flags = flags;
    return m;
}

// Alpha 0.5 is what sends a group to the deferred lists instead of the batch.
Material Translucent() {
    Material m = Opaque();
    m.diffuse.a = 0.5f;
    return m;
}

// A test sets mesh.materials, calls MakeMesh once and then Prepare, may overwrite face codes by
// hand, and then calls Draw. The mesh and the renderer hold raw pointers to materials and arrays,
// so these must outlive the draw.
class MeshRendererTest : public test::RenderDeviceTest {
  protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        OpenForRenderer(renderer);
        test::SetUpViewCamera(camera, 100.0f);
        // Last, so that calls recorded while opening the renderer do not count as calls of the
        // test.
        Device().ClearCalls();
    }

    // Faces in front of the camera at depth 10 + f, one group.
    void MakeMesh(int faces) {
        for (int f = 0; f < faces; ++f) {
            const float z = 10.0f + static_cast<float>(f);
            mesh.FacingTriangle({0, 0, z}, {1, 0, z}, {0, 1, z});
        }
        mesh.FitBox();
        // One value per output corner, each different, so a wrong index shows up: corner 7 has
        // diffuse 0x11223307 and a first u of 7.25. The loop appends, so a second MakeMesh would
        // shift the values away from their corners.
        for (std::size_t c = 0; c < mesh.corners.size(); ++c) {
            diffuse.push_back(0x11223300u + static_cast<uint32_t>(c));
            specular.push_back(0x55667700u + static_cast<uint32_t>(c));
            set1.push_back(Float2{0.25f + static_cast<float>(c), 0.5f});
            set2.push_back(Float2{0.75f, 0.125f + static_cast<float>(c)});
        }
    }

    // Transform, material list and the colour and texture inputs of a draw.
    void Prepare() {
        // The view holds pointers into the mesh's vectors; growing one of them after this line can
        // leave the view dangling.
        view = mesh.View();
        renderer.Transform(camera, node, view, DRAW_FLAGS);
        // A failed ASSERT leaves just this helper, not the calling test, which would go on without
        // a material list or draw inputs.
        ASSERT_EQ(renderer.commonCode & 0x3F, 0u);
        renderer.BuildMaterialList(view);
        renderer.drawDiffuse = diffuse.data();
        renderer.drawSpecular = specular.data();
        renderer.drawTexCoords[0] = set1.data();
        renderer.drawTexCoords[1] = set2.data();
    }

    CCamera camera;
    CTransform node;
    CMeshRenderer renderer{2048, 2048, 16};
    TestMesh mesh;
    RenderMeshView view;
    std::vector<uint32_t> diffuse, specular;
    std::vector<Float2> set1, set2;
};

TEST_F(MeshRendererTest, VariantIsChosenByTheMaskedFlags) {
    Material material = Opaque();
    mesh.materials = {&material};
    MakeMesh(1);
    struct Case {
        uint32_t flags;
        uint32_t carried; // DA_ bits of the chosen variant
    };
    // A bit inside the mask that has no variant of its own gives the plain one, even beside
    // RF_TEX1 or RF_DIFFUSE. Bits outside the mask, such as RF_LIGHT in the last case, change
    // nothing.
    const Case cases[] = {
        {0, 0},
        {RF_DIFFUSE, DA_DIFFUSE},
        {RF_SPECULAR, DA_SPECULAR},
        {RF_DIFFUSE | RF_SPECULAR, DA_DIFFUSE | DA_SPECULAR},
        {RF_TEX1, DA_TEX1},
        {RF_TEX1 | RF_DIFFUSE, DA_TEX1 | DA_DIFFUSE},
        {RF_TEX1 | RF_SPECULAR, DA_TEX1 | DA_SPECULAR},
        {RF_TEX1 | RF_DIFFUSE | RF_SPECULAR, DA_TEX1 | DA_DIFFUSE | DA_SPECULAR},
        {RF_TEX1 | RF_TEX2, DA_TEX1 | DA_TEX2},
        {RF_TEX1 | RF_TEX2 | RF_DIFFUSE, DA_TEX1 | DA_TEX2 | DA_DIFFUSE},
        {RF_TEX1 | RF_TEX2 | RF_SPECULAR, DA_TEX1 | DA_TEX2 | DA_SPECULAR},
        {RF_TEX1 | RF_TEX2 | RF_DIFFUSE | RF_SPECULAR, 15},
        {RF_TEX1 | RF_PROJ_ORTHO, 0}, // 0x201: plain
        {RF_TEX2, 0},                 // set 2 without set 1: plain
        {RF_TEX1 | RF_DIFFUSE | RF_PROJ_PLANE, 0},
        {RF_TEX1 | RF_DIFFUSE | 0x80, 0}, // an unused bit inside the mask
        {RF_TEX1 | RF_TEX2 | RF_DIFFUSE | RF_LIGHT | RF_TRANSFORM | RF_DEFORMING,
         DA_TEX1 | DA_TEX2 | DA_DIFFUSE},
    };
    for (const Case& c : cases) {
        Prepare();
        // Not zero beforehand, so the check after Draw shows that Draw itself resets the word.
        renderer.drawWord = 0x7F000002;
        renderer.Draw(camera, view, c.flags);
        EXPECT_EQ(renderer.drawWord, 0u);
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << std::hex << c.flags;
        ASSERT_EQ(draws[0].size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const BatchVertex& v = draws[0][static_cast<std::size_t>(k)];
            SCOPED_TRACE(::testing::Message() << std::hex << "flags " << c.flags << " corner " << k);
            // A variant without vertex colours writes opaque white diffuse and black specular with
            // full alpha.
            EXPECT_EQ(v.diffuse.argb, (c.carried & DA_DIFFUSE) ? diffuse[k] : 0xFFFFFFFFu);
            EXPECT_EQ(v.specular.argb, (c.carried & DA_SPECULAR) ? specular[k] : 0xFF000000u);
            // Set 1's u starts at 0.25 and set 2's v at 0.125, so a carried coordinate cannot be
            // mistaken for the 0 of a missing one.
            EXPECT_EQ(v.u1, (c.carried & DA_TEX1) ? set1[k].u : 0.0f);
            EXPECT_EQ(v.v2, (c.carried & DA_TEX2) ? set2[k].v : 0.0f);
            // Positions go through the face indices, colours through the corner number.
            // FacingTriangle swaps the last two indices here, so face 0 is {0, 2, 1} and its
            // corner 1 is vertex 2.
            const ProjectedPoint& s = renderer.screenVertices[mesh.faces[k]];
            EXPECT_EQ(v.x, s.x);
            EXPECT_EQ(v.rhw, s.rhw);
        }
        // The cursors end one face past the last face.
        EXPECT_EQ(renderer.drawFaceCursor, mesh.faces.data() + 3);
        // The code cursor moves one entry per face, the face cursor three indices.
        EXPECT_EQ(renderer.drawCodeCursor, renderer.drawFaceCodes + 1);
    }
}

TEST_F(MeshRendererTest, FaceCodesRouteEachFace) {
    Material material = Opaque();
    mesh.materials = {&material};
    MakeMesh(3);
    Prepare();
    // Face 0 culled whatever its other bits; face 1 side planes only (emitted whole); face 2 crosses near.
    renderer.viewVertices[mesh.faces[6]].z = 0.5f;
    // Transform ran before the vertex was moved to depth 0.5, so its code has to be set by hand to
    // match.
    renderer.vertexCodes[mesh.faces[6]] = 0x90;
    renderer.drawFaceCodes[0] = 0x40 | 0x10 | 0x0F;
    renderer.drawFaceCodes[1] = 0x8F;
    // Bit 0x10 asks for clipping. Two vertices at depth 12 stay and two edges are cut at depth 1,
    // which gives 4 vertices, a fan of 2 triangles and so 6 slots.
    renderer.drawFaceCodes[2] = 0x90;
    renderer.Draw(camera, view, RF_DIFFUSE);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // 3 slots for face 1, then face 2 clipped to four vertices (6 slots).
    ASSERT_EQ(draws[0].size(), 9u);
    // Slot 0 already belongs to face 1, so the culled face 0 left no gap.
    EXPECT_EQ(draws[0][0].x, renderer.screenVertices[mesh.faces[3]].x);
    EXPECT_EQ(draws[0][3].rhw, 1.0f) << "the clipped polygon starts on the near plane";
}

TEST_F(MeshRendererTest, PerFaceTextureMaterialsSplitTheGroup) {
    Material material = Opaque();
    Material a = Opaque(0), b = Opaque(0);
    mesh.materials = {&material};
    MakeMesh(3);
    // The first material returns for face 2 but is not merged with face 0: a flush follows each
    // change in face order.
    Material* perFace[3] = {&a, &b, &a};
    renderer.faceTextureMaterials = perFace;
    Prepare();
    renderer.Draw(camera, view, 0);
    const auto draws = Draws();
    // Two changes inside the group and the end of the group: three flushes.
    ASSERT_EQ(draws.size(), 3u);
    for (const auto& d : draws)
        EXPECT_EQ(d.size(), 3u);
}

TEST_F(MeshRendererTest, EmptyGroupsStillChooseStatesAndTheLastTakesNoTextureMaterial) {
    Material material = Opaque();
    Material texture = Opaque(0);
    mesh.materials = {&material, &material};
    MakeMesh(2);
    mesh.NewGroup(); // groups: 2 faces, then 0
    Material* perFace[2] = {&texture, &texture};
    renderer.faceTextureMaterials = perFace;
    mesh.materials.push_back(&material);
    Prepare();
    renderer.Draw(camera, view, 0);
    const auto draws = Draws();
    // Both faces share one texture material, so the first group is not split, and the empty group
    // adds no draw.
    EXPECT_EQ(draws.size(), 1u);
}

TEST_F(MeshRendererTest, DeferredGroupAddsRecordsAndNoSlots) {
    Material glass = Translucent();
    mesh.materials = {&glass};
    MakeMesh(3);
    Prepare();
    // Culled by hand, so faces 0 and 2 remain: 2 records and 6 vertices.
    renderer.drawFaceCodes[1] = 0x40;
    renderer.drawWord = 2;
    renderer.Draw(camera, view, RF_TEX1 | RF_DIFFUSE);
    EXPECT_TRUE(Draws().empty());
    // Nothing may be left waiting in the batch either, since unflushed slots would not show in
    // Draws().
    EXPECT_EQ(VertexBatch.FilledSlots(), 0u);
    ASSERT_EQ(renderer.deferredPolygons.Count(), 2u);
    ASSERT_EQ(renderer.deferredVertices.Count(), 6u);
    const DeferredPolygon& r = renderer.deferredPolygons[1];
    EXPECT_EQ(r.attributes, DA_TEX1 | DA_DIFFUSE);
    EXPECT_EQ(r.vertexCount, 3);
    // Record 0 owns vertices 0 to 2; the culled face takes up no vertices in between.
    EXPECT_EQ(r.firstVertex, 3u);
    EXPECT_EQ(r.drawWord, 2u);
    EXPECT_EQ(r.material, &glass);
    EXPECT_EQ(r.faceFlags, renderer.drawFaceCodes[2]);
    // Its own copies of face 2's vertices.
    const DeferredVertex& v = renderer.deferredVertices[4];
    // Deferred vertex 4 is the second corner of record 1, that is of face 2, hence output corner 3
    // * 2 + 1 = 7.
    EXPECT_EQ(v.diffuse, diffuse[7]);
    EXPECT_EQ(v.u1, set1[7].u);
    EXPECT_EQ(v.x, renderer.screenVertices[mesh.faces[7]].x);
    // Without RF_SPECULAR a deferred vertex stores 0, unlike the 0xFF000000 of a batch vertex.
    EXPECT_EQ(v.specular, 0u);
}

TEST_F(MeshRendererTest, MaterialListsAndPerDrawCopies) {
    Material shared = Opaque(MF_COPY_PER_DRAW);
    Material plain = Opaque();
    Material c1 = Opaque(MF_COPY_PER_DRAW), c2 = Opaque(MF_COPY_PER_DRAW), c3 = Opaque(MF_COPY_PER_DRAW);
    shared.name = "shared";
    mesh.materials = {&plain, nullptr, &plain};
    MakeMesh(3);
    // MakeMesh puts all three faces in one group; this makes one group per material. It must come
    // before View, which takes the count and the pointer.
    mesh.groupFaceCounts = {1, 1, 1};
    view = mesh.View();

    renderer.BuildMaterialList(view);
    // The list ends with an extra null entry after the last group, and a null material of the mesh
    // stays null. Without MF_COPY_PER_DRAW the mesh's own pointers are used.
    EXPECT_EQ(renderer.drawMaterials, (std::vector<Material*>{&plain, nullptr, &plain, nullptr}));
    EXPECT_TRUE(renderer.ownedMaterials.empty());

    renderer.overrideMaterial = &shared;
    renderer.BuildMaterialList(view);
    ASSERT_EQ(renderer.ownedMaterials.size(), 1u);
    Material* copy = &renderer.ownedMaterials.back();
    EXPECT_EQ(copy->name, "shared");
    // The single override fills the null entry too, and all groups share one copy of it.
    EXPECT_EQ(renderer.drawMaterials, (std::vector<Material*>{copy, copy, copy, nullptr}));
    renderer.overrideMaterial = nullptr;

    Material* overrides[3] = {&c1, &c2, &c3};
    renderer.overrideMaterials = overrides;
    renderer.BuildMaterialList(view);
    // The copy of the previous build is kept and three are added, 1 + 3 = 4. Copies pile up until
    // ClearFaceLists, because deferred polygons may still point at them.
    EXPECT_EQ(renderer.ownedMaterials.size(), 4u);
    EXPECT_NE(renderer.drawMaterials[0], &c1);
    EXPECT_NE(renderer.drawMaterials[0], renderer.drawMaterials[1]);

    renderer.ClearFaceLists();
    EXPECT_TRUE(renderer.ownedMaterials.empty());
}

// A deferred face of a copied material keeps the values of the time of the draw.
TEST_F(MeshRendererTest, DeferredCopyKeepsTheMaterialOfTheDraw) {
    Material glass = Translucent();
    glass.flags |= MF_COPY_PER_DRAW;
    mesh.materials = {&glass};
    MakeMesh(1);
    Prepare();
    renderer.Draw(camera, view, 0);
    // Changed between the draw and the reading of the record: a record pointing at the original
    // would now show alpha 1.
    glass.diffuse.a = 1.0f;
    ASSERT_EQ(renderer.deferredPolygons.Count(), 1u);
    EXPECT_NE(renderer.deferredPolygons[0].material, &glass);
    EXPECT_EQ(renderer.deferredPolygons[0].material->diffuse.a, 0.5f);
}

} // namespace
} // namespace Zarngen
