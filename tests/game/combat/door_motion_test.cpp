/*
 * Checks how doors move over time: how long each kind takes, when an open door closes by itself,
 * and what the scene nodes, collision boxes, portals and sounds show at each stage. A test starts
 * a door with a direct call, which sets its state, and Step then carries it through the states
 * frame by frame. Step counts come in pairs, one just short of the change and one more to reach
 * it, so a changed duration fails on one side or the other. Sounds are compared as the complete
 * list played so far.
 */
#include <cmath>
#include <cstring>

#include "tests/game/combat/door_fixture.h"

namespace {

using namespace Brask;
using brask_test::DoorTest;
using brask_test::Played;
using Zarngen::CQuaternion;
using Zarngen::CVector3;

const char* const OpenEnd0 = "3D:doors/OPENABLE_OUVFIN_01_PORTE_01";
const char* const CloseEnd0 = "3D:doors/OPENABLE_FERMFIN_01_PORTE_01";

class DoorMotionTest : public DoorTest {
  protected:
    // A hinged, a sliding and a two-stage door sharing nothing, all of sound model 0.
    void BuildThree() {
        // The frames take objects 0 to 2 and the doors 3 to 5, while the door records are numbered
        // 0 to 2. Use sceneObject to get from a record to its node.
        AddObject("AA_ENC_BB", nullptr);
        AddObject("CC_ENC_DD", nullptr);
        AddObject("EE_ENC_FF", nullptr);
        AddBox("AA_POR_BB", {0, -100, 0}, {100, 0, 10});
        AddBox("CC_PCL_DD", {0, -100, 0}, {100, 0, 10});
        AddBox("EE_PSR_FF", {0, -100, 0}, {100, 0, 10});
        Build();
        for (int d = 0; d < 3; ++d)
            DoorSampleType.Set(d, 0);
    }
};

TEST_F(DoorMotionTest, HingedAndSlidingDoorsOpenInOneAndThreeQuarterSeconds) {
    BuildThree();
    StartDoorOpening(0, 0);
    StartDoorOpening(0, 1);
    // The portal opens as soon as the door starts, before a single step has run.
    EXPECT_EQ(PortalOpen("AA_ENC_BB"), 1);
    Step(13); // 1.625 s
    EXPECT_EQ(Door(0).state, DOOR_OPENING);
    EXPECT_EQ(Door(1).state, DOOR_OPENING);
    EXPECT_TRUE(Played.samples.empty());
    Step(1);
    EXPECT_EQ(Door(0).state, DOOR_OPEN);
    EXPECT_EQ(Door(1).state, DOOR_OPEN);
    EXPECT_EQ(Played.samples, std::vector<std::string>{OpenEnd0}); // hinged only
    // Compared bit for bit: the finished door must hold the open rotation itself, not an
    // interpolated value close to it.
    EXPECT_EQ(std::memcmp(&Door(0).rotation, &Door(0).openRotation, sizeof(CQuaternion)), 0);
    const CVector3 at = NodePosition(Door(1).sceneObject);
    EXPECT_EQ(at.x, Door(1).openPosition.x);
    EXPECT_EQ(MovedGeometryPending, 1);
    // The collision box moved with the sliding door.
    std::size_t slot = 0;
    // Slots of the index need not follow object order, so the slot is looked up by object number.
    // The search has no end check and relies on the door having a mesh in the index.
    while (LevelInstancePairs[slot].position != Door(1).sceneObject)
        ++slot;
    const Zarngen::AxisBox& box = LevelInstanceBoxes[slot];
    // The box spanned X 0 to 100 when closed, and the door slid by -100.
    EXPECT_NEAR(box.min.x, -100.0f, 1e-3f);
    EXPECT_NEAR(box.max.x, 0.0f, 1e-3f);
}

TEST_F(DoorMotionTest, AnOpenDoorClosesTwoSecondsAfterItsOpenerLeaves) {
    BuildThree();
    PlaceHero({0, 0, 100});
    StartDoorOpening(0, 0);
    Step(14);
    ASSERT_EQ(Door(0).state, DOOR_OPEN);
    // Five seconds, well over the closing delay, yet the timer stays at 0 while the opener is
    // near.
    Step(40); // the opener stays within 300
    EXPECT_EQ(Door(0).state, DOOR_OPEN);
    EXPECT_EQ(Door(0).timer, 0.0f);
    PlaceHero({0, 0, 300});
    // If these 1.5 s were kept, the door would close after half a second more. The 16 steps at
    // distance 400 below show that coming back to 250 cleared them.
    Step(12); // 1.5 s away
    PlaceHero({0, 0, 250});
    Step(1); // back: the time restarts
    EXPECT_EQ(Door(0).timer, 0.0f);
    PlaceHero({0, 0, 400});
    // The wait has to exceed 2 s: 16 steps make exactly 2.0 and leave the door open, and the 17th
    // makes 2.125 and starts the closing.
    Step(16); // exactly 2 s: not yet
    EXPECT_EQ(Door(0).state, DOOR_OPEN);
    Step(1);
    EXPECT_EQ(Door(0).state, DOOR_CLOSING);
    Played.samples.clear();
    Step(14);
    EXPECT_EQ(Door(0).state, DOOR_CLOSED);
    EXPECT_EQ(Door(0).opener, -1);
    EXPECT_EQ(PortalOpen("AA_ENC_BB"), 0);
    EXPECT_EQ(Played.samples, std::vector<std::string>{CloseEnd0});
    EXPECT_EQ(std::memcmp(&Door(0).rotation, &Door(0).closedRotation, sizeof(CQuaternion)), 0);
}

TEST_F(DoorMotionTest, AScriptOpenedDoorWaitsForTheActiveHeroAndALeftOpenerIsForgotten) {
    BuildThree();
    Perso& other = MakeCharacter(5, {});
    (void)other;
    SetPersoPosition(5, {0, 0, 50});
    StartDoorOpening(5, 1);
    Step(14);
    ASSERT_EQ(Door(1).state, DOOR_OPEN);
    TabPerso[5].Life = 0; // the opener died
    // One update is enough to drop a dead opener, after which the hero's distance decides.
    Step(1);
    EXPECT_EQ(Door(1).opener, -1);
    PlaceHero({0, 0, 200}); // the hero near keeps it open
    // 3.75 s, longer than the delay, so it is the hero at 200 that holds the door.
    Step(30);
    EXPECT_EQ(Door(1).state, DOOR_OPEN);
    PlaceHero({0, 0, 1000});
    Step(17);
    EXPECT_EQ(Door(1).state, DOOR_CLOSING);
}

TEST_F(DoorMotionTest, TwoStageDoorsTakeBothStagesEachWay) {
    BuildThree();
    // Opener -1 stands for no character.
    StartDoorOpening(-1, 2);
    EXPECT_EQ(Door(2).state, DOOR_OPENING_FIRST);
    // The first stage takes 28 steps and the second 35. Closing runs them backwards, so its first
    // stage is the 35-step one and 28 steps finish it.
    Step(27);
    EXPECT_EQ(Door(2).state, DOOR_OPENING_FIRST);
    Step(1); // 3.5 s
    EXPECT_EQ(Door(2).state, DOOR_OPENING);
    // Exact equality, since the first stage must end on the middle position itself before the
    // second sets out from it.
    EXPECT_EQ(Door(2).position.z, Door(2).middlePosition.z);
    Step(34);
    EXPECT_EQ(Door(2).state, DOOR_OPENING);
    Step(1); // 4.375 s
    EXPECT_EQ(Door(2).state, DOOR_OPEN);
    EXPECT_TRUE(Played.samples.empty());
    StartDoorClosing(2);
    EXPECT_EQ(Door(2).state, DOOR_CLOSING_FIRST);
    Step(34);
    EXPECT_EQ(Door(2).state, DOOR_CLOSING_FIRST);
    Step(1);
    EXPECT_EQ(Door(2).state, DOOR_CLOSING);
    Step(27);
    EXPECT_EQ(Door(2).state, DOOR_CLOSING);
    Step(1);
    EXPECT_EQ(Door(2).state, DOOR_CLOSED);
    EXPECT_EQ(Played.samples, std::vector<std::string>{"3D:doors/OPENABLE_FERMFIN_01_PORTE_01"});
}

TEST_F(DoorMotionTest, ARattleShowsThreeAndAHalfPercentAndComesBackExactly) {
    BuildThree();
    const int object = Door(1).sceneObject;
    const CVector3 closed = NodePosition(object);
    StartDoorRattle(1);
    EXPECT_EQ(Door(1).state, DOOR_RATTLING);
    // The jolt is visible at once, without a step: 3.5% of the 100-unit slide moves the node by
    // -3.5 in X.
    EXPECT_NEAR(NodePosition(object).x, closed.x - 100.0f * 0.035f, 1e-4f);
    Step(1);
    EXPECT_EQ(Door(1).state, DOOR_RATTLING);
    Step(1);
    EXPECT_EQ(Door(1).state, DOOR_CLOSED);
    const CVector3 back = NodePosition(object);
    // Exact comparison on purpose. The closed pose has to be put back as it was, or repeated
    // rattles would let the door creep.
    EXPECT_EQ(back.x, closed.x);
    EXPECT_EQ(back.y, closed.y);
    EXPECT_EQ(back.z, closed.z);
    EXPECT_TRUE(Played.samples.empty());
}

TEST_F(DoorMotionTest, DoorsSharingAFrameKeepItsPortalOpenUntilBothAreClosed) {
    AddObject("AA_ENC_BB", nullptr);
    AddBox("AA_POR_BB", {0, -100, 0}, {100, 0, 10});
    // The rooms are in the opposite order, yet this door finds the same frame as the first.
    AddBox("BB_PBL_AA", {-100, -100, 0}, {0, 0, 10});
    Build();
    ASSERT_EQ(Door(1).frameObject, 0);
    StartDoorOpening(-1, 0);
    StartDoorOpening(-1, 1);
    Step(14);
    StartDoorClosing(0);
    // Door 1 has been open without an opener nearby for only 1.75 s here, under the 2 s delay, so
    // it is still open when door 0 shuts.
    Step(14);
    EXPECT_EQ(Door(0).state, DOOR_CLOSED);
    EXPECT_EQ(PortalOpen("AA_ENC_BB"), 1);
    StartDoorClosing(1);
    Step(14);
    EXPECT_EQ(PortalOpen("AA_ENC_BB"), 0);
}

TEST_F(DoorMotionTest, StayOpenAndStaticDoorsNeverMoveByThemselves) {
    AddBox("AA_POR_BB", {0, -100, 0}, {100, 0, 10});
    AddBox("AA_PMI_BB", {0, -100, 0}, {100, 0, 10});
    Build();
    StartDoorOpening(-1, 0);
    Step(14);
    Door(0).stayOpen = 1;
    // 12.5 s with the hero far away would close an ordinary door.
    Step(100);
    EXPECT_EQ(Door(0).state, DOOR_OPEN);
    // The state is forced by hand to show that the update passes over a static door even when its
    // state says it is moving.
    Door(1).state = DOOR_OPENING;
    Step(100);
    EXPECT_EQ(Door(1).state, DOOR_OPENING);
}

TEST_F(DoorMotionTest, ApplyingPosesRestoresNodesAndPortalsWithoutMotionOrSound) {
    BuildThree();
    // State and pose are written straight into the records, so nodes and portals lag behind until
    // ApplyDoorPoses copies them over. Door 2 is left closed, and its portal must stay shut.
    Door(1).state = DOOR_OPEN;
    Door(1).position = Door(1).openPosition;
    Door(0).state = DOOR_OPEN;
    Door(0).rotation = Door(0).openRotation;
    MovedGeometryPending = 0;
    ApplyDoorPoses();
    EXPECT_EQ(NodePosition(Door(1).sceneObject).x, Door(1).openPosition.x);
    CQuaternion q;
    // Read from the collision side, which has to follow the record as the render node does.
    LevelCollisionRoot.parts[static_cast<std::size_t>(Door(0).sceneObject)].GetRotation(
        q, *Zarngen::RootTransform);
    EXPECT_NEAR(q.y, Door(0).openRotation.y, 1e-5f);
    EXPECT_EQ(PortalOpen("AA_ENC_BB"), 1);
    EXPECT_EQ(PortalOpen("CC_ENC_DD"), 1);
    EXPECT_EQ(PortalOpen("EE_ENC_FF"), 0);
    EXPECT_EQ(MovedGeometryPending, 1);
    EXPECT_TRUE(Played.samples.empty());
    EXPECT_EQ(Door(0).state, DOOR_OPEN);
    EXPECT_EQ(Door(0).timer, 0.0f);
}

TEST_F(DoorMotionTest, TheUseDelayRunsOutAndClearsTheBusyFlag) {
    HeroUseBusy = 1;
    HeroUseDelay = HERO_USE_DELAY;
    // No door exists in this test, so the delay runs down in UpdateAllDoors even with an empty
    // table. It is still running after 0.375 s and is over at 0.5 s, ending on exactly 0.
    Step(3);
    EXPECT_EQ(HeroUseBusy, 1);
    Step(1);
    EXPECT_EQ(HeroUseBusy, 0);
    EXPECT_EQ(HeroUseDelay, 0.0f);
}

} // namespace
