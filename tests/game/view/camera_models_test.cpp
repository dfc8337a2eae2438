// The floating TV camera models: which cameras show, the rotor and the drone's full-bright model.
#include <gtest/gtest.h>

#include <cmath>

#include "game/data/item_defs.h"
#include "game/view/camera_cuts.h"
#include "game/view/mesh_drawing.h"
#include "tests/game/view/entity_fixture.h"

namespace Brask {
namespace {

using Zarngen::CVector3;

class CameraModelsTest : public test::EntityPassTest {
  protected:
    void SetUp() override {
        EntityPassTest::SetUp();
        // Option bit 0x100 turns the models on. With it cleared, a camera that otherwise qualifies
        // is not drawn, as the "option off" row shows.
        OptionFlags = 0x100;
        ReplayRunning = 0;
        ReplaySavedCamera = -1;
        Zarngen::CRenderMesh& mesh = meshes.emplace_back(Zarngen::test::QuadGridMesh(2, 2, 0.0f, {nullptr}));
        // The mesh has a single bone that owns all its vertices, so the count must match the
        // vertex count.
        mesh.boneVertexCounts = {static_cast<std::uint16_t>(mesh.vertexCount)};
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        // The two plain items need only one mesh part. The rotor item is built separately because
        // it also has a bone list and a propeller hung under an axis.
        for (int item : {RIGID, DRONE}) {
            TabItemDef[item].meshes.Clear();
            TabItemDef[item].meshes.parts.emplace_back(&mesh, TabItemDef[item].meshes, "cam", identity,
                                                       CVector3{}, 1.0f, 0u);
        }
        ItemDef& rotor = TabItemDef[ROTOR];
        rotor.skeleton = 1;
        rotor.meshes.Clear();
        rotor.bones.Clear();
        rotor.meshes.parts.emplace_back(&mesh, rotor.meshes, "body", identity, CVector3{}, 1.0f, 0u);
        rotor.bones.parts.emplace_back(nullptr, rotor.bones, "bone", identity, CVector3{}, 1.0f, 0u);
        // The address is kept while one more part is added to the same list, so this depends on
        // the list not moving its elements as it grows. The same holds for the propeller pointer
        // below.
        rotor.rotorAxis =
            &rotor.meshes.parts.emplace_back(nullptr, rotor.meshes, "axis", identity, CVector3{}, 1.0f, 0u);
        // The blades are a child of the axis, so their spin can be read back relative to it,
        // whatever the camera's own placement.
        rotor.propeller = &rotor.meshes.parts.emplace_back(nullptr, *rotor.rotorAxis, "blades", identity,
                                                           CVector3{}, 1.0f, 0u);
    }
    void TearDown() override {
        // The item table outlives the test, so what SetUp put there has to be taken out again. The
        // two pointers go first, since they point into the parts that Clear destroys.
        for (int item : {RIGID, DRONE, ROTOR}) {
            TabItemDef[item].rotorAxis = TabItemDef[item].propeller = nullptr;
            TabItemDef[item].meshes.Clear();
            TabItemDef[item].bones.Clear();
            TabItemDef[item].skeleton = 0;
        }
        ReplayRunning = 0;
        ReplaySavedCamera = -1;
        EntityPassTest::TearDown();
    }

    // An active camera of room AA 100 units ahead of the viewing camera.
    CameraRecord& Camera(int n, int type, int model = RIGID) {
        CameraRecord& c = TabCamera[n];
        c.active = 1;
        c.type = type;
        c.modelItem = model;
        // Three bytes are copied: the two letters and the terminating zero.
        std::memcpy(c.room, "AA", 3);
        c.camera.GetTransform().SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 100.0f});
        return c;
    }

    static constexpr int RIGID = 10, ROTOR = 46, DRONE = 117;
};

TEST_F(CameraModelsTest, OnlyOtherCamerasOfDrawableTypesShow) {
    // A saved value of -1 stands for no saved camera; drawn is the number of models expected from
    // one pass.
    struct Case {
        const char* name;
        int index;
        int type;
        std::uint32_t options;
        int replay;
        int saved;
        int drawn;
    };
    // Camera 5, static, with the option on and no replay is the base case, and the other rows
    // depart from it. A trajectory camera needs a running replay to show, while the camera saved
    // by the replay is hidden even though its type is drawable.
    const Case cases[] = {
        {"static", 5, CT_STATIC, 0x100, 0, -1, 1},
        {"turret", 5, CT_TURRET, 0x100, 0, -1, 1},
        {"keep-sight", 5, CT_KEEPSIGHT, 0x100, 0, -1, 1},
        {"glide", 5, CT_GLIDE, 0x100, 0, -1, 0},
        {"follow", 5, CT_FOLLOW, 0x100, 0, -1, 0},
        {"close-up", 5, CT_CLOSEUP, 0x100, 0, -1, 0},
        {"node", 5, CT_NODE, 0x100, 0, -1, 0},
        {"camera 2", 2, CT_STATIC, 0x100, 0, -1, 0},
        {"option off", 5, CT_STATIC, 0, 0, -1, 0},
        {"trajectory, no replay", 5, CT_TRAJECTORY, 0x100, 0, -1, 0},
        {"trajectory in a replay", 5, CT_TRAJECTORY, 0x100, 1, -1, 1},
        {"the replay's saved camera", 5, CT_STATIC, 0x100, 1, 5, 0},
    };
    for (const Case& c : cases) {
        // The table is cleared for each row because the rows do not all use the same index: camera
        // 5 would still be there when camera 2 is tried. The counter is cleared for the same
        // reason, as it adds up over passes.
        ResetCameraTable();
        EntityCounts = {};
        Camera(c.index, c.type);
        OptionFlags = c.options;
        ReplayRunning = c.replay;
        ReplaySavedCamera = c.saved;
        DrawCameraModels("AA");
        EXPECT_EQ(EntityCounts.cameraModels, c.drawn) << c.name;
    }
    // Another room's camera is left out; a camera behind the viewer is not drawn.
    ResetCameraTable();
    // The counter is not cleared again below, so the single check at the end covers both passes.
    EntityCounts = {};
    OptionFlags = 0x100;
    ReplayRunning = 0;
    ReplaySavedCamera = -1;
    Camera(5, CT_STATIC);
    DrawCameraModels("BB");
    Camera(6, CT_STATIC).camera.GetTransform().SetPosition(*Zarngen::RootTransform, CVector3{0, 0, -500.0f});
    // Camera 5 stands in front of the viewer and would be drawn in room AA. Switching it off
    // leaves camera 6, behind the viewer, as the only candidate.
    TabCamera[5].active = 0;
    DrawCameraModels("AA");
    EXPECT_EQ(EntityCounts.cameraModels, 0);
}

TEST_F(CameraModelsTest, RotorTurnsOncePerDrawnView) {
    Camera(5, CT_STATIC, ROTOR);
    // The blades turn by 100 rad/s times this frame time, which is 1 rad for each pass. Two passes
    // in the same frame therefore give 2 rad: the turn goes with the drawing, not with the frame.
    FrameTime = 0.01;
    DrawCameraModels("AA");
    DrawCameraModels("AA");
    // The frame time is shared state, so it is put back to zero for whatever runs next.
    FrameTime = 0.0;
    EXPECT_EQ(EntityCounts.cameraModels, 2);
    Zarngen::CQuaternion q;
    TabItemDef[ROTOR].propeller->GetRotation(q, *TabItemDef[ROTOR].rotorAxis);
    // The angle of a unit quaternion is twice the arc cosine of w; here w is cos(1), about 0.54,
    // which gives 2. The absolute value is needed because q and -q are the same rotation, and it
    // works only while the expected angle is below pi.
    EXPECT_NEAR(2.0f * std::acos(std::fabs(q.w)), 2.0f, 1e-3f); // 100 rad/s x 0.01 s, twice
}

TEST_F(CameraModelsTest, DroneModelIsWhiteAndUnlit) {
    Camera(5, CT_STATIC, DRONE);
    DrawCameraModels("AA");
    EXPECT_EQ(EntityCounts.cameraModels, 1);
    // All bits set means white at full alpha, so the tint leaves the model's own colours as they
    // are. The empty light list below shows that no light was gathered for it either.
    EXPECT_EQ(TintColours[0], 0xFFFFFFFFu);
    EXPECT_EQ(TintColours[3], 0xFFFFFFFFu);
    EXPECT_TRUE(Zarngen::MeshRenderer.lights.empty());
}

} // namespace
} // namespace Brask
