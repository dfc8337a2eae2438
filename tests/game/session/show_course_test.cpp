// Movement over level 11 of the built show: a walker pushed down the
// course's corridor into its end wall, against a golden log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/data/level_scene.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/movement.h"
#include "game/session/ray_queries.h"
#include "platform/system/game_random.h"
#include "tests/game/data/slots_fixture.h"
#include "tests/game/session/character_fixture.h"
#include "tools/show/movement_course.h"
#include "tools/show/show_builder.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

// Builds the sample show into a temporary folder, opens its archive and loads level 11, then
// drives the game's own movement and ray queries over that level's collision geometry. SetUp has
// to build before it opens and open before it loads. The tests work on global state (the character
// table, the level, the last ray hit), so TearDown clears that before the base fixture goes. One
// test replays a seeded walk against a log, the other probes single meshes with rays.
class ShowCourseTest : public SlotsTest {
  protected:
    void SetUp() override {
        SlotsTest::SetUp();
        BraskShow::ShowOptions options;
        options.output = folder.Path();
        BraskShow::BuildShow(options);
        OpenArchive(ArchiveId::Gens, ArchiveRowOf(ArchiveId::Gens).dataPath);
        LoadLevelScene(11, 0, 0);
        ResetCharacterTable();
        CurrentHeroForm = 0;
        // The movement test counts in frames, so the frame time is pinned and does not depend on
        // the machine's speed.
        FrameTime = 1.0 / 24.0;
    }
    void TearDown() override {
        ResetCharacterTable();
        ContactFaceList.clear();
        ReleaseLevel();
        SlotsTest::TearDown();
    }
};

// Every 50th frame: x, y, z of the root bone to 0.01, the flags, the shadow
// mode, the room and the floor's object id.
const char* const kGoldenLog[] = {
    "0: -1548.01 0.00 -2456.00 00010002 3 AA 7",   "50: -1550.01 0.00 -2756.00 00010002 3 AA 7",
    "100: -1535.05 0.00 -2770.00 00010002 3 AA 7", "150: -1543.57 0.00 -2770.00 00010002 3 AA 7",
    "200: -1543.58 0.00 -2770.00 00010002 3 AA 7", "250: -1541.35 0.00 -2770.00 00010002 3 AA 7",
    "300: -1535.75 0.00 -2770.00 00010002 3 AA 7", "350: -1542.92 0.00 -2770.00 00010002 3 AA 7",
    "400: -1534.95 0.00 -2770.00 00010002 3 AA 7", "450: -1530.00 0.00 -2770.00 00010002 3 AA 7",
    "500: -1530.00 0.00 -2770.00 00010002 3 AA 7", "550: -1539.17 0.00 -2770.00 00010002 3 AA 7",
};

TEST_F(ShowCourseTest, WalkerPushedDownTheCorridorStopsAtItsEndWall) {
    const int slot = 2;
    Perso& p = TabPerso[slot];
    p.Life = 100;
    AddBone(p, "Bip01");
    const CVector3 mouth{BraskShow::COURSE_CORRIDOR_MOUTH[0], BraskShow::COURSE_CORRIDOR_MOUTH[1],
                         BraskShow::COURSE_CORRIDOR_MOUTH[2]};
    SetPersoPosition(slot, mouth);
    p.ShadowMode = 1;

    // The fixed seed makes the wobble, and with it the x values in the golden log, repeat on each
    // run.
    platform::RandomGenerator random(1234);
    std::vector<std::string> log;
    const float half = BraskShow::COURSE_CORRIDOR_WIDTH / 2.0f;
    for (int frame = 0; frame < 600; ++frame) {
        // Forward 6 a frame with a sideways wobble of up to 4 either way.
        const float side = (static_cast<float>(random.Next()) / 32767.0f - 0.5f) * 8.0f;
        // The push goes into the root directly, so Pos is read back from the first part before
        // MoveCharacters resolves the move. At 6 a frame z goes from -2456 at frame 0 to -2756 at
        // frame 50; a few frames later the wall holds it at -2770.
        p.Root.Translate(*Zarngen::RootTransform, {side, 0.0f, -6.0f});
        Zarngen::GetWorldPosition(p.Pos, p.Root.parts.front());
        p.Flags |= F_MOVING;
        MoveCharacters();
        const CVector3 bone = p.Pos;
        // The walker must stay 30 clear of the end wall, with 0.01 for rounding.
        ASSERT_GE(bone.z, BraskShow::COURSE_CORRIDOR_END_Z + 29.99f) << "frame " << frame;
        // The side walls get the same clearance of 30, loosened by 4, the largest sideways push of
        // one frame.
        ASSERT_LE(std::fabs(bone.x - mouth.x), half - 29.99f + 4.0f) << "frame " << frame;
        ASSERT_FALSE(p.Flags & F_FALLING) << "frame " << frame;
        if (frame % 50 == 0) {
            char line[96];
            // Adding 0.0f turns a negative zero into a positive one, which would otherwise print
            // as -0.00 and break the text comparison.
            std::snprintf(line, sizeof line, "%d: %.2f %.2f %.2f %08X %d %s %d", frame, bone.x, bone.y + 0.0f,
                          bone.z, static_cast<unsigned>(p.Flags), p.ShadowMode, p.Room, p.GroundMesh);
            log.emplace_back(line);
        }
    }
    EXPECT_EQ(log, std::vector<std::string>(std::begin(kGoldenLog), std::end(kGoldenLog)));
    EXPECT_STREQ(p.Room, "AA");
}

TEST_F(ShowCourseTest, CourseMeshesAreCollidableAndTheStairIsTwelveAStep) {
    for (const char* name : {"AA_STR1", "AA_RMP1", "AA_WLS1", "AA_LDG1", "AA_DRP1", "AA_COR1"}) {
        const int object = FindNamedLevelObject(name);
        // A negative index means the name was not found; the assertion stops the test before it is
        // used as a subscript.
        ASSERT_GE(object, 0) << name;
        EXPECT_EQ(LevelCollisionRoot.parts[object].tag & (TAG_COL | TAG_DISP), TAG_COL | TAG_DISP) << name;
    }
    // Down onto each step of the stair.
    for (int k = 1; k <= 5; ++k) {
        // The middle of a step 40 wide: k = 1 gives x = -1920 at height -12, k = 5 gives x = -2080
        // at -60. Up is negative y, so the ray from -500 to 10 goes down.
        const float x = -1900.0f - 40.0f * static_cast<float>(k - 1) - 20.0f;
        ASSERT_EQ(RayHitsScene({x, -500.0f, -2200.0f}, {x, 10.0f, -2200.0f}), 1) << k;
        EXPECT_STREQ(RayHit.name, "AA_STR1");
        EXPECT_NEAR(RayHit.point.y, -12.0f * static_cast<float>(k), 1e-3f);
    }
    // The ledge stops a ray from above, not one from below.
    EXPECT_EQ(RayHitsScene({-1250.0f, -200.0f, -2550.0f}, {-1250.0f, -10.0f, -2550.0f}), 1);
    EXPECT_STREQ(RayHit.name, "AA_LDG1");
    // These are the end points of the ray above, swapped, so the direction alone makes the
    // difference.
    EXPECT_FALSE(SegmentHitsScene({-1250.0f, -10.0f, -2550.0f}, {-1250.0f, -200.0f, -2550.0f}));
}

} // namespace
} // namespace brask_test
