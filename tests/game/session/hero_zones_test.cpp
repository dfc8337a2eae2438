/*
 * Checks how the hero's position turns into zone names in the hero records, and how those records
 * drive script zone tests and the zone camera. Zones are boxes added to ColZones or CamZones; a
 * set must be finished after its last zone and before the first update. A frame then finds the
 * zones, checks contacts and places the camera, in that order. Further tests cover rooms, the
 * audience rating and the heads of characters that look at what they perceive. Nearly all of this
 * state is global, so the fixtures set it up and clear it around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/data/game_tables.h"
#include "game/data/level_scene_build.h"
#include "game/data/level_zones.h"
#include "game/session/head_look.h"
#include "game/session/hero_record.h"
#include "game/session/hero_zones.h"
#include "game/session/perception.h"
#include "game/view/camera_behaviour.h"
#include "game/view/cameras.h"
#include "game/view/hud.h"
#include "game/view/scene_drawing.h"
#include "tests/game/session/perception_fixture.h"
// Last: its LevelName hides the scene's type of that name.
#include "game/data/level_files.h"

namespace {

using namespace Brask;
using brask_test::CVector3;

// Starts each test with no zones, default hero records, the camera switch on and a hero in slot 0
// at the origin.
class HeroZoneTest : public brask_test::PerceptionTest {
  protected:
    void SetUp() override {
        PerceptionTest::SetUp();
        ClearColZone();
        ClearCamZone();
        ResetHeroRecordDefaults(0);
        ResetHeroRecordDefaults(1);
        CurrentHeroForm = 0;
        ZoneCameraSwitch = 1;
        ZoneIndex.clear();
        RoomIndex.clear();
        MakeSeer(0, {0, 0, 0}, 0, CLASS_HERO);
    }
    // Undoes the zone state before the base class tears down its own, so zones and index names do
    // not reach the next test.
    void TearDown() override {
        ClearColZone();
        ClearCamZone();
        ZoneIndex.clear();
        RoomIndex.clear();
        PerceptionTest::TearDown();
    }
    // A box zone around x, 200 wide, from y -50 to 50; call Finish after.
    static void AddZone(ZoneSet& set, const std::string& name, float x, std::int32_t tag = 0) {
        const Zarngen::DbMesh mesh = brask_test::BoxMesh(name, {-100, -50, -100}, {100, 50, 100});
        // The part appended below keeps a pointer to this record, so the record has to stay in the
        // set as long as the part does.
        CollisionMesh& record = set.meshes.Insert(name).first->second;
        Zarngen::CRenderMesh::BuildFromDb(mesh, record.mesh, 1);
        record.bounds = mesh.bounds;
        Zarngen::BuildBoxTree(mesh, record.tree, LEVEL_TREE_LEAF);
        CollisionPart& part =
            set.root.Append(CollisionPart(&record, set.root, name, Zarngen::CQuaternion{}, {x, 0, 0}, 1.0f));
        // For camera zones the tag is the camera number that ends up in CamNum; -1 means no
        // camera.
        part.tag = tag;
    }
    // The tree is built from the instance boxes, so the boxes come first. A zone added after this
    // call would not be in the tree.
    static void Finish(ZoneSet& set) {
        BuildInstanceBoxes(set.root, set.boxes, set.pairs);
        Zarngen::BuildBoxTreeFromBoxes(set.boxes, set.tree, LEVEL_TREE_LEAF);
    }
    // Camera placement reads what the zone update has just recorded, so it comes last, and it is
    // left out while the switch is off.
    static void Frame() {
        UpdateHeroZones();
        CheckSpecialMeshContacts();
        if (ZoneCameraSwitch == 1) PlaceZoneCamera();
    }
    static CVector3 Camera2() {
        CVector3 p;
        return Zarngen::GetWorldPosition(p, TabCamera[ZONE_CAMERA].Frame());
    }
};

// The boxes are centred at x 0 to 11 and reach 100 to each side, so the hero at 0 is inside all
// twelve. The list stops at nine names, and both form records get the same result.
TEST_F(HeroZoneTest, TwelveOverlappingZonesRecordNineInBothRecords) {
    for (int i = 0; i < 12; ++i)
        AddZone(ColZones, "zone_" + std::to_string(i), static_cast<float>(i));
    Finish(ColZones);
    UpdateHeroZones();
    for (const HeroRecord& r : HeroRecords) {
        EXPECT_EQ(r.InZone, 1);
        EXPECT_EQ(r.ZoneCount, 9);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_EQ(std::string(r.Zone[0]).rfind("ZONE_", 0), 0u) << "upper-cased";
    }
    // The farthest box ends at x 111, so 1000 is outside them all and the records must empty
    // again.
    SetPersoPosition(0, {1000, 0, 0});
    UpdateHeroZones();
    EXPECT_EQ(HeroRecords[1].InZone, 0);
    EXPECT_EQ(HeroRecords[1].ZoneCount, 0);
}

TEST_F(HeroZoneTest, ScriptZoneTestMatchesSubstringsCaseSensitively) {
    AddZone(ColZones, "AA_ZON_DOOR", 0);
    Finish(ColZones);
    // The index entry is searched for inside the zone's name, not the other way round: ZON_D is
    // found in AA_ZON_DOOR, but the longer AA_ZON_DOORS is not.
    ZoneIndex = {"ZON_D", "zon_d", "", "AA_ZON_DOORS"};
    UpdateHeroZones();
    struct Case {
        int slot;
        int zone;
        bool in;
    } cases[] = {{0, 0, true},  {1, 0, true},  {0, 1, false}, {0, 2, true},  {0, 3, false},
                 {5, 0, false}, {0, -1, true}, {0, 4, false}, {0, -2, false}};
    // Zone -1 asks whether the hero is in any zone at all. Index 4 is past the list and -2 is no
    // valid index, so both are false, as is slot 5, which is not a hero form.
    for (const Case& c : cases)
        EXPECT_EQ(IsHeroInZone(c.slot, c.zone), c.in) << c.slot << " " << c.zone;
    SetPersoPosition(0, {1000, 0, 0});
    UpdateHeroZones();
    EXPECT_FALSE(IsHeroInZone(0, -1));
    EXPECT_FALSE(IsHeroInZone(0, 2));
}

// The three boxes are 1000 apart and 200 wide, so the hero is in one at most, and x 500 lies in
// none. The cameras have different heights, so y alone tells which one was used.
TEST_F(HeroZoneTest, CameraZonePlacesCameraTwoOnEntryOnly) {
    ZoneCameraCount = 3;
    ZoneCameras[1].position = {11, 22, 33};
    ZoneCameras[1].fieldOfView = 50.0f;
    ZoneCameras[2].position = {44, 55, 66};
    ZoneCameras[2].fieldOfView = 60.0f;
    //                 letter 10 'A', letter 13 'Z'
    AddZone(CamZones, "AA_CAM_001A__Z", 0, 1);
    AddZone(CamZones, "AA_CAM_002", 1000, 2);
    AddZone(CamZones, "AA_CAM_003", 2000, -1);
    Finish(CamZones);
    Frame();
    EXPECT_EQ(HeroRecords[0].CamZoneEntered, 1);
    EXPECT_EQ(HeroRecords[1].CamNum, 1);
    // Letters are counted from 0 in the zone name: A at 10 makes the camera static, and Z at 13
    // turns auto zoom on.
    EXPECT_EQ(TabCamera[ZONE_CAMERA].type, CT_STATIC);
    EXPECT_EQ(TabCamera[ZONE_CAMERA].autoZoom, 1);
    EXPECT_FLOAT_EQ(Camera2().y, 22.0f);
    EXPECT_FLOAT_EQ(TabCamera[ZONE_CAMERA].targetFieldOfView, 50.0f);
    EXPECT_EQ(HeroRecords[0].ZoneCount, 1) << "the camera zone's name is added";

    // Still inside, out and back in: not placed again.
    TabCamera[ZONE_CAMERA].Frame().SetPosition(*Zarngen::RootTransform, CVector3{0, 0, 0});
    // The camera was moved to y 0 by hand as a marker. If a frame placed it again, y would go back
    // to 22.
    Frame();
    // Leaving for empty space does not forget the last camera zone, which is why coming back does
    // not count as a new entry.
    SetPersoPosition(0, {500, 0, 0});
    Frame();
    SetPersoPosition(0, {0, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(Camera2().y, 0.0f);
    // The flag is set only in the frame that enters a new camera zone, so here it is 0 again.
    EXPECT_EQ(HeroRecords[0].CamZoneEntered, 0);

    // Another zone: placed, a turret without auto zoom (short name).
    SetPersoPosition(0, {1000, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(Camera2().y, 55.0f);
    EXPECT_EQ(TabCamera[ZONE_CAMERA].type, CT_TURRET);
    EXPECT_EQ(TabCamera[ZONE_CAMERA].autoZoom, 0);

    // Camera -1: the zone is remembered, the camera stays.
    SetPersoPosition(0, {2000, 0, 0});
    Frame();
    EXPECT_STREQ(HeroRecords[0].CamZone, "AA_CAM_003");
    EXPECT_EQ(HeroRecords[0].CamNum, -1);
    // The height is still 55 from the second zone's camera, which shows that nothing was placed.
    EXPECT_FLOAT_EQ(Camera2().y, 55.0f);
}

TEST_F(HeroZoneTest, SwitchOffKeepsNamesButNeverMovesTheCamera) {
    ZoneCameraCount = 2;
    ZoneCameras[1].position = {11, 22, 33};
    AddZone(CamZones, "AA_CAM_001", 0, 1);
    // Only two cameras are loaded, so number 150 has no entry. It is still recorded in CamNum, but
    // the camera must not be placed from it.
    AddZone(CamZones, "AA_CAM_009", 1000, 150); // beyond the file's cameras
    Finish(CamZones);
    ZoneCameraSwitch = 0;
    TabCamera[ZONE_CAMERA].Frame().SetPosition(*Zarngen::RootTransform, CVector3{0, 0, 0});
    Frame();
    EXPECT_STREQ(HeroRecords[1].CamZone, "AA_CAM_001");
    EXPECT_FLOAT_EQ(Camera2().y, 0.0f);
    // The switch goes on before the second zone is entered, so it is the camera number that keeps
    // the camera still this time.
    ZoneCameraSwitch = 1;
    SetPersoPosition(0, {1000, 0, 0});
    Frame();
    EXPECT_EQ(HeroRecords[0].CamNum, 150);
    EXPECT_FLOAT_EQ(Camera2().y, 0.0f);
}

TEST_F(HeroZoneTest, RoomTestIgnoresCase) {
    // The character's room is AA, so only the first entry matches, despite its lower case. Index 2
    // is past the list and slot 64 is refused too.
    RoomIndex = {"aa", "AB"};
    std::strcpy(TabPerso[3].Room, "AA");
    EXPECT_TRUE(IsCharacterInRoom(3, 0));
    EXPECT_FALSE(IsCharacterInRoom(3, 1));
    EXPECT_FALSE(IsCharacterInRoom(3, 2));
    EXPECT_FALSE(IsCharacterInRoom(64, 0));
}

TEST_F(HeroZoneTest, AudienceRatingClampsAndTheMeterFollows) {
    // The rating stays within 0 and 100: 50 - 500 stops at 0, 0 + 500 stops at 100, and 100 - 7
    // gives 93. The meter gets the clamped value, not the requested one.
    GameTable[GAME_TABLE_AUDIENCE] = 50;
    AddAudienceRating(-500);
    EXPECT_EQ(GameTable[GAME_TABLE_AUDIENCE], 0);
    EXPECT_EQ(AudienceMeterValue, 0);
    AddAudienceRating(500);
    EXPECT_EQ(GameTable[GAME_TABLE_AUDIENCE], 100);
    EXPECT_EQ(AudienceMeterValue, 100);
    AddAudienceRating(-7);
    EXPECT_EQ(AudienceMeterValue, 93);
}

class HeadLookTest : public brask_test::PerceptionTest {
  protected:
    void SetUp() override {
        PerceptionTest::SetUp();
        // Heads move only for characters whose room matches this tag, so it has the same value as
        // the room that Looker sets.
        std::strcpy(GlobalTagString, "AA");
        HeroControlEnabled = 1;
        CurrentHeroForm = 0;
        CameramanSlot = -1;
    }
    void TearDown() override {
        GlobalTagString[0] = '\0';
        PerceptionTest::TearDown();
    }
    // Makes a character that passes all the checks for head movement; a test then breaks one
    // condition at a time.
    Perso& Looker(int slot, const char* gen = "Guard") {
        Perso& p = MakeSeer(slot, {0, 0, 0}, 0, CLASS_GAZE);
        p.Head = p.Eye;
        std::strcpy(p.Room, "AA");
        std::strcpy(p.GenName, gen);
        return p;
    }
};

TEST_F(HeadLookTest, TurnIsClampedToAThirdOfAHalfTurn) {
    FrameTime = 0.5; // k = 4: the head takes the target at once
    Perso& a = Looker(2);
    // The target is a quarter turn to the side, 90 degrees, which is more than the limit of 60, so
    // the head must stop at the limit. Only the size is compared, not the side.
    MakeSeer(3, {400, 0, 0}, 0, CLASS_HERO); // a quarter turn to the side
    a.PerceptionCount = 1;
    ComputeRelativeDirection(2, 3);
    RecordPerception(2, 3, PERCEIVED_SEEN);
    UpdateCharacterHeadLook();
    EXPECT_NEAR(std::fabs(a.HeadYaw), HEAD_LOOK_LIMIT, 1e-6f);
    EXPECT_EQ(a.HeadPitch, 0.0f);

    // The factor is 8 times the frame time. At 1/64 second the head covers 1/8 of the way back to
    // 0, which leaves 0.875 of its yaw.
    FrameTime = 1.0 / 64.0; // k = 1/8 toward 0 without a target
    a.PerceptionCount = 0;
    const float before = a.HeadYaw;
    UpdateCharacterHeadLook();
    EXPECT_NEAR(a.HeadYaw, before * 0.875f, 1e-5f);
}

// Each character is skipped for its own reason: its generic name, compared without case, being the
// hero under player control, being in another room, or being the cameraman.
TEST_F(HeadLookTest, SkippedCharactersKeepTheirHeads) {
    FrameTime = 0.5;
    Perso& jack = Looker(2, "JaCk");
    Perso& hero = Looker(0);
    Perso& unseen = Looker(4);
    std::strcpy(unseen.Room, "AB");
    Perso& cameraman = Looker(5);
    CameramanSlot = 5;
    for (Perso* p : {&jack, &hero, &unseen, &cameraman})
        p->HeadYaw = 0.3f;
    UpdateCharacterHeadLook();
    for (Perso* p : {&jack, &hero, &unseen, &cameraman})
        EXPECT_EQ(p->HeadYaw, 0.3f);
    // Without player control the hero's head is handled like the others. It has no target, and
    // with a factor of 4 it reaches 0 in one update.
    HeroControlEnabled = 0;
    UpdateCharacterHeadLook();
    EXPECT_EQ(hero.HeadYaw, 0.0f);
}

// A turn has 4096 units and the result is the signed short way round: from 4000 to 100 is -3900 +
// 4096 = 196. An exact half turn could go either way and is given as -2048.
TEST(HeadLookAngles, ShortestDifferenceWraps) {
    EXPECT_EQ(ShortestAngleDifference(0, 1024), 1024);
    EXPECT_EQ(ShortestAngleDifference(4000, 100), 196);
    EXPECT_EQ(ShortestAngleDifference(100, 4000), -196);
    EXPECT_EQ(ShortestAngleDifference(0, 2048), -2048);
}

} // namespace
