// The room geometry pass on the recording device: which nodes each drawer draws and in which order,
// by lighting option and frame parity; the lightmap drawers with and without lights; the F3D tint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "game/combat/real_time_lights.h"
#include "game/view/room_geometry.h"
#include "tests/game/view/scene_fixture.h"

namespace Brask {
namespace {

using test::Rect;
using Zarngen::CVector3;
using Zarngen::MeshPart;

// Four quads along the view, 10, 20, 40 and 80 units ahead.
constexpr float kOffsets[4] = {0.0f, 10.0f, 30.0f, 70.0f};
const std::vector<float> kDistances = {10.0f, 20.0f, 40.0f, 80.0f};

class RoomGeometryTest : public test::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        for (int n = 0; n < 4; ++n) {
            MeshPart& node = Node("AA_N" + std::to_string(n), {0.0f, 0.0f, kOffsets[n]});
            VisibleObjects.push_back({RenderPair{n, &node}, Rect(0, 0, 639, 479)});
        }
        LevelLightmapTable.assign(4, nullptr);
        LevelVertexColourTable.assign(4, nullptr);
    }
    void TearDown() override {
        LevelLightmapTable.clear();
        LevelVertexColourTable.clear();
        TabRealTimeLight[0] = RealTimeLight{};
        SceneTest::TearDown();
    }
    MeshPart& NodeAt(int n) { return *VisibleObjects[static_cast<std::size_t>(n)].entry.instance; }

    // One pass in a scene of its own: the quads drawn, nearest first = 0.
    std::vector<int> Draw(std::uint32_t options, int frame) {
        OptionFlags = options;
        FrameCounter = frame;
        Zarngen::DirectXRegistry.device->ClearCalls();
        Zarngen::VertexBatch.BeginScene();
        Zarngen::RenderStateManager.ResetStates();
        DrawRoomGeometry();
        Zarngen::MeshRenderer.DrawDeferred();
        Zarngen::VertexBatch.Flush();
        EndDeviceScene();
        Zarngen::RenderStateManager.BeginFrame();
        return DrawnQuads(kDistances);
    }
    // A live real-time light, so that the renderer's light list is not empty during the pass.
    static void LightOn() {
        TabRealTimeLight[0].state = LIGHT_PERMANENT;
        TabRealTimeLight[0].light.flags = Zarngen::LIGHT_AMBIENT;
        TabRealTimeLight[0].light.ambient.Set(1, 1, 1, 1);
    }

    LightmapRecord lightmap;
};

TEST_F(RoomGeometryTest, DrawersByLightingOptionAndFrameParity) {
    // Node 1 is not displayed; node 0 has a lightmap; node 2 is lit by the lights; node 3 has neither.
    NodeAt(1).flags = TAG_COL;
    lightmap.coords.assign(6, Zarngen::DbPair{0.5f, 0.5f});
    lightmap.faceMaterial.assign(2, nullptr);
    LevelLightmapTable[0] = &lightmap;
    NodeAt(2).drawState = NODE_LIGHT_LIT;

    struct Case {
        std::uint32_t options;
        int frame;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {0, 0, {0, 2, 3}},
        {0, 1, {3, 2, 0}},
        {OPTION_GOURAUD, 2, {0, 2, 3}},
        {OPTION_GOURAUD, 3, {3, 2, 0}},
        {OPTION_LIGHTMAPS, 0, {0, 2}},
        {OPTION_LIGHTMAPS, 1, {2, 0}},
        // Lightmaps win over Gouraud when both bits are set.
        {OPTION_LIGHTMAPS | OPTION_GOURAUD, 0, {0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.options, c.frame), c.drawn) << "options " << c.options << " frame " << c.frame;
}

TEST_F(RoomGeometryTest, LightmappedNodeGetsTheLightsPassOnlyWhenLightsAreOn) {
    for (int n : {1, 2, 3})
        NodeAt(n).flags = 0;
    lightmap.coords.assign(6, Zarngen::DbPair{0.5f, 0.5f});
    LevelLightmapTable[0] = &lightmap;
    for (int frame : {0, 1}) {
        EXPECT_EQ(Draw(OPTION_LIGHTMAPS, frame), (std::vector<int>{0})) << frame;
        LightOn();
        EXPECT_EQ(Draw(OPTION_LIGHTMAPS, frame), (std::vector<int>{0, 0})) << frame;
        TabRealTimeLight[0] = RealTimeLight{};
    }
    // The light list is emptied at the end of the pass.
    EXPECT_TRUE(Zarngen::MeshRenderer.lights.empty());
}

TEST_F(RoomGeometryTest, FogLayerTintFollowsEveryDrawAndStaysWhenTheNodeIsNotDrawn) {
    NodeAt(3).flags = TAG_DISP | TAG_F3D;
    EXPECT_EQ(Draw(0, 0), (std::vector<int>{0, 1, 2, 3, 3}));
    EXPECT_EQ(Draw(OPTION_GOURAUD, 1), (std::vector<int>{3, 3, 2, 1, 0}));
    // No lightmap record and not lit by lights: not drawn, and no tint over another draw's vertices.
    EXPECT_EQ(Draw(OPTION_LIGHTMAPS, 0), (std::vector<int>{}));
    EXPECT_EQ(Draw(OPTION_LIGHTMAPS, 1), (std::vector<int>{}));
    NodeAt(3).drawState = NODE_LIGHT_LIT;
    EXPECT_EQ(Draw(OPTION_LIGHTMAPS, 0), (std::vector<int>{3, 3}));
    NodeAt(3).drawState = 0;
    // Without Disp, not even the tint.
    NodeAt(3).flags = TAG_F3D;
    EXPECT_EQ(Draw(0, 0), (std::vector<int>{0, 1, 2}));
}

} // namespace
} // namespace Brask
