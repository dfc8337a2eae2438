/*
 * Runs a drone camera from entry through flight, wall contacts, range limits and catching to the
 * hero's death. Hero() stands a character at the origin with camera 1 on row 0, EnterDroneView
 * then puts the drone camera on that row and takes hero control away, and UpdateDrone advances it
 * one frame of 1/60 s per call. Form 0 gets a camera with a noise state, while form 1 gets fog and
 * a distance level instead. Tests write the shared speed, position and time between updates to
 * reach a situation without flying there.
 */
#include "game/session/hero_control.h"
#include "game/session/hero_requests.h"
#include "game/view/camera_noise.h"
#include "tests/game/view/camera_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class DroneTest : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        // Adding minus the held count empties each item. The catch test counts from zero, and a
        // leftover remote control would turn a thrown drone into a steered one.
        for (int item : {ITEM_DRONE, ITEM_REMOTE_CONTROL, ITEM_MAGIC_EYE})
            AddInventoryItem(item, -GetInventoryCount(item));
        HeroControlEnabled = 1;
    }
    void TearDown() override {
        for (int item : {ITEM_DRONE, ITEM_REMOTE_CONTROL, ITEM_MAGIC_EYE})
            AddInventoryItem(item, -GetInventoryCount(item));
        CameraTest::TearDown();
    }
    // The hero form at the origin, looking along -z, with camera 1 as the on-air camera.
    Perso& Hero(int form) {
        // The form number is also the character's slot, so both must be set from the same value.
        CurrentHeroForm = form;
        Perso& hero = MakeViewer(form, {0.0f, 0.0f, 0.0f});
        SetupKeepSightCamera(form, CAMERA_KEEPSIGHT, 0);
        SetViewRowCamera(0, CAMERA_KEEPSIGHT);
        SetViewRowState(0, 1);
        return hero;
    }
    // A wall across the hero's view from z0 to z0 - 20.
    void WallAhead(float z0) {
        // Up is negative y here, so -600 to 200 spans the hero from below the feet to well above
        // the eye at -155.
        AddMesh(BoxMesh("AA_WALL", {-500, -600, z0 - 20.0f}, {500, 200, z0}));
        BuildIndex();
    }
    static CameraRecord& Drone() { return TabCamera[CAMERA_DRONE]; }
    // The position is given in world space, whatever the drone's frame hangs from.
    static void PlaceDrone(const CVector3& p) { Drone().Frame().SetPosition(*Zarngen::RootTransform, p); }
};

TEST_F(DroneTest, EnteringIsRefusedByAWallACutOrTheReplay) {
    Hero(0);
    // The eye is at z = -5, so this wall is 105 away and blocks entry, while the later one at -160
    // is 155 away and leaves room.
    WallAhead(-110.0f);
    EXPECT_EQ(EnterDroneView(), 0);
    EXPECT_EQ(DroneView, 0);
    EXPECT_EQ(HeroControlEnabled, 1);
    // The first wall has to go before the second is built, or it would still block the way.
    ReleaseLevel();
    WallAhead(-160.0f); // beyond 130 from the eye
    CutRunning = 1;
    EXPECT_EQ(EnterDroneView(), 0);
    CutRunning = 0;
    ReplayRunning = 1;
    EXPECT_EQ(EnterDroneView(), 0);
    ReplayRunning = 0;
    ASSERT_EQ(EnterDroneView(), 1);
    EXPECT_EQ(EnterDroneView(), 0); // already on
    EXPECT_EQ(DroneView, 1);
    EXPECT_EQ(HeroControlEnabled, 0);
    EXPECT_EQ(TabMonitor[0].camera, CAMERA_DRONE);
}

TEST_F(DroneTest, TheThrownDroneAcceleratesToThreeHundredAndFliesStraight) {
    Hero(0);
    ASSERT_EQ(EnterDroneView(), 1);
    EXPECT_EQ(DroneSteered, 0);
    EXPECT_EQ(Drone().life, 1);
    EXPECT_FLOAT_EQ(Drone().interferenceTime, 45.0f);
    EXPECT_FLOAT_EQ(Drone().fieldOfView, 80.0f);
    ASSERT_TRUE(Drone().noise);
    EXPECT_EQ(Drone().noise->droneMode, 1);
    for (int i = 0; i < 10; ++i)
        UpdateDrone();
    // Acceleration is 500 per second squared, so ten frames give about 83.3.
    EXPECT_NEAR(DroneSpeed, 500.0f * 10.0f / 60.0f, 1e-2f);
    for (int i = 0; i < 60; ++i) {
        // Set again every frame because UpdateDrone uses up the look input and leaves it at 0.
        LookDeltaYaw = 0.5f; // no turning without the remote control
        UpdateDrone();
    }
    EXPECT_GE(DroneSpeed, 300.0f);
    // Each frame adds about 8.3 and acceleration stops once 300 is reached, so the speed can pass
    // 300 by less than one step.
    EXPECT_LT(DroneSpeed, 300.0f + 500.0f / 60.0f);
    EXPECT_FLOAT_EQ(DroneYawRate, 0.0f);
    EXPECT_FLOAT_EQ(LookDeltaYaw, 0.0f);
    const CVector3 p = World(Drone().Frame());
    EXPECT_NEAR(p.x, 0.0f, 1e-2f);
    EXPECT_NEAR(p.y, -155.0f, 1e-2f);
}

TEST_F(DroneTest, WithTheRemoteControlTheDroneHangsFromTheHandAndIsSteered) {
    Perso& hero = Hero(0);
    AddInventoryItem(ITEM_REMOTE_CONTROL, 1);
    EXPECT_EQ(EnterDroneView(), 0); // no "Right Hand" node
    // The record keeps a plain pointer into this character's part list, which is why the fixture's
    // TearDown sets it back to null.
    HeroRecords[0].RightHand = &AddNode(hero, "Right Hand", {20.0f, -90.0f, 0.0f});
    ASSERT_EQ(EnterDroneView(), 1);
    EXPECT_EQ(DroneSteered, 1);
    EXPECT_EQ(Drone().life, 5);
    EXPECT_FLOAT_EQ(DroneSpeed, -300.0f);
    EXPECT_LT(Dist(World(DroneModelNode), World(*HeroRecords[0].RightHand)), 1e-3f);
}

TEST_F(DroneTest, ASteeredDroneLosesOneLifePerContact) {
    Hero(1);
    WallAhead(-250.0f);
    ASSERT_EQ(EnterDroneView(), 1);
    const int life = Drone().life;
    // Ninety frames at speed 300 would cover 450 units, well past the wall at 250. The drone
    // therefore stays pressed against it for many frames, and the latch makes them count as one
    // contact.
    for (int i = 0; i < 90; ++i) {
        DroneSpeed = -300.0f; // keep pushing into the wall
        UpdateDrone();
    }
    EXPECT_EQ(Drone().life, life - 1);
    EXPECT_EQ(Drone().contactLatch, 1);
    // Away from the wall the latch opens; the next contact costs one more.
    PlaceDrone({0.0f, -155.0f, -120.0f});
    DroneSpeed = 0.0f;
    UpdateDrone();
    EXPECT_EQ(Drone().contactLatch, 0);
    for (int i = 0; i < 90; ++i) {
        DroneSpeed = -300.0f;
        UpdateDrone();
    }
    EXPECT_EQ(Drone().life, life - 2);
}

TEST_F(DroneTest, FarFromTheHeroTheFlightTimeDropsToOneSecond) {
    Hero(0);
    ASSERT_EQ(EnterDroneView(), 1);
    PlaceDrone({0.0f, -100.0f, -3100.0f});
    DroneSpeed = 0.0f;
    UpdateDrone();
    EXPECT_FLOAT_EQ(Drone().interferenceTime, 1.0f);
    EXPECT_TRUE(Drone().noise->flags & NOISE_PICTURE_LOST);
    EXPECT_FLOAT_EQ(Drone().glitchLevel, 1.0f);
    // The limit only lowers the time: 45 becomes 1, but 0.5 is not raised back to 1 while the
    // drone is still too far away.
    Drone().interferenceTime = 0.5f;
    UpdateDrone();
    EXPECT_FLOAT_EQ(Drone().interferenceTime, 0.5f);
    PlaceDrone({0.0f, -100.0f, -1000.0f});
    UpdateDrone();
    EXPECT_FALSE(Drone().noise->flags & NOISE_PICTURE_LOST);
    // The noise state gets the distance divided by 100, so 1000 units from the torso give 10.
    EXPECT_NEAR(Drone().noise->distance, 10.0f, 0.1f);
}

TEST_F(DroneTest, CaughtNearTheTorsoTheItemComesBack) {
    for (int form : {0, 1}) {
        Hero(form);
        ASSERT_EQ(EnterDroneView(), 1) << form;
        // This is at torso height and 40 in front of it, close enough for the next update to count
        // as a catch.
        PlaceDrone({0.0f, -100.0f, -40.0f});
        UpdateDrone();
        EXPECT_EQ(DroneView, 0) << form;
        EXPECT_EQ(HeroControlEnabled, 1) << form;
        EXPECT_EQ(Drone().active, 0) << form;
        EXPECT_EQ(GetInventoryCount(form == 0 ? ITEM_DRONE : ITEM_MAGIC_EYE), 1) << form;
        EXPECT_EQ(GetInventoryCount(form == 0 ? ITEM_MAGIC_EYE : ITEM_DRONE), 0) << form;
        // The item is taken out again so that the second form's check for a count of 0 does not
        // find it.
        AddInventoryItem(form == 0 ? ITEM_DRONE : ITEM_MAGIC_EYE, -1);
        ResetCharacterTable();
        ResetCameraCuts();
    }
}

TEST_F(DroneTest, TheMagicEyeWritesItsDistanceIntoTheRecord) {
    Hero(1);
    ASSERT_EQ(EnterDroneView(), 1);
    EXPECT_FALSE(Drone().noise);
    EXPECT_EQ(Drone().fogOn, 1);
    EXPECT_EQ(Drone().fogColour, 0xFFC87F7Fu);
    EXPECT_FLOAT_EQ(Drone().fieldOfView, 100.0f);
    struct Case {
        float z;
        int level;
    };
    // The torso stands at (0, -100, 0).
    const Case cases[] = {{-1000.0f, 127}, {-2500.0f, 255}, {-200.0f, 25}};
    for (const Case& k : cases) {
        PlaceDrone({0.0f, -100.0f, k.z});
        DroneSpeed = 0.0f;
        UpdateDrone();
        EXPECT_EQ(Drone().distanceLevel, k.level) << k.z;
    }
}

TEST_F(DroneTest, TheDroneEndsWhenTheHeroDies) {
    Perso& hero = Hero(0);
    ASSERT_EQ(EnterDroneView(), 1);
    // A Life of 1 already counts as dead, so the next update ends the view and camera 1 returns to
    // row 0.
    hero.Life = 1;
    UpdateDrone();
    EXPECT_EQ(DroneView, 0);
    EXPECT_EQ(CutRunning, 0);
    EXPECT_EQ(TabMonitor[0].camera, CAMERA_KEEPSIGHT);
}

} // namespace
} // namespace brask_test
