// Level 11's doors in the built show, run headless on the play harness: the
// door table the level makes, and the hero opening the hinged door.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "engine/core/math_helpers.h"
#include "engine/core/transform.h"
#include "game/combat/doors.h"
#include "game/data/level_scene.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_requests.h"
#include "tools/play/play_harness.h"
#include "tools/show/level11_doors.h"

namespace {

using namespace Brask;
using Zarngen::CQuaternion;
using Zarngen::CVector3;

// Headings toward +x and -x (a new game starts facing +z at pi).
constexpr float kEast = static_cast<float>(std::numbers::pi / 2.0);
constexpr float kWest = static_cast<float>(3.0 * std::numbers::pi / 2.0);

// A new game on level 11, some frames in.
class ShowDoorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start()) << harness.Result();
        ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
        ASSERT_TRUE(harness.RunFrames(30)) << harness.Result();
    }

    static int Door(const char* name) { return FindDoorByName(name); }
    static int PortalOpen(const char* portal) { return PortalTable.at(portal).open; }

    // The hero placed at the point, turned to the heading.
    static void PlaceHero(const CVector3& at, float heading) {
        const int form = CurrentHeroForm;
        SetPersoPosition(form, at);
        TurnCharacter(form, heading - TabPerso[form].Heading);
    }

    brask_play::PlayHarness harness;
};

TEST_F(ShowDoorsTest, EveryCodeMakesItsRecordAndTheHingedDoorTurnsAboutItsHinge) {
    struct Case {
        const char* name;
        int kind;
    };
    const Case cases[] = {
        {"AA_POR_BB", DOOR_HINGED},       {"CC_POR_CC", DOOR_HINGED},    {"CC_PBL_CC", DOOR_HINGED},
        {"CC_PSE_CC", DOOR_HINGED},       {"CC_PME1", DOOR_HINGED},      {"CC_PCL_CC", DOOR_SLIDING},
        {"CC_PAC_CC", DOOR_SLIDING},      {"CC_PCU1", DOOR_SLIDING},     {"CC_PCD1", DOOR_SLIDING},
        {"CC_PSC_CC", DOOR_SLIDING_SPAN}, {"CC_PSR_CC", DOOR_TWO_STAGE}, {"CC_PST_CC", DOOR_TWO_STAGE},
        {"CC_PMI1", DOOR_STATIC},         {"CC_PSD1", DOOR_STATIC},
    };
    EXPECT_EQ(TabObjAction.count, static_cast<int>(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int door = Door(c.name);
        ASSERT_GE(door, 0);
        const ObjAction& d = TabObjAction.doors[door];
        EXPECT_EQ(d.kind, c.kind);
        const Zarngen::MeshPart* part = LevelRenderRoot.GetNode(static_cast<std::size_t>(d.sceneObject));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->name, c.name);
        EXPECT_NE(part->flags & (c.kind == DOOR_STATIC ? OBJ_BREAKABLE : OBJ_DOOR), 0u);
        // Every door that moves has somewhere to go.
        const bool moves = c.kind == DOOR_HINGED
                               ? std::fabs(d.openRotation.w - d.closedRotation.w) > 0.1f
                               : Zarngen::DistanceBetween(d.openPosition, d.closedPosition) > 100.0;
        EXPECT_EQ(moves, c.kind != DOOR_STATIC);
    }

    // The door between AA and BB: at its hinge, framed by the portal it closes.
    const ObjAction& hinged = TabObjAction.doors[Door(BraskShow::LEVEL11_HINGED_DOOR)];
    EXPECT_FLOAT_EQ(hinged.closedPosition.x, BraskShow::LEVEL11_DOOR_HINGE[0]);
    EXPECT_FLOAT_EQ(hinged.closedPosition.z, BraskShow::LEVEL11_DOOR_HINGE[2]);
    ASSERT_GE(hinged.frameObject, 0);
    EXPECT_EQ(LevelRenderRoot.GetNode(static_cast<std::size_t>(hinged.frameObject))->name, "AA_ENC_BB");
    EXPECT_EQ(std::string(hinged.roomB, 2), "BB");
    EXPECT_EQ(PortalOpen("AA_ENC_BB"), 0);
    // Gallery doors stand against walls: no portal behind them.
    EXPECT_EQ(TabObjAction.doors[Door("CC_PCL_CC")].frameObject, -1);

    // The beam breaks but is no door.
    EXPECT_EQ(Door("SM_POU_1"), -1);
    bool beam = false;
    for (const Zarngen::MeshPart& part : LevelRenderRoot.parts)
        if (part.name == "SM_POU_1") beam = (part.flags & OBJ_BREAKABLE) != 0;
    EXPECT_TRUE(beam);
}

TEST_F(ShowDoorsTest, TheDoorAheadIsFoundOnlyWhenTheHeroFacesIt) {
    const int door = Door(BraskShow::LEVEL11_HINGED_DOOR);
    ASSERT_GE(door, 0);
    const CVector3 offset{-50.0f, 0.0f, -300.0f};
    struct Case {
        CVector3 at;
        float heading;
        int found;
    };
    const Case cases[] = {
        {{-1150.0f, 0.0f, -2260.0f}, kEast, door}, // facing the door from AA
        {{-1150.0f, 0.0f, -2260.0f}, kWest, -1},   // turned away
        {{-1600.0f, 0.0f, -2260.0f}, kEast, -1},   // too far away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        PlaceHero(c.at, c.heading);
        EXPECT_EQ(FindDoorAhead(CurrentHeroForm, offset), c.found);
    }
}

TEST_F(ShowDoorsTest, TheHeroOpensTheHingedDoorWithTheActionButtonAndItClosesBehind) {
    const int door = Door(BraskShow::LEVEL11_HINGED_DOOR);
    ASSERT_GE(door, 0);
    const ObjAction& d = TabObjAction.doors[door];
    PlaceHero({-1150.0f, 0.0f, -2260.0f}, kEast);
    ASSERT_TRUE(harness.RunFrames(2));
    harness.MouseButton(0, true);
    ASSERT_TRUE(harness.RunFrames(1));
    harness.MouseButton(0, false);
    ASSERT_TRUE(harness.RunFrames(1));
    EXPECT_EQ(d.state, DOOR_OPENING);
    EXPECT_EQ(PortalOpen("AA_ENC_BB"), 1);

    // 1.75 s later it stands open, turned a quarter about its hinge.
    ASSERT_TRUE(harness.RunFrames(110));
    EXPECT_EQ(d.state, DOOR_OPEN);
    const Zarngen::MeshPart* part = LevelRenderRoot.GetNode(static_cast<std::size_t>(d.sceneObject));
    CVector3 at;
    part->GetPosition(at, *Zarngen::RootTransform);
    EXPECT_NEAR(at.x, BraskShow::LEVEL11_DOOR_HINGE[0], 0.01f);
    EXPECT_NEAR(at.z, BraskShow::LEVEL11_DOOR_HINGE[2], 0.01f);

    // While the hero stays near, it stays open; once it is away it closes.
    ASSERT_TRUE(harness.RunFrames(200));
    EXPECT_EQ(d.state, DOOR_OPEN);
    PlaceHero({-1800.0f, 0.0f, -2260.0f}, kWest);
    ASSERT_TRUE(harness.RunFrames(2 * 60 + 30));
    EXPECT_EQ(d.state, DOOR_CLOSING);
    ASSERT_TRUE(harness.RunFrames(120));
    EXPECT_EQ(d.state, DOOR_CLOSED);
    EXPECT_EQ(PortalOpen("AA_ENC_BB"), 0);
}

} // namespace
