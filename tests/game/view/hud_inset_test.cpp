// The item inset through the inset camera and the aim's hit spark, on the recorded device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/matrix3.h"
#include "engine/render/camera.h"
#include "game/combat/real_time_lights.h"
#include "game/data/item_defs.h"
#include "tests/engine/render/instance_mesh.h"
#include "tests/game/view/hud_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;
using K = platform::DeviceCallKind;

// Draws the picked-up item's inset and the aim's hit spark, then checks the recorded device calls,
// the inset camera and the light table. PickUp links the global tables: PickedUpItem names a slot
// in TabItems, and that slot names the definition in TabItemDef that holds the mesh. DrawItemInset
// follows that chain and frames the mesh within the inset rectangle set in SetUp. The spark test
// needs no item; it calls DrawAimHitSpark once running and once paused, and the second call starts
// from the point the first one moved.
class HudInsetTest : public HudTest {
  protected:
    static constexpr int ITEM = 7;
    void SetUp() override {
        HudTest::SetUp();
        mesh = Zarngen::test::QuadGridMesh(4, 2, 0.0f, {});
        // The edges are inclusive: 600 to 759 is 160 columns and 20 to 139 is 120 rows, matching
        // the width and height below.
        InsetLeft = 600;
        InsetTop = 20;
        InsetRight = 759;
        InsetBottom = 139;
        InsetWidth = 160;
        InsetHeight = 120;
        ResetDroppedItems();
    }
    void TearDown() override {
        // The parts hold a pointer to this fixture's mesh, while the definition table outlives the
        // fixture, so they must go before the mesh does.
        TabItemDef[ITEM].meshes.Clear();
        TabItemDef[ITEM].used = 0;
        ResetDroppedItems();
        PickedUpItem = -1;
        HudTest::TearDown();
    }
    void PickUp(bool withModel) {
        ItemDef& def = TabItemDef[ITEM];
        def.used = withModel ? 1 : 0;
        def.skeleton = 0;
        // The check for an empty list keeps a repeated call from adding a second part.
        if (withModel && def.meshes.parts.empty()) {
            Zarngen::CMatrix3 identity;
            identity.SetIdentity();
            def.meshes.parts.emplace_back(&mesh, def.meshes, "item", identity, CVector3{0.0f, 0.0f, 0.0f},
                                          1.0f, 0u);
        }
        TabItems[3].state = ITEM_PICKED_UP;
        TabItems[3].item = ITEM;
        TabItems[3].spin = 0.5f;
        // This is the slot in TabItems, 3, not the item number 7.
        PickedUpItem = 3;
    }
    Zarngen::CRenderMesh mesh;
};

TEST_F(HudInsetTest, AnItemWithoutAModelShowsNoInset) {
    EXPECT_FALSE(ItemInsetPending());
    PickUp(false);
    // Pending depends on the pickup alone; the missing model only makes the draw return without
    // touching the device or the camera.
    EXPECT_TRUE(ItemInsetPending());
    const float fov = InsetCamera.fieldOfView;
    DrawItemInset();
    EXPECT_TRUE(Device().Calls().empty());
    EXPECT_EQ(InsetCamera.fieldOfView, fov);
}

TEST_F(HudInsetTest, TheInsetFramesTheItemsBoxAndClearsOnlyItsDepth) {
    PickUp(true);
    // The window belongs to the fixture, so the global pointer is set just for this draw and
    // cleared again.
    GameWindow = window.get();
    DrawItemInset();
    GameWindow = nullptr;
    // The box of a 4 x 2 grid: half extents 2 and 1, radius sqrt(5); seen from 200 up and 500 back.
    const float e = std::sqrt(5.0f) * 160.0f / 120.0f;
    const float d = std::sqrt(200.0f * 200.0f + 500.0f * 500.0f);
    EXPECT_NEAR(InsetCamera.fieldOfView, 2.0f * std::atan(e / d), 1e-5f);
    CVector3 p;
    InsetCamera.frame.GetPosition(p, *Zarngen::RootTransform);
    // Negative y is up, so 200 up reads as -200.
    EXPECT_NEAR(p.y, -200.0f, 1e-3f);
    EXPECT_NEAR(p.z, -500.0f, 1e-3f);

    // Without this flag the test would also pass if no clear were recorded.
    bool depthCleared = false;
    for (const platform::DeviceCall& c : Device().Calls())
        if (c.kind == K::Clear) {
            EXPECT_EQ(c.a, platform::clearf::ZBuffer) << "depth only";
            ASSERT_EQ(c.data.size(), sizeof(platform::ClearRect));
            platform::ClearRect r;
            std::memcpy(&r, c.data.data(), sizeof r);
            EXPECT_EQ(r.x1, 600);
            EXPECT_EQ(r.y1, 20);
            EXPECT_EQ(r.x2, 759);
            EXPECT_EQ(r.y2, 139);
            depthCleared = true;
        }
    EXPECT_TRUE(depthCleared);
}

TEST_F(HudInsetTest, TheHitSparkMovesThePointAndLightsOnlyWhileRunning) {
    ResetRealTimeLightTable();
    // Counts the table entries whose state is not zero.
    const auto lights = [] {
        int n = 0;
        for (const RealTimeLight& l : TabRealTimeLight)
            n += l.state != 0;
        return n;
    };
    CVector3 point{10.0f, 20.0f, 30.0f};
    DrawAimHitSpark(CVector3{0.0f, 0.0f, 4.0f}, point, 0.0f);
    EXPECT_FLOAT_EQ(point.z, 32.0f) << "moved by half the direction";
    CVector3 spark;
    HitSparkTransform().GetPosition(spark, *Zarngen::RootTransform);
    // The direction is 4 long in z: half of it takes the point from 30 to 32, and a hundred of it
    // puts the spark at 432.
    EXPECT_NEAR(spark.z, 32.0f + 400.0f, 1e-3f) << "then 100 directions on";
    const int running = lights();
    EXPECT_EQ(running, 1) << "one light for the spark";
    GamePaused = 1;
    DrawAimHitSpark(CVector3{0.0f, 0.0f, 4.0f}, point, 2.0f);
    EXPECT_EQ(lights(), running) << "no light while paused";
    // The pause stops the new light but not the movement: 32 becomes 34.
    EXPECT_FLOAT_EQ(point.z, 34.0f);
    ResetRealTimeLightTable();
}

} // namespace
} // namespace brask_test
