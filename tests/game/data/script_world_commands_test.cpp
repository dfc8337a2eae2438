// The world script commands run from raw code words on small fixtures.
#include <gtest/gtest.h>

#include "game/data/level_scene.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/screens/credits_screen.h"
#include "game/combat/bullets.h"
#include "game/combat/doors.h"
#include "game/combat/effects.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/souls.h"
#include "game/data/game_settings.h"
#include "game/data/game_tables.h"
#include "game/data/level_files.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/data/script_opcode_table.h"
#include "game/data/script_world.h"
#include "game/session/carried_items.h"
#include "game/session/followers.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/view/cameras.h"
#include "tests/engine/core/game_window_fixture.h"
#include "tests/game/data/script_fixture.h"

namespace {

using namespace Brask;
using Words = std::vector<std::int32_t>;

// Operands that may be a constant or a variable take two words in the code, the kind and then the
// value. VAR, 0 therefore means variable 0 and INT, 42 the number 42.
constexpr std::int32_t INT = SCRIPT_KIND_INT;
constexpr std::int32_t VAR = SCRIPT_KIND_VAR;

// Fixture with a tiny level: one door and one crate, known both by name and as collision parts.
// The commands work on global tables, so whatever SetUp fills is reset again in TearDown.
class ScriptWorldTest : public brask_test::ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        RegisterWorldCommands();
        ResetDoors();
        ResetFollowers();
        ResetCarriedItems();
        // Object names: 0 the door, 1 the crate, 2 a name nothing has.
        ObjectIndex = {"AA_DOR_1", "AA_OBJ_CRATE", "AA_NONE"};
        // Only door row 0 is in use, and it carries the same name as object 0. The door commands
        // get an object index and have to reach the row through that name.
        TabObjAction.count = 1;
        std::snprintf(TabObjAction.doors[0].name, sizeof TabObjAction.doors[0].name, "%s", "AA_DOR_1");
        // The order of the two appends matters: the crate must become parts[1], the position that
        // CrateTag and the tests use.
        LevelCollisionRoot.Append(CollisionPart(&mesh, LevelCollisionRoot, "AA_DOR_1", {}, {}, 1.0f));
        CollisionPart& crate =
            LevelCollisionRoot.Append(CollisionPart(&mesh, LevelCollisionRoot, "AA_OBJ_CRATE", {}, {}, 1.0f));
        // The crate starts both solid and shown, so a command that clears either bit leaves a
        // visible change.
        crate.tag = static_cast<std::int32_t>(TAG_COL | TAG_DISP);
    }
    void TearDown() override {
        // The parts were built with the address of the fixture's mesh, so the global root is reset
        // here, while that member still exists.
        ResetPartOwner(LevelCollisionRoot);
        ObjectIndex.clear();
        ResetDoors();
        ResetFollowers();
        ResetCarriedItems();
        ScriptTest::TearDown();
    }
    // Runs the words as slot 0 for one frame.
    void Run(const Words& code, int vars = 4) {
        // The slot is cleared first so that no program counter or wait from an earlier Run carries
        // over. The variables are zeroed as well, so a test that needs values from one frame to
        // the next must call RunFrames instead of a second Run.
        ClearScriptSlot(0);
        ScriptSlot& s = Slot(0);
        std::snprintf(s.Name, sizeof s.Name, "%s", "Raw");
        s.Code = code;
        s.State = SCRIPT_RUNNING;
        ScriptVars.assign(static_cast<std::size_t>(vars), 0);
        RunFrames(1);
    }
    // The tag is stored signed while the TAG_ masks are compared as unsigned, hence the cast.
    std::uint32_t CrateTag() const { return static_cast<std::uint32_t>(LevelCollisionRoot.parts[1].tag); }

    CollisionMesh mesh;
};

TEST_F(ScriptWorldTest, DoorCommandsActOnTheNamedDoorOnly) {
    Run({96, 0, 106, 0, 66});
    EXPECT_EQ(TabObjAction.doors[0].lock, VL_LOCKED);
    EXPECT_EQ(TabObjAction.doors[0].stayOpen, 1); // the blocked word
    // Starts from the locked and blocked door the first program left, so it shows that both
    // settings are undone as well as that the door opens.
    Run({99, 0, 107, 0, 94, 0, 66});
    EXPECT_EQ(TabObjAction.doors[0].lock, VL_NONE);
    EXPECT_EQ(TabObjAction.doors[0].stayOpen, 0);
    // Any state but closed will do, since one frame need not be enough for the door to finish
    // opening.
    EXPECT_NE(TabObjAction.doors[0].state, DOOR_CLOSED);
    EXPECT_EQ(TabObjAction.doors[0].opener, -1);

    // A name that names no door, and an index outside the name list.
    const ObjAction before = TabObjAction.doors[0];
    // Index 2 is a valid name without a door, and 77 lies beyond the three names. Both must leave
    // the one real door as it was.
    Run({96, 2, 106, 2, 95, 77, 66});
    EXPECT_EQ(TabObjAction.doors[0].lock, before.lock);
    EXPECT_EQ(TabObjAction.doors[0].stayOpen, 0);
    EXPECT_EQ(TabObjAction.doors[0].state, before.state);
}

TEST_F(ScriptWorldTest, DoorSampleTypeKeepsOnePairPerDoorAndRecordsNoDoor) {
    // Room for one pair only, while the program ends with two, so the table has to grow on the
    // way.
    DoorSampleType.Allocate(1);
    // Door 0 is given 4 and then 7, which replaces the 4 in the same pair. Name 2 has no door, yet
    // its pair is still added, with door -1 and sound model 3, so two pairs remain from three
    // commands.
    Run({129, 0, 4, 129, 0, 7, 129, 2, 3, 66});
    ASSERT_EQ(DoorSampleType.usedCount, 2);
    EXPECT_EQ(DoorSampleType.SoundModelOf(0), 7);
    EXPECT_EQ(DoorSampleType.pairs[1].door, -1);
    EXPECT_EQ(DoorSampleType.pairs[1].soundModel, 3);
    EXPECT_GE(DoorSampleType.capacity, 2);
}

TEST_F(ScriptWorldTest, RemoveShowAndSolidWriteTheObjectFlags) {
    // REMOVE_OBJECT 1, then IF_OBJECT_GONE takes the skip past its JUMP.
    Run({133, 1, 1, 130, 1, 67, 4, 14, VAR, 0, 0, INT, 1, 66});
    EXPECT_EQ(CrateTag() & (TAG_COL | TAG_DISP), 0u);
    EXPECT_EQ(ScriptVars[0], 1);
    // REMOVE_OBJECT 0 restores both bits; IF_OBJECT_GONE then jumps over the SET.
    Run({133, 1, 0, 130, 1, 67, 4, 14, VAR, 0, 0, INT, 1, 66});
    EXPECT_EQ(CrateTag() & (TAG_COL | TAG_DISP), TAG_COL | TAG_DISP);
    EXPECT_EQ(ScriptVars[0], 0);

    struct Case {
        Words code;
        std::uint32_t expected;
    };
    // Each expected value is the whole tag, so a command that also touches another bit fails.
    // SHOW_OBJECT 0, for instance, must drop TAG_DISP and leave TAG_COL alone.
    const Case cases[] = {
        {{134, 1, 0, 66}, TAG_COL},                        // SHOW_OBJECT 0
        {{134, 1, 1, 66}, TAG_COL | TAG_DISP},             // SHOW_OBJECT 1
        {{135, 1, 0, 66}, TAG_DISP},                       // SOLID_OBJECT 0
        {{166, 1, 0, 66}, TAG_COL | TAG_DISP | 0x200},     // cull flag 0 sets 0x200
        {{166, 1, 1, 66}, TAG_COL | TAG_DISP},             // cull flag 1 clears it
        {{134, 2, 0, 135, 77, 0, 66}, TAG_COL | TAG_DISP}, // no such object
    };
    for (const Case& c : cases) {
        // Puts both bits back before each case, so that no case depends on the one before it.
        LevelCollisionRoot.parts[1].tag = static_cast<std::int32_t>(TAG_COL | TAG_DISP);
        Run(c.code);
        // On failure this prints the opcode and the value passed to it, which are words 0 and 2 of
        // the code.
        EXPECT_EQ(CrateTag(), c.expected) << c.code[0] << " " << c.code[2];
    }
}

TEST_F(ScriptWorldTest, TakeUsedItemGivesTheItemOnceThenMinusOne) {
    // The command checks the inventory, so item 5 must really be carried for the first half of the
    // test.
    ASSERT_TRUE(AddInventoryItem(5, 1));
    UsedItem = 5;
    ItemUseTimerRunning = 1;
    // Both reads happen in one frame. The first takes the item and gets 5; the second finds
    // nothing left to take and gets -1.
    Run({176, VAR, 0, 176, VAR, 1, 66});
    EXPECT_EQ(ScriptVars[0], 5);
    EXPECT_EQ(ScriptVars[1], -1);
    // An item no longer carried.
    UsedItem = 6;
    ItemUseTimerRunning = 1;
    Run({176, VAR, 0, 66});
    EXPECT_EQ(ScriptVars[0], -1);
}

TEST_F(ScriptWorldTest, HeroUseTestIsFalseWithoutARecentUse) {
    HeroUseBusy = 0;
    // The name and the distance already fit before the first check, so only HeroUseBusy can make
    // it answer 0.
    std::snprintf(HeroRecords[0].HitName, sizeof HeroRecords[0].HitName, "%s", "AA_OBJ_CRATE");
    HeroRecords[0].HitDistance = 10.0f;
    EXPECT_EQ(IsHeroUsingObject("AA_OBJ_CRATE"), 0);
    HeroUseBusy = 1;
    EXPECT_EQ(IsHeroUsingObject("AA_OBJ_CRATE"), 1);
    // The name still matches and the use is still on; only the distance changed. The reach
    // therefore lies somewhere from 10 up to 150.
    HeroRecords[0].HitDistance = 150.0f;
    EXPECT_EQ(IsHeroUsingObject("AA_OBJ_CRATE"), 0);
    HeroUseBusy = 0;
    // HeroRecords is global and the fixture does not reset it, so the test puts the row back
    // itself.
    HeroRecords[0] = HeroRecord{};
}

TEST_F(ScriptWorldTest, StopFollowersLeavesOtherTrajectoriesAlone) {
    // Trajectory 2 appears twice with another one between, so a command that stopped at the first
    // match would leave row 2 active.
    const int trajectories[] = {2, 5, 2, 7};
    for (int row = 0; row < 4; ++row) {
        TabFollower[row].active = 1;
        TabFollower[row].kind = 99; // no owner to hand back
        TabFollower[row].trajectory = trajectories[row];
    }
    Run({142, 2, 66});
    EXPECT_EQ(TabFollower[0].active, 0);
    EXPECT_EQ(TabFollower[1].active, 1);
    EXPECT_EQ(TabFollower[2].active, 0);
    EXPECT_EQ(TabFollower[3].active, 1);
}

TEST_F(ScriptWorldTest, GameTableIndexesOutsideTheTableReadZeroAndWriteNothing) {
    GameTable[127] = 0;
    // Opcode 181 writes a value at an index and 182 reads an index into a variable. Index 127 is
    // the last valid one and gets 42; the writes of 9 at 128 and -1 must vanish, and reading 128
    // must give 0.
    Run({181, INT, 127, INT, 42,  181, INT, 128, INT, 9,   181, INT, -1,
         INT, 9,   182, INT, 127, VAR, 0,   182, INT, 128, VAR, 1,   66});
    EXPECT_EQ(GameTable[127], 42);
    EXPECT_EQ(ScriptVars[0], 42);
    EXPECT_EQ(ScriptVars[1], 0);
    // Shows that the write at -1 was dropped and not moved to the first entry.
    EXPECT_EQ(GameTable[0], 0);
}

} // namespace

namespace {

using namespace Brask;

// Adds the media commands to the small level of ScriptWorldTest. TearDown is inherited and does
// not touch bullets, souls, emitters or cameras, so tests that fill those tables must clear their
// rows at the end.
class ScriptMediaTest : public ScriptWorldTest {
  protected:
    void SetUp() override {
        // The base part has to come first, as it prepares the script state and the two level
        // objects the media tests use.
        ScriptWorldTest::SetUp();
        RegisterMediaCommands();
        // The owners' tables start empty: a soul or emitter left by an earlier test has a position.
        ResetEffectTables();
        ResetBullets();
    }
};

TEST_F(ScriptMediaTest, EntityPositionOfEachOwnerKind) {
    LevelCollisionRoot.parts[1].SetPosition(*Zarngen::RootTransform, Zarngen::CVector3{10.0f, 20.0f, 30.0f});
    // A non-zero state marks the row as in use. Bullet 4 and soul 1 are left empty and must give
    // no position.
    TabBullet[3].state = 1;
    TabBullet[3].position = Zarngen::CVector3{1.0f, 2.0f, 3.0f};
    TabSoul[2].state = 1;
    TabSoul[2].position = Zarngen::CVector3{4.0f, 5.0f, 6.0f};
    struct Case {
        int kind, id;
        bool present;
        Zarngen::CVector3 expected;
    };
    // For kind 3 the id is an index into the object names: 1 finds the crate, -1 is out of range
    // and 2 is a name without a part. Kinds 4 and 7 have no position for the id tried.
    const Case cases[] = {
        {3, 1, true, {10.0f, 20.0f, 30.0f}},
        {3, -1, false, {}},
        {3, 2, false, {}},
        {6, 3, true, {1.0f, 2.0f, 3.0f}},
        {6, 4, false, {}},
        {8, 2, true, {4.0f, 5.0f, 6.0f}},
        {8, 1, false, {}},
        {5, 0, false, {}},
        {2, 40, false, {}},
        {1, -3, false, {}},
        {4, 0, false, {}},
        {7, 0, false, {}},
    };
    for (const Case& c : cases) {
        // The output starts at -7, a value no case expects. When the call returns false it must
        // still be there, so callers can rely on their variable being left alone.
        Zarngen::CVector3 out{-7.0f, -7.0f, -7.0f};
        EXPECT_EQ(GetEntityPosition(c.kind, c.id, &out), c.present) << c.kind << " " << c.id;
        const Zarngen::CVector3 want = c.present ? c.expected : Zarngen::CVector3{-7.0f, -7.0f, -7.0f};
        EXPECT_FLOAT_EQ(out.x, want.x) << c.kind << " " << c.id;
        EXPECT_FLOAT_EQ(out.z, want.z) << c.kind << " " << c.id;
    }
    // Frees the two rows, since the inherited TearDown would leave them in use.
    TabBullet[3] = Bullet{};
    TabSoul[2] = Soul{};
}

// Builds a rotation about an axis from degrees; SetAxisAngle is given radians, so 90 becomes about
// 1.5708.
Zarngen::CQuaternion Turn(float x, float y, float z, float degrees) {
    Zarngen::CQuaternion q;
    q.SetAxisAngle(Zarngen::CVector3{x, y, z}, degrees * 3.14159265f / 180.0f);
    return q;
}

TEST_F(ScriptMediaTest, EntityDirectionOfEachOwnerKind) {
    const Zarngen::CTransform& root = *Zarngen::RootTransform;
    ResetCameraTable();
    TabCamera[4].active = 1;
    // The forward axis is (0, 0, 1), and a turn of 90 degrees about y takes it to (1, 0, 0), the
    // value expected for camera 4.
    TabCamera[4].Frame().SetRotation(root, Turn(0, 1, 0, 90));
    // The torso is a local object that the global character table will point to, so the pointer
    // has to be cleared before the test returns.
    Zarngen::ModelPart torso(nullptr, *Zarngen::RootTransform, "FRAME_TORSE",
                             Zarngen::CMatrix3{}.SetIdentity(), Zarngen::CVector3{}, 1.0f, 0);
    torso.SetRotation(root, Turn(1, 0, 0, 90));
    TabPerso[5].Life = 100;
    TabPerso[5].Flags = 0;
    TabPerso[5].Torso = &torso;
    TabPerso[6].Life = 100;
    TabPerso[6].Flags = 0;
    // A living character without a torso node is still present; it gets a zero direction instead
    // of a refusal.
    TabPerso[6].Torso = nullptr;
    // The object's frame is scaled: the direction keeps the rotation only.
    LevelCollisionRoot.parts[1].SetRotation(root, Turn(0, 0, 1, 90));
    LevelCollisionRoot.parts[1].SetScale(root, 3.0f);
    TabSfx[2].kind = 1;
    TabSfx[2].node.SetRotation(root, Turn(0, 1, 0, -90));
    TabBullet[3].state = 1;
    TabBullet[3].node.SetRotation(root, Turn(0, 1, 0, 180));
    TabBullet[3].node.SetScale(root, 5.0f);
    TabSoul[2].state = 1;
    // The rotation is written straight into the field, not through SetRotation, so the node is
    // told afterwards that its stored transforms are out of date.
    TabSoul[2].node.localRotation = Zarngen::CQuaternion{0.0f, 0.0f, 0.0f, 0.0f}; // no direction at all
    TabSoul[2].node.InvalidateSubtree();

    struct Case {
        int kind, id;
        bool present;
        Zarngen::CVector3 expected;
    };
    const Case cases[] = {
        {1, 4, true, {1.0f, 0.0f, 0.0f}},  // camera: forward axis turned about y
        {1, 5, false, {}},                 // inactive camera
        {2, 5, true, {0.0f, -1.0f, 0.0f}}, // character: its torso node, not its record
        {2, 6, true, {0.0f, 0.0f, 0.0f}},  // a model without a torso
        {2, 7, false, {}},                 // empty slot
        {3, 0, true, {0.0f, -1.0f, 0.0f}}, // level object: (0, -1, 0) as it stands
        {3, 1, true, {1.0f, 0.0f, 0.0f}},  // turned about z, scale left out
        {3, 2, false, {}},                 // outside the object list
        {5, 2, true, {-1.0f, 0.0f, 0.0f}}, // emitter
        {5, 3, false, {}},                 // emitter not in use
        {6, 3, true, {0.0f, 0.0f, -1.0f}}, // bullet: unit length despite its scale
        {8, 2, true, {0.0f, 0.0f, 0.0f}},  // soul with a zero rotation: zero stays zero
        {4, 0, false, {}},
        {7, 0, false, {}},
    };
    for (const Case& c : cases) {
        const Zarngen::CVector3 untouched{-7.0f, -7.0f, -7.0f};
        Zarngen::CVector3 position = untouched, direction = untouched;
        EXPECT_EQ(GetEntityPosition(c.kind, c.id, &position, &direction), c.present) << c.kind << " " << c.id;
        // An absent owner must leave both outputs at -7, so the same sentinel serves as the
        // expected direction.
        const Zarngen::CVector3 want = c.present ? c.expected : untouched;
        EXPECT_NEAR(direction.x, want.x, 1e-5f) << c.kind << " " << c.id;
        EXPECT_NEAR(direction.y, want.y, 1e-5f) << c.kind << " " << c.id;
        EXPECT_NEAR(direction.z, want.z, 1e-5f) << c.kind << " " << c.id;
        if (!c.present) {
            EXPECT_EQ(position.x, untouched.x) << c.kind << " " << c.id;
        }
    }
    // The position alone still answers.
    EXPECT_TRUE(GetEntityPosition(2, 5, nullptr, nullptr));

    // Ends both characters and drops the pointer to the local torso, which ceases to exist with
    // this test.
    for (int slot : {5, 6}) {
        TabPerso[slot].Life = 0;
        TabPerso[slot].Torso = nullptr;
    }
    ResetCameraTable();
    ResetAllSfxEmitters();
    ResetBullets();
    ResetSouls();
    // The nodes belong to global tables that later tests share, so the turns and the scale given
    // above are set back explicitly.
    TabBullet[3].node.SetRotation(root, Zarngen::CQuaternion{});
    TabBullet[3].node.SetScale(root, 1.0f);
    TabSfx[2].node.SetRotation(root, Zarngen::CQuaternion{});
    TabSoul[2].node.SetRotation(root, Zarngen::CQuaternion{});
}

TEST_F(ScriptMediaTest, SaveScreenYieldsAndTheLoadedFlagReadsBack) {
    SaveScreenPending = 0;
    GameLoadedFlag = 0;
    // The first command yields, so the read of the loaded flag behind it waits for the next frame.
    // The flag is raised between the two frames, and variable 0 can only become 1 if the script
    // resumed at word 1.
    Run({198, 199, VAR, 0, 66});
    EXPECT_EQ(SaveScreenPending, 1);
    EXPECT_EQ(Slot(0).ProgramCounter, 1); // stopped after the yield
    GameLoadedFlag = 1;
    // RunFrames and not Run, because Run would clear the slot and start the program again from its
    // first word.
    RunFrames(1);
    EXPECT_EQ(ScriptVars[0], 1);
    SaveScreenPending = 0;
    GameLoadedFlag = 0;
}

TEST_F(ScriptMediaTest, EndGameOpensTheCreditsUnlocksTheVideosAndYields) {
    // The credits draw on a game window.
    Zarngen::DirectXRegistryUse use;
    Zarngen::CDirectDrawWindow window;
    ASSERT_TRUE(Zarngen::test::SelectDevices("display", "Direct3D HAL"));
    window.Open(640, 480, Zarngen::PixelFormatFromId(136), Zarngen::DDW_3D, Zarngen::test::BestDepthFormat(),
                "Brask");
    GameSettings.VideosUnlocked = 0;
    // The SET behind END_GAME is a probe: variable 0 stays 0 because the script yields before
    // reaching it in this frame.
    Run({213, 14, VAR, 0, 0, INT, 1, 66});
    EXPECT_EQ(GameSettings.VideosUnlocked, 1);
    EXPECT_EQ(ScriptVars[0], 0);
    EXPECT_TRUE(Credits.task.IsScheduled());
    EXPECT_EQ(Credits.openedAtEnd, 1);
    // Done while the window is still open, since the credits were opened on it and it closes at
    // the end of the test.
    ResetCreditsScreen();
    GameSettings.VideosUnlocked = 0;
}

TEST_F(ScriptMediaTest, CdDrivePathEndsWithASeparator) {
    const std::string path = GetCdDrivePath();
    // Calling back() on an empty string is undefined, so an empty path has to stop the test here.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
}

} // namespace
