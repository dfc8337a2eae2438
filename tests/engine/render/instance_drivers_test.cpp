// The rigid and skinned pass drivers on the recording device: their flag words, the per-draw material
// list with its one copy of a copied-per-draw override, and the overrides cleared after every draw.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/light.h"
#include "instance_mesh.h"
#include "pipeline_fixture.h"
#include "render_fixture.h"

namespace Zarngen {
namespace {

// Draws one quad through the rigid and skinned drivers on a recording device, then reads back the
// renderer's public state and the logged calls. SetUp opens the renderer, aims the camera and
// gives each of the quad's two triangles its own material, so a test starts from the same lit mesh
// in view. A test then adds lights or overrides, calls a driver, and compares lastDrawFlags, the
// material lists or the draw lines. Lights, mesh flags and overrides live in the shared renderer
// and mesh, so a test that draws repeatedly must set them again before each draw.
class InstanceDriverTest : public test::RenderDeviceTest {
  protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        OpenForRenderer(renderer);
        test::SetUpViewCamera(camera, 100.0f);
        for (Material& m : materials)
            m.diffuse.Set(0.5f, 0.5f, 0.5f, 1.0f);
        // Face f goes to group f * 2 / 2, so triangle 0 takes materials[0] and triangle 1 takes
        // materials[1]. The mesh holds pointers, so later changes to materials[] reach it without
        // a rebuild.
        mesh = test::QuadGridMesh(1, 1, 10.0f, {&materials[0], &materials[1]});
        ASSERT_TRUE(mesh.flags & MESH_LIT);
        ambient.flags = LIGHT_AMBIENT;
        ambient.diffuse.Set(1, 1, 1, 1);
        // Setup may log device calls of its own; dropping them lets DrawCount see only what the
        // test draws.
        Device().ClearCalls();
    }

    // rfind with position 0 can match only at the start of the line, so this counts lines that
    // begin with "draw " and not lines that merely contain it.
    int DrawCount() {
        int n = 0;
        for (const std::string& line : Calls())
            if (line.rfind("draw ", 0) == 0) ++n;
        return n;
    }

    // The renderer's own high bits of the last draw.
    uint32_t HighFlags() const { return renderer.lastDrawFlags & ~0xFFFFFu; }

    CCamera camera;
    CTransform node;
    CTransform skeleton;
    CMeshRenderer renderer{2048, 2048, 16};
    Material materials[2];
    CRenderMesh mesh;
    CLight ambient;
};

TEST_F(InstanceDriverTest, RigidFlagWords) {
    struct Case {
        const char* what;
        uint32_t flags;
        bool deforming;
        bool lights;
        uint32_t kind;
        uint32_t high;
        uint32_t projection;
    };
    // Without lights 0x6700000 loses 0x400000 and becomes 0x6300000; a deforming mesh gains
    // 0x1000000, so 0x300000 becomes 0x1300000. Projection kind 2 shows up as 0x200 in the low
    // bits, which the driver fills itself.
    const Case cases[] = {
        {"camera models, lit", 0x6700000, false, true, 1, 0x6700000, 0},
        {"no lights: light bits cleared", 0x6700000, false, false, 1, 0x6300000, 0},
        {"caller's low bits replaced", 0x6700000 | 0xFFFFF, false, true, 1, 0x6700000, 0},
        {"deforming mesh", 0x300000, true, true, 1, 0x1300000, 0},
        {"orthographic camera", 0x300000, false, true, 2, 0x300000, 0x200},
    };
    for (const Case& c : cases) {
        // Lights stay in the renderer between draws, so the previous case's light must go before
        // the no-lights case can mean anything.
        renderer.ClearLights();
        if (c.lights) renderer.AddLight(&ambient);
        mesh.flags = c.deforming ? (mesh.flags | MESH_DEFORMING) : (mesh.flags & ~MESH_DEFORMING);
        camera.SetProjectionKind(c.kind);
        // Zeroed so that a draw which never writes the word cannot pass on the previous case's
        // value.
        renderer.lastDrawFlags = 0;
        renderer.DrawRigidInstance(camera, node, mesh, c.flags, 0);
        EXPECT_EQ(HighFlags(), c.high) << c.what;
        EXPECT_EQ(renderer.lastDrawFlags & 0x600u, c.projection) << c.what;
        EXPECT_EQ(renderer.lastDrawFlags & RF_TWO_NODE, c.deforming ? RF_TWO_NODE : 0u) << c.what;
    }
}

TEST_F(InstanceDriverTest, SkinnedFlagWordAlwaysDeforms) {
    renderer.AddLight(&ambient);
    const SkinnedInstance instance{&skeleton, &node, &node};
    // The mesh is not marked deforming here, yet 0x1000000 is expected in the result: the skinned
    // driver adds it by itself.
    renderer.DrawSkinnedInstance(camera, instance, mesh, 0x6700000 | 0x123, 0);
    EXPECT_EQ(HighFlags(), 0x7700000u);
    EXPECT_TRUE(renderer.lastDrawFlags & RF_DIFFUSE);
    EXPECT_GT(DrawCount(), 0);

    renderer.ClearLights();
    renderer.DrawSkinnedInstance(camera, instance, mesh, 0x6700000, 0);
    EXPECT_EQ(HighFlags(), 0x7300000u);
}

TEST_F(InstanceDriverTest, OneCopyOfACopiedOverrideServesEveryGroup) {
    Material shared;
    shared.flags = MF_COPY_PER_DRAW;
    renderer.overrideMaterial = &shared;
    renderer.DrawRigidInstance(camera, node, mesh, 0x300000, 0);
    ASSERT_EQ(renderer.ownedMaterials.size(), 1u);
    // Two groups plus a null entry that ends the list.
    ASSERT_EQ(renderer.drawMaterials.size(), 3u);
    EXPECT_EQ(renderer.drawMaterials[0], &renderer.ownedMaterials.front());
    EXPECT_EQ(renderer.drawMaterials[1], &renderer.ownedMaterials.front());
    EXPECT_EQ(renderer.drawMaterials[2], nullptr);

    // Without the override, each group's own copied material gets its own copy.
    renderer.ownedMaterials.clear();
    // The first draw used up the override, so this one falls back to the groups' own materials;
    // the cleared list makes the count start from zero.
    materials[0].flags |= MF_COPY_PER_DRAW;
    materials[1].flags |= MF_COPY_PER_DRAW;
    renderer.DrawRigidInstance(camera, node, mesh, 0x300000, 0);
    EXPECT_EQ(renderer.ownedMaterials.size(), 2u);
}

TEST_F(InstanceDriverTest, OverridesAndWordClearedEvenWhenCulled) {
    Material single, texture;
    Material* perGroup[2] = {&single, &single};
    CTransform behind;
    // The quad's vertices lie at z = 10, so this node puts them at z = -40, behind the camera.
    behind.SetPosition(*RootTransform, CVector3{0, 0, -50});
    for (int skinned = 0; skinned < 2; ++skinned) {
        // Set again on each pass, because the draw before has cleared all of them.
        renderer.overrideMaterial = &single;
        renderer.overrideTextureMaterial = &texture;
        renderer.overrideMaterials = perGroup;
        renderer.faceTextureMaterials = perGroup;
        renderer.fogMode = FOG_BY_DEPTH;
        if (skinned) {
            const SkinnedInstance instance{&behind, nullptr, nullptr};
            renderer.DrawSkinnedInstance(camera, instance, mesh, 0x300000, 0x80000000);
        } else {
            renderer.DrawRigidInstance(camera, behind, mesh, 0x300000, 0x80000000);
        }
        EXPECT_EQ(DrawCount(), 0);
        EXPECT_EQ(renderer.overrideMaterial, nullptr);
        EXPECT_EQ(renderer.overrideTextureMaterial, nullptr);
        EXPECT_EQ(renderer.overrideMaterials, nullptr);
        EXPECT_EQ(renderer.faceTextureMaterials, nullptr);
        EXPECT_EQ(renderer.drawWord, 0u);
        EXPECT_EQ(renderer.fogMode, FOG_NONE);
    }
}

TEST_F(InstanceDriverTest, PerDrawWordReachesTheDeferredFaces) {
    materials[0].diffuse.a = 0.5f; // translucent: deferred
    materials[1].diffuse.a = 0.5f;
    renderer.DrawRigidInstance(camera, node, mesh, 0x300000, 0x40000000);
    // One entry for each of the quad's two triangles. The word must travel with the entry, since
    // the renderer's own copy is back to 0 once the draw returns.
    ASSERT_EQ(renderer.deferredPolygons.Count(), 2u);
    EXPECT_EQ(renderer.deferredPolygons[0].drawWord, 0x40000000u);
    EXPECT_EQ(renderer.drawWord, 0u);
}

} // namespace
} // namespace Zarngen
