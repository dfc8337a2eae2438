// The per-mesh protocol of the scene passes on the game's renderer and the recording device: flag
// words of each drawer, the fog rule, the tint, the overrides after every draw.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/matrix3.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_part.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/light.h"
#include "game/view/mesh_drawing.h"
#include "tests/engine/render/instance_mesh.h"
#include "tests/engine/render/pipeline_fixture.h"
#include "tests/engine/render/render_fixture.h"

namespace Brask {
namespace {

using Zarngen::CCamera;
using Zarngen::CLight;
using Zarngen::CMatrix3;
using Zarngen::CRenderMesh;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::Material;
using Zarngen::MeshOwner;
using Zarngen::MeshPart;
using Zarngen::MeshRenderer;

// Draws small models through the drawers of mesh_drawing.h and checks what reaches the recording
// device and what stays behind in the global MeshRenderer. A test sets lights, fog or overrides on
// the renderer, calls a drawer, then reads the last flag word, the recorded vertices or the
// deferred faces. Lights stay until they are cleared, whereas material overrides last for one
// mesh, so loops set the overrides again on every pass. SetUp opens the renderer on the device
// before anything is drawn, and TearDown detaches it before the base fixture shuts down.
class MeshDrawingTest : public Zarngen::test::RenderDeviceTest {
  protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        OpenForRenderer(MeshRenderer);
        Zarngen::test::SetUpViewCamera(camera, 100.0f);
        for (Material& m : materials) {
            m.diffuse.Set(0.5f, 0.5f, 0.5f, 1.0f);
            m.flags = Zarngen::MF_KEEP_VERTEX_COLOURS;
        }
        // One quad makes two triangles, and the two materials take one each, so per-material
        // effects show up as a pair.
        mesh = Zarngen::test::QuadGridMesh(1, 1, 10.0f, {&materials[0], &materials[1]});
        ambient.flags = Zarngen::LIGHT_AMBIENT;
        ambient.ambient.Set(1, 1, 1, 1);
        BuildModel(0);
        FogOn = 0;
        // Forgets the calls made while setting up, so that a test expecting no calls at all starts
        // from an empty record.
        Device().ClearCalls();
    }

    void TearDown() override {
        // The renderer outlives the fixture but may still hold the address of its ambient light,
        // so the list is emptied before that member goes.
        MeshRenderer.ClearLights();
        MeshRenderer.ClearFaceLists();
        MeshRenderer.FinishInstance();
        // These pointers are dropped before the base TearDown, so the global renderer does not
        // keep them past the device.
        MeshRenderer.batch = nullptr;
        MeshRenderer.stateManager = nullptr;
        FogOn = 0;
        RenderDeviceTest::TearDown();
    }

    // A model whose first node has no mesh and whose second carries the mesh.
    void BuildModel(std::uint32_t nodeFlags) {
        // Clearing first lets a test call this again with other node flags; the mesh node stays at
        // parts[1] each time.
        model.Clear();
        CMatrix3 identity;
        identity.SetIdentity();
        model.Append(MeshPart(nullptr, model, "root", identity, CVector3{0, 0, 0}, 1.0f, 0));
        model.Append(MeshPart(&mesh, model, "body", identity, CVector3{0, 0, 0}, 1.0f, nodeFlags));
    }

    // rfind with position 0 can match only at the start of a line, so a call that merely contains
    // the word is not counted.
    int DrawCount() {
        int n = 0;
        for (const std::string& line : Calls())
            if (line.rfind("draw ", 0) == 0) ++n;
        return n;
    }

    // Cuts off the low 20 bits, where the projection bits 0x200 and 0x400 lie, so a word 0x6700200
    // compares as 0x6700000.
    std::uint32_t High() const { return MeshRenderer.lastDrawFlags & ~0xFFFFFu; }

    CCamera camera;
    CTransform place;
    Material materials[2];
    CRenderMesh mesh;
    MeshOwner model;
    CLight ambient;
};

TEST_F(MeshDrawingTest, FlagWordOfEachDrawer) {
    enum Drawer { LIST, MODEL, TINTED, SKINNED };
    struct Case {
        const char* what;
        Drawer drawer;
        bool deforming;
        bool lights;
        std::uint32_t kind;
        std::uint32_t high;
        std::uint32_t projection;
    };
    // Rows that differ in one setting show what it adds. Lights turn the list drawer's 0x6300000
    // into 0x6700000, and a deforming mesh turns 0x6700000 into 0x7700000. The skinned drawer
    // carries the 0x1000000 bit without the mesh flag, and the tinted one has the same 0x300000
    // part with or without lights.
    const Case cases[] = {
        {"list, lit", LIST, false, true, 1, 0x6700000, 0},
        {"list, no lights", LIST, false, false, 1, 0x6300000, 0},
        {"list, deforming", LIST, true, true, 1, 0x7700000, 0},
        {"list, orthographic", LIST, false, true, 2, 0x6700000, 0x200},
        {"skinned, window camera", SKINNED, false, true, 4, 0x7700000, 0x400},
        {"model, lit", MODEL, false, true, 1, 0x6700000, 0},
        {"model, deforming, no lights", MODEL, true, false, 1, 0x7300000, 0},
        {"tinted", TINTED, false, true, 1, 0x300000, 0},
        {"tinted, deforming", TINTED, true, false, 1, 0x1300000, 0},
        {"skinned, lit", SKINNED, false, true, 1, 0x7700000, 0},
        {"skinned, no lights", SKINNED, false, false, 1, 0x7300000, 0},
        {"skinned, orthographic", SKINNED, false, true, 2, 0x7700000, 0x200},
    };
    for (const Case& c : cases) {
        // Lights, mesh flags and the camera are shared by all rows, so each row sets or clears
        // every one of them instead of relying on the row before.
        MeshRenderer.ClearLights();
        if (c.lights) MeshRenderer.AddLight(&ambient);
        if (c.deforming)
            mesh.flags |= Zarngen::MESH_DEFORMING;
        else
            mesh.flags &= ~Zarngen::MESH_DEFORMING;
        camera.SetProjectionKind(c.kind);
        if (c.kind == Zarngen::PROJECTION_WINDOW_FAR) {
            camera.SetScale(1.0f, 1.0f);
            camera.SetEyePoint(CVector3{0, 0, -50});
            camera.farPlane = 1000.0f;
        }
        // Zeroed so that a drawer which draws nothing cannot pass on the word left by the previous
        // row.
        MeshRenderer.lastDrawFlags = 0;
        switch (c.drawer) {
        case LIST:
            DrawMeshInstanceList(camera, place, model);
            break;
        case MODEL:
            DrawModelInstance(camera, model);
            break;
        case TINTED:
            DrawMeshInstanceTinted(camera, place, model, 0xFF808080);
            break;
        case SKINNED:
            DrawSkinnedMesh(camera, place, place, mesh);
            break;
        }
        EXPECT_EQ(High(), c.high) << c.what;
        // The mask takes in both projection bits, so a perspective row also proves that neither of
        // them is set.
        EXPECT_EQ(MeshRenderer.lastDrawFlags & 0x600u, c.projection) << c.what;
        // A tint supplies vertex colours by itself, so the tinted drawer has the diffuse flag even
        // in the row without lights.
        EXPECT_EQ((MeshRenderer.lastDrawFlags & Zarngen::RF_DIFFUSE) != 0, c.lights || c.drawer == TINTED)
            << c.what;
    }
}

TEST_F(MeshDrawingTest, AProjectionBitDrawsPlain) {
    // Lit and textured, so that only the plain variant drops the colours and coordinates.
    MeshRenderer.AddLight(&ambient);
    DrawMeshInstanceList(camera, place, model);
    bool textured = false;
    // Proves that this mesh has non-zero coordinates in the perspective draw; otherwise the zeros
    // checked further down would mean nothing.
    for (const auto& draw : Draws())
        for (const Zarngen::BatchVertex& v : draw)
            textured = textured || v.u1 != 0.0f;
    ASSERT_TRUE(textured);

    camera.SetProjectionKind(Zarngen::PROJECTION_ORTHOGRAPHIC);
    DrawMeshInstanceList(camera, place, model);
    const auto draws = Draws();
    // With no draws the loops below would check nothing and the test would pass.
    ASSERT_FALSE(draws.empty());
    for (const auto& draw : draws)
        for (const Zarngen::BatchVertex& v : draw) {
            EXPECT_EQ(v.u1, 0.0f);
            EXPECT_EQ(v.v1, 0.0f);
        }
}

TEST_F(MeshDrawingTest, FogModeFollowsTheNodeFlagsOnlyWithFogOn) {
    struct Case {
        int fogOn;
        std::uint32_t nodeFlags;
        bool fogged;
    };
    // FogOn alone decides whether the draw is fogged; node flag 0x200 changes nothing while it is
    // 0.
    const Case cases[] = {{0, 0, false}, {0, 0x200, false}, {1, 0, true}, {1, 0x200, true}};
    MeshRenderer.fogNear = 1.0f;
    MeshRenderer.fogFar = 0.01f;
    MeshRenderer.fogScale = 1.0f;
    for (const Case& c : cases) {
        FogOn = c.fogOn;
        BuildModel(c.nodeFlags);
        MeshRenderer.lastDrawFlags = 0;
        DrawMeshInstanceList(camera, place, model);
        // With fog on, the specular flag is set for both node flags, so it cannot tell the two fog
        // modes apart. The fog factors read after the loop do that.
        EXPECT_EQ((MeshRenderer.lastDrawFlags & Zarngen::RF_SPECULAR) != 0, c.fogged)
            << c.fogOn << " " << c.nodeFlags;
        // The drawer puts the mode back after the draw, so fog does not leak into the next mesh.
        EXPECT_EQ(MeshRenderer.fogMode, Zarngen::FOG_NONE);
    }
    // Fog mode 2 keeps the mesh clear: every fog factor is 255.
    FogOn = 1;
    BuildModel(0x200);
    DrawMeshInstanceList(camera, place, model);
    for (const auto& draw : Draws())
        for (const Zarngen::BatchVertex& v : draw)
            EXPECT_EQ(v.specular.argb >> 24, 0xFFu);
}

TEST_F(MeshDrawingTest, TintGivesTheDeferredFacesItsAlpha) {
    materials[0].diffuse.a = 0.5f; // translucent faces are deferred
    materials[1].diffuse.a = 0.5f;
    // Deferred faces are drawn later, when the tint is no longer set on the renderer, so each must
    // carry it along. The draw word keeps the alpha byte alone, 0x80FFFFFF becoming 0x80000000,
    // while the vertices keep the whole colour.
    DrawMeshInstanceTinted(camera, place, model, 0x80FFFFFF);
    ASSERT_EQ(MeshRenderer.deferredPolygons.Count(), 2u);
    for (std::size_t i = 0; i < MeshRenderer.deferredPolygons.Count(); ++i)
        EXPECT_EQ(MeshRenderer.deferredPolygons[i].drawWord, 0x80000000u);
    // The renderer's own word is zero again once the drawer returns; the stored faces keep theirs.
    EXPECT_EQ(MeshRenderer.drawWord, 0u);
    for (std::size_t i = 0; i < MeshRenderer.deferredVertices.Count(); ++i)
        EXPECT_EQ(MeshRenderer.deferredVertices[i].diffuse, 0x80FFFFFFu);
}

TEST_F(MeshDrawingTest, ATintedMeshOf3000VerticesGrowsTheTable) {
    // 50 x 15 quads are 750, with 4 vertices each 3000, and with 2 triangles each 1500.
    CRenderMesh big = Zarngen::test::QuadGridMesh(50, 15, 60.0f, {&materials[0]});
    ASSERT_EQ(big.outputVertexCount, 3000u);
    BuildModel(0);
    // Only the pointer in the mesh node is swapped. The mesh is a local of this test, so the model
    // must not be drawn after it.
    model.parts[1].mesh = &big;
    DrawMeshInstanceTinted(camera, place, model, 0xFF00FF00);
    // The colour table needs one entry per output vertex of the mesh, so it must have grown to at
    // least 3000.
    EXPECT_GE(TintColours.size(), 3000u);
    std::size_t vertices = 0;
    for (const auto& draw : Draws())
        for (const Zarngen::BatchVertex& v : draw) {
            EXPECT_EQ(v.diffuse.argb, 0xFF00FF00u);
            ++vertices;
        }
    // The device receives three corners per triangle, 4500 in all, and a colour missing from the
    // end of the table would show in the loop above.
    EXPECT_EQ(vertices, 1500u * 3u);
}

TEST_F(MeshDrawingTest, OneCopyOfACopiedOverride) {
    Material shared;
    shared.flags = Zarngen::MF_COPY_PER_DRAW;
    // The override covers both material groups of the mesh. The copy is made once for the draw and
    // both groups point at it, not at the shared original.
    MeshRenderer.overrideMaterial = &shared;
    DrawMeshInstanceList(camera, place, model);
    ASSERT_EQ(MeshRenderer.ownedMaterials.size(), 1u);
    EXPECT_EQ(MeshRenderer.drawMaterials[0], &MeshRenderer.ownedMaterials.front());
    EXPECT_EQ(MeshRenderer.drawMaterials[1], &MeshRenderer.ownedMaterials.front());
}

TEST_F(MeshDrawingTest, OverridesNoneAfterACulledMesh) {
    Material single;
    Material* perGroup[2] = {&single, &single};
    // Moves the mesh out of view, so the drawers take their early way out. They must still clear
    // the overrides there, or the next mesh would be drawn with them.
    place.SetPosition(*Zarngen::RootTransform, CVector3{0, 0, -100});
    for (int drawer = 0; drawer < 3; ++drawer) {
        // Set afresh for each drawer, since the one before has just cleared them. The per-group
        // arrays have two entries to match the mesh's two materials.
        MeshRenderer.overrideMaterial = &single;
        MeshRenderer.overrideTextureMaterial = &single;
        MeshRenderer.overrideMaterials = perGroup;
        MeshRenderer.faceTextureMaterials = perGroup;
        if (drawer == 0) DrawMeshInstanceList(camera, place, model);
        if (drawer == 1) DrawMeshInstanceTinted(camera, place, model, 0x80FFFFFF);
        if (drawer == 2) DrawSkinnedMesh(camera, place, place, mesh);
        EXPECT_EQ(DrawCount(), 0) << drawer;
        EXPECT_EQ(MeshRenderer.overrideMaterial, nullptr) << drawer;
        EXPECT_EQ(MeshRenderer.overrideTextureMaterial, nullptr) << drawer;
        EXPECT_EQ(MeshRenderer.overrideMaterials, nullptr) << drawer;
        EXPECT_EQ(MeshRenderer.faceTextureMaterials, nullptr) << drawer;
        EXPECT_EQ(MeshRenderer.drawWord, 0u) << drawer;
        EXPECT_EQ(MeshRenderer.drawDiffuse, nullptr) << drawer;
    }
}

TEST_F(MeshDrawingTest, AModelWithoutAMeshNodeChangesNothing) {
    Material single;
    MeshOwner empty;
    CMatrix3 identity;
    identity.SetIdentity();
    // The node asks for fog mode 2 and fog is on, yet without a mesh the fog mode must stay
    // untouched.
    empty.Append(MeshPart(nullptr, empty, "root", identity, CVector3{0, 0, 0}, 1.0f, 0x200));
    FogOn = 1;
    MeshRenderer.overrideMaterial = &single;
    // A non-zero word reveals a drawer that resets it to 0 or writes the tint's 0x80000000 into
    // it.
    MeshRenderer.drawWord = 0x5;
    DrawMeshInstanceList(camera, place, empty);
    DrawModelInstance(camera, empty);
    DrawMeshInstanceTinted(camera, place, empty, 0x80FFFFFF);
    EXPECT_TRUE(Calls().empty());
    // Unlike a culled mesh, a model with no mesh node uses nothing up: the override stays in place
    // for the next mesh.
    EXPECT_EQ(MeshRenderer.overrideMaterial, &single);
    EXPECT_EQ(MeshRenderer.drawWord, 0x5u);
    EXPECT_EQ(MeshRenderer.fogMode, Zarngen::FOG_NONE);
    EXPECT_EQ(MeshRenderer.drawDiffuse, nullptr);
}

// Skinned models: each run of positions follows its own bone, a bone hanging under another bone
// included, and a mesh bound to no bone follows the skeleton node itself.
TEST_F(MeshDrawingTest, SkinnedModelsFollowTheirBones) {
    CMatrix3 identity;
    identity.SetIdentity();
    Zarngen::BoneOwner bones;
    bones.Append(Zarngen::BonePart(nullptr, bones, "A", identity, CVector3{-1, 0, 0}, 1.0f, 1));
    // B's offset is relative to A, so it rests at x = -1 + 2 = 1.
    bones.Append(Zarngen::BonePart(nullptr, bones.parts[0], "B", identity, CVector3{2, 0, 0}, 1.0f, 1));
    // Two quads: the left one on A, the right one on B (a child of A).
    CRenderMesh skin = Zarngen::test::QuadGridMesh(2, 1, 100.0f, {&materials[0]});
    // Copied before binding, so the expected points do not depend on what BindMeshToBones does to
    // the mesh.
    const std::vector<CVector3> rest(skin.positions.begin(), skin.positions.begin() + skin.vertexCount);
    skin.boneNames = {"A", "B"};
    skin.vertexBones.assign(skin.vertexCount, 0);
    // The first half of the positions keeps index 0, bone A, and the second half gets index 1,
    // bone B. Each bone thus owns one unbroken run, which gives the two counts asserted after
    // binding.
    for (std::uint32_t i = skin.vertexCount / 2; i < skin.vertexCount; ++i)
        skin.vertexBones[i] = 1;
    Zarngen::BindMeshToBones(skin, place, bones);
    ASSERT_EQ(skin.boneVertexCounts.size(), 2u);

    // The view keeps world units up to the depth scale of the camera (a few parts in ten thousand).
    const auto expectShifted = [](const std::vector<CVector3>& points, const CVector3& by, const char* what) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Zarngen::ViewVertex& v = MeshRenderer.viewVertices[i];
            EXPECT_NEAR(v.x, points[i].x + by.x, 0.05f) << what << " vertex " << i;
            EXPECT_NEAR(v.y, points[i].y + by.y, 0.05f) << what << " vertex " << i;
            EXPECT_NEAR(v.z, points[i].z + by.z, 0.05f) << what << " vertex " << i;
        }
    };
    // A moves up by 3 and carries B with it.
    bones.parts[0].SetPosition(bones, CVector3{-1, 3, 0});
    DrawSkinnedBones(camera, bones, bones, skin);
    expectShifted(rest, CVector3{0, 3, 0}, "bound");

    // The owner moves 5 further away: the unbound mesh goes with it.
    const std::vector<CVector3> plain(mesh.positions.begin(), mesh.positions.begin() + mesh.vertexCount);
    bones.SetPosition(*Zarngen::RootTransform, CVector3{0, 0, 5});
    DrawSkinnedBones(camera, bones, bones, mesh);
    // Bone A is still raised by 3, but this mesh is bound to no bone, so the expected shift is the
    // owner's 5 along z and nothing in y.
    expectShifted(plain, CVector3{0, 0, 5}, "unbound");
}

} // namespace
} // namespace Brask
