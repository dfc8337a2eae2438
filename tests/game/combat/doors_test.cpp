/*
 * Checks how BuildDoorTable turns object names and mesh shapes into door records. The three-letter
 * code in a name picks the kind and the flags, the room codes lead to the frame and its portal,
 * and the bounds of the mesh decide which way and how far the door opens. Tests add objects first,
 * call Build once and then read the records, whose numbers follow the order of adding. Expected
 * poses are worked out from plain boxes, so they can be checked by hand.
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

void ExpectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped:
// q against -q gives -1 and still counts as equal. Both arguments must have unit length.
bool SameRotation(const CQuaternion& a, const CQuaternion& b) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::fabs(std::fabs(dot) - 1.0f) < 1e-4f;
}

TEST_F(DoorTest, CodesGiveKindsAndFlags) {
    struct Case {
        const char* name;
        int kind; // 0: no record
        std::uint32_t flag;
    };
    const Case cases[] = {
        {"AA_POR_BB", DOOR_HINGED, OBJ_DOOR},
        {"AA_pbl_BB", DOOR_HINGED, OBJ_DOOR},
        {"AA_PSE_BB", DOOR_HINGED, OBJ_DOOR},
        {"AA_PME_BB", DOOR_HINGED, OBJ_DOOR},
        {"AA_PCL_BB", DOOR_SLIDING, OBJ_DOOR},
        {"AA_PAC_BB", DOOR_SLIDING, OBJ_DOOR},
        {"AA_PCU_BB", DOOR_SLIDING, OBJ_DOOR},
        {"AA_PCD_BB", DOOR_SLIDING, OBJ_DOOR},
        {"AA_PSC_BB", DOOR_SLIDING_SPAN, OBJ_DOOR},
        {"AA_PSR_BB", DOOR_TWO_STAGE, OBJ_DOOR},
        {"AA_PST_BB", DOOR_TWO_STAGE, OBJ_DOOR},
        {"AA_PMI_BB", DOOR_STATIC, OBJ_BREAKABLE},
        {"AA_PSD_BB", DOOR_STATIC, OBJ_BREAKABLE},
        {"SM_POU_1", 0, OBJ_BREAKABLE},
        {"sm_pou_1", 0, 0},
        {"AA_PART", 0, 0},
        {"AA_PO", 0, 0},
    };
    for (const Case& c : cases)
        AddBox(c.name, {0, -100, 0}, {100, 0, 10});
    Build();
    int record = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Masked because the parts also carry other bits, such as the collision tag the fixture
        // gives them.
        EXPECT_EQ(LevelRenderRoot.parts[i].flags & (OBJ_DOOR | OBJ_BREAKABLE), c.flag) << c.name;
        EXPECT_EQ(static_cast<std::uint32_t>(LevelCollisionRoot.parts[i].tag) & (OBJ_DOOR | OBJ_BREAKABLE),
                  c.flag)
            << c.name;
        if (!c.kind) continue;
        // Counts records apart from objects, since rows of kind 0 take up an object number but no
        // door.
        const ObjAction& d = Door(record++);
        EXPECT_EQ(d.kind, c.kind) << c.name;
        EXPECT_EQ(d.sceneObject, static_cast<int>(i)) << c.name;
        EXPECT_EQ(d.state, DOOR_CLOSED);
        EXPECT_EQ(d.lock, VL_NONE);
        EXPECT_EQ(d.opener, -1);
    }
    EXPECT_EQ(TabObjAction.count, record);
    EXPECT_STREQ(Door(1).name, "AA_PBL_BB"); // stored upper case
    EXPECT_EQ(FindDoorByName("AA_PBL_BB"), 1);
    // The lookup is case-sensitive, so the spelling used in the scene does not find the stored
    // capitals.
    EXPECT_EQ(FindDoorByName("AA_pbl_BB"), -1);
    // The first 13 rows all have records, so object 12 is also door 12. Object 13 is the SM_POU
    // one.
    EXPECT_EQ(FindDoorBySceneObject(12), 12);
    EXPECT_EQ(FindDoorBySceneObject(13), -1);
}

TEST_F(DoorTest, FrameObjectsByBothNamingsAndTheNineCharacterCut) {
    const int direct = AddObject("AA_ENC_BBXX", nullptr);
    const int swapped = AddObject("DD_ENC_CC", nullptr);
    // Cut to nine characters this reads AA_POR_BB, and the frame's name becomes AA_ENC_BB, so the
    // two match in spite of their endings.
    AddBox("AA_POR_BB_LEFT", {0, -100, 0}, {100, 0, 10});
    AddBox("CC_PCL_DD", {0, -100, 0}, {100, 0, 10});
    AddBox("EE_POR_FF", {0, -100, 0}, {100, 0, 10});
    AddBox("GG_POR", {0, -100, 0}, {100, 0, 10});
    // Starts out open, so the 0 expected after Build shows that building the table shuts the
    // portal.
    PortalTable["AA_ENC_BBXX"] = {&LevelRenderRoot.parts[0], 1};
    Build();
    ASSERT_EQ(TabObjAction.count, 4);
    EXPECT_EQ(Door(0).frameObject, direct);
    EXPECT_EQ(std::memcmp(Door(0).roomA, "AA\0", 3), 0);
    EXPECT_EQ(std::memcmp(Door(0).roomB, "BB\0", 3), 0);
    EXPECT_EQ(PortalOpen("AA_ENC_BBXX"), 0); // marked closed
    EXPECT_EQ(Door(1).frameObject, swapped);
    EXPECT_EQ(std::memcmp(Door(1).roomB, "DD\0", 3), 0);
    EXPECT_EQ(PortalOpen("DD_ENC_CC"), 0);
    EXPECT_EQ(Door(2).frameObject, -1);
    // The second room is filled in only once a frame is found. Without one it stays empty,
    // although the name has FF in it.
    EXPECT_EQ(std::memcmp(Door(2).roomB, "\0\0\0", 3), 0);
    // A name shorter than 9: the missing characters read as zero bytes.
    EXPECT_EQ(std::memcmp(Door(3).roomA, "GG\0", 3), 0);
    EXPECT_EQ(Door(3).frameObject, -1);
}

TEST_F(DoorTest, LongNamesAreCutAndTheTableStopsAtTwoHundred) {
    // 50 characters, of which 33 fit beside the terminating zero.
    const std::string longName = "AA_POR_BB_" + std::string(40, 'Q');
    // One object more than the table holds. The last gets neither a record nor the door flag, and
    // objects without a mesh count as doors too.
    for (int i = 0; i < MAX_DOORS + 1; ++i)
        AddObject(i == 0 ? longName : "AA_POR_" + std::to_string(i), nullptr);
    Build();
    EXPECT_EQ(TabObjAction.count, MAX_DOORS);
    EXPECT_EQ(std::strlen(Door(0).name), DOOR_NAME_SIZE - 1);
    EXPECT_EQ(std::string(Door(0).name), longName.substr(0, 33));
    EXPECT_EQ(LevelRenderRoot.parts[MAX_DOORS - 1].flags & OBJ_DOOR, OBJ_DOOR);
    EXPECT_EQ(LevelRenderRoot.parts[MAX_DOORS].flags & OBJ_DOOR, 0u);
}

TEST_F(DoorTest, OpenPosesOfEachKindAndBothSigns) {
    // Pi over 2, a quarter turn.
    const float half = 1.5707963f;
    CQuaternion minus, plus;
    minus.SetAxisAngle(CVector3{0, 1, 0}, -half);
    plus.SetAxisAngle(CVector3{0, 1, 0}, half);
    // Hinged: the far corner lies clockwise or counter-clockwise of the near one.
    AddBox("AA_POR_BB", {0, -100, 0}, {100, 0, 10});
    AddBox("AA_POR_CC", {-100, -100, 0}, {0, 0, 10});
    // Sliding on X and Y, the mesh on either side of its origin.
    AddBox("AA_PCL_BB", {0, -100, 0}, {100, 0, 10}, {500, 0, 0});
    AddBox("AA_PAC_BB", {-100, -100, 0}, {0, 0, 10});
    AddBox("AA_PCU_BB", {0, -100, 0}, {100, 0, 10});
    AddBox("AA_PCD_BB", {0, 0, 0}, {100, 60, 10});
    // The span: nearest (0, 0, 10), farthest (100, -100, 10).
    AddBox("AA_PSC_BB", {0, -100, 0}, {100, 0, 10});
    AddBox("AA_PSC_CC", {-100, -100, 0}, {0, 0, 10});
    // Two-stage: backward and forward by twice the Z extent.
    AddBox("AA_PST_BB", {0, -100, 0}, {100, 0, 10});
    AddBox("AA_PSR_BB", {0, -100, 0}, {100, 0, 10});
    // A turned door slides in its own frame.
    CQuaternion quarter;
    quarter.SetAxisAngle(CVector3{0, 1, 0}, half);
    AddBox("AA_PCL_CC", {0, -100, 0}, {100, 0, 10}, {0, 0, 0}, quarter);
    // Equally far on both sides: the negative slide.
    AddBox("AA_PAC_CC", {-50, -100, 0}, {50, 0, 10});
    Build();
    ASSERT_EQ(TabObjAction.count, 12);

    CQuaternion expect;
    // The turn is combined with the closed rotation. A box reaching towards +X opens by the
    // positive turn, its mirror image by the negative one, and neither door changes position.
    Door(0).closedRotation.Multiply(expect, plus);
    EXPECT_TRUE(SameRotation(Door(0).openRotation, expect));
    Door(1).closedRotation.Multiply(expect, minus);
    EXPECT_TRUE(SameRotation(Door(1).openRotation, expect));
    ExpectNear(Door(0).openPosition, Door(0).closedPosition);

    // A door slides away from the side its mesh reaches to, by the mesh's full size on that axis.
    // This one spans X 0 to 100 and goes from 500 to 400; the one spanning -100 to 0 goes to +100.
    ExpectNear(Door(2).openPosition, {400, 0, 0});
    ExpectNear(Door(3).openPosition, {100, 0, 0});
    ExpectNear(Door(4).openPosition, {0, 100, 0});
    ExpectNear(Door(5).openPosition, {0, -60, 0});
    // The corners differ by 100 in X and 100 in Y but not in Z, so the door moves about 141.4
    // along X, more than its own width.
    const float span = std::sqrt(100.0f * 100.0f + 100.0f * 100.0f);
    ExpectNear(Door(6).openPosition, {-span, 0, 0});
    ExpectNear(Door(7).openPosition, {span, 0, 0});
    // The first stage steps by the depth of the box, 10, along Z, and the second adds the slide of
    // 100 along X while keeping that Z. The two codes differ in the direction of the first stage.
    ExpectNear(Door(8).middlePosition, {0, 0, -10});
    ExpectNear(Door(8).openPosition, {-100, 0, -10});
    ExpectNear(Door(9).middlePosition, {0, 0, 10});
    ExpectNear(Door(9).openPosition, {-100, 0, 10});
    // Unturned, this door would slide to X -100. The quarter turn about Y carries that move to Z
    // +100.
    ExpectNear(Door(10).openPosition, {0, 0, 100});
    // The mesh reaches 50 either way, yet the slide is the whole width of 100.
    ExpectNear(Door(11).openPosition, {-100, 0, 0});
    for (int i = 2; i < 11; ++i)
        EXPECT_TRUE(SameRotation(Door(i).openRotation, Door(i).closedRotation)) << i;
}

} // namespace
