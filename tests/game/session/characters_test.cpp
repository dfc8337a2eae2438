// The character table: defaults, the GEN keys of the loader, slots and
// releases, class relations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "game/data/archive_set.h"
#include "game/data/level_files.h"
#include "game/data/object_slots.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/view/camera_behaviour.h"
#include "media/sound/sound_system.h"
#include "platform/system/clock.h"
#include "platform/system/file_system.h"
#include "tests/game/session/character_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace Brask;

// Points the data root at a temporary folder, so that the loader reads the GEN files a test writes
// with Gen. Closing the archives before and after keeps files of other tests from being found
// instead.
class CharacterLoaderTest : public brask_test::CharacterTest {
  protected:
    void SetUp() override {
        brask_test::CharacterTest::SetUp();
        platform::SetRootFolder(platform::PathRoot::Data, folder.Path());
        CloseAllArchives();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: archives first, then the root folder, then the character and
        // object tables of the base fixture.
        CloseAllArchives();
        platform::SetRootFolder(platform::PathRoot::Data, {});
        brask_test::CharacterTest::TearDown();
    }
    void Gen(const std::string& name, const std::string& text) {
        folder.Write("DATAS/GENs/" + name + ".GEN", text);
    }

    // A member of the fixture, so it is destroyed after TearDown has already moved the data root
    // away from it.
    brask_test::TempFolder folder;
};

// Fields are given other values first, so that the checks see the work of ResetCharacterSlot and
// not values that were there before. Life 0 is what marks the slot as free.
TEST_F(CharacterLoaderTest, AResetSlotHoldsTheDefaults) {
    Perso& p = TabPerso[5];
    p.Angles = 0xAB123456;
    p.Angles2 = 0x00ABCFFF;
    p.Life = 40;
    p.AnimTable[3][7] = 12;
    p.HitCounters[23] = 9;
    ResetCharacterSlot(5);
    EXPECT_EQ(p.AnimSlotId, -1);
    EXPECT_EQ(p.Life, 0);
    EXPECT_FLOAT_EQ(p.TimeDead, 6.0f);
    EXPECT_EQ(p.Status, S_WAIT);
    EXPECT_EQ(p.Flags, F_VISIBLE | F_SOUL);
    EXPECT_EQ(p.Souls, 1);
    EXPECT_FLOAT_EQ(p.ViewDistance, 800.0f);
    EXPECT_EQ(p.ViewAngle, 2000);
    EXPECT_EQ(p.Unknown10511, 200);
    EXPECT_EQ(p.DrawnWeapon, -1);
    EXPECT_EQ(p.TouchedSlot, -1);
    EXPECT_FLOAT_EQ(p.ColRadius, 30.0f);
    EXPECT_FLOAT_EQ(p.Scale, 1.0f);
    EXPECT_FLOAT_EQ(p.ShrinkScale, 0.01f);
    EXPECT_EQ(p.Trajectory, -1);
    EXPECT_FLOAT_EQ(p.Unknown10443, 30.0f);
    EXPECT_EQ(p.ShadowMode, 1);
    EXPECT_EQ(p.Ctrl, CTRL_AUTO);
    EXPECT_FLOAT_EQ(p.TimeMemory, 8.0f);
    EXPECT_FLOAT_EQ(p.SpeedRot, 0.5f);
    // Only the low 24 bits of Angles are cleared and the top byte AB stays. Angles2 loses just its
    // low 12 bits, so 00ABCFFF becomes 00ABC000.
    EXPECT_EQ(p.Angles, 0xAB000000u);
    EXPECT_EQ(p.Angles2, 0x00ABC000u);
    EXPECT_EQ(p.NotHeroClass, -1);
    EXPECT_EQ(p.CarriedItem, -1);
    EXPECT_FLOAT_EQ(p.AttackTimer, 5.0f);
    EXPECT_EQ(p.Effect, -1);
    EXPECT_EQ(p.AnimTable[3][7], -1);
    EXPECT_EQ(p.HitCounters[23], 0);
    EXPECT_FALSE(IsCharacterActive(p));
}

// The game's reset takes every slot back to the same record whatever it held, also in the fields
// the slot's defaults leave alone (an opponent of a later game must not start with an old target).
TEST_F(CharacterLoaderTest, NothingOfASlotSurvivesTheTableReset) {
    std::vector<std::uint8_t> images[2];
    // The two fill bytes are bitwise opposites. A bit that the reset leaves alone therefore
    // differs between the passes and shows up when the images are compared.
    const std::uint8_t fills[2] = {0x5A, 0xA5};
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<std::uint8_t> dirty(PERSO_IMAGE_SIZE, fills[pass]);
        // The first, an inner and the last slot are enough to catch a reset loop that misses an
        // end of the table.
        for (int slot : {0, 3, MAX_PERSO - 1})
            DeserializePersoImage(TabPerso[slot], dirty.data());
        ResetCharacterTable();
        for (int slot : {0, 3, MAX_PERSO - 1}) {
            std::vector<std::uint8_t> image(PERSO_IMAGE_SIZE);
            SerializePersoImage(TabPerso[slot], image.data());
            images[pass].insert(images[pass].end(), image.begin(), image.end());
        }
    }
    EXPECT_EQ(images[0], images[1]);
    // Equal images only show that the old bytes do not matter. This checks that the common result
    // is -1, no target.
    EXPECT_EQ(TabPerso[3].AttackTarget, -1);
}

// Keys present in the file replace the defaults, and fields without a key keep theirs, as SpeedRot
// does. The class name is matched in lower case too.
TEST_F(CharacterLoaderTest, GenKeysFillTheRecord) {
    Gen("Guard", "NAME : guard\r\nDIRECTORY : persos/guard/\r\nLIFE_POINT : 80\r\nCLASS : scor\r\n"
                 "SHADOW : on\r\nOPENDOOR : 1\r\nSAMPLELINK : 1\r\nColRadius : 45.5\r\nPOS_Y : 12\r\n"
                 "DEFAULTWEAPON : 3\r\n");
    ASSERT_TRUE(LoadCharacter(4, "A guard", "Guard"));
    const Perso& p = TabPerso[4];
    EXPECT_STREQ(p.Name, "A guard");
    EXPECT_STREQ(p.GenName, "Guard");
    EXPECT_EQ(p.Life, 80);
    EXPECT_EQ(p.Class, CLASS_SCOR);
    EXPECT_EQ(p.NotHeroClass, 1);
    EXPECT_EQ(p.ShadowMode, 1);
    EXPECT_EQ(p.DoorBits, 1);
    EXPECT_TRUE(p.Flags & F_SAMPLELINK);
    EXPECT_FLOAT_EQ(p.ColRadius, 45.5f);
    EXPECT_FLOAT_EQ(p.SpeedRot, 0.5f); // kept
    EXPECT_FLOAT_EQ(p.Pos.y, 12.0f);
    EXPECT_EQ(p.DefaultWeapon, 3);
    EXPECT_EQ(p.TextColour, 0xFFFFFFFFu); // no COLTEXT key
    EXPECT_EQ(p.CarriedItem, -1);
    EXPECT_TRUE(IsCharacterActive(p));
    // An ordinary character must not claim the cameraman's slot.
    EXPECT_EQ(CameramanSlot, -1);
}

// A GEN file may load without making a live character: LoadCharacter returns true, but with no
// LIFE_POINT the slot remains free and the next search may hand it out again.
TEST_F(CharacterLoaderTest, GenKeyEdgeCases) {
    Gen("Plain", "CLASS : WIZARD\r\nSHADOW : OFF\r\nCOLTEXT_R : 300\r\n");
    ASSERT_TRUE(LoadCharacter(6, "Plain", "Plain"));
    EXPECT_EQ(TabPerso[6].Life, 0); // no LIFE_POINT: still a free slot
    EXPECT_FALSE(IsCharacterActive(TabPerso[6]));
    // An unknown class name is no error. It gives class -1, which counts as not belonging to the
    // hero's side.
    EXPECT_EQ(TabPerso[6].Class, -1);
    EXPECT_EQ(TabPerso[6].NotHeroClass, 1);
    EXPECT_EQ(TabPerso[6].ShadowMode, 0);
    // The 300 is limited to 255 and the missing green and blue count as 0, so the colour is red at
    // full alpha.
    EXPECT_EQ(TabPerso[6].TextColour, 0xFFFF0000u);

    Gen("cam1a", "LIFE_POINT : 10\r\nCLASS : ange\r\n");
    ASSERT_TRUE(LoadCharacter(7, "Cameraman", "cam1a"));
    EXPECT_EQ(CameramanSlot, 7);
    EXPECT_EQ(TabPerso[7].NotHeroClass, 0);

    // A missing file is reported by the return value and leaves the slot free. Only hero forms
    // treat it as fatal.
    EXPECT_FALSE(LoadCharacter(8, "Nobody", "Missing"));
    EXPECT_EQ(TabPerso[8].Life, 0);
}

// The name itself is judged, not the place it leads to. Parent steps, a drive letter and a leading
// slash of either kind are refused before any file is read.
TEST_F(CharacterLoaderTest, GenNamesOutsideTheGenFolderAreRefused) {
    // This file lies exactly where "../../secret" leads from the GEN folder, so a refusal cannot
    // be explained by a missing file. In the same way "sub/../Sub" would lead to a file that
    // exists.
    folder.Write("secret.GEN", "LIFE_POINT : 50\r\n");
    Gen("Sub", "LIFE_POINT : 50\r\n");
    for (const char* name : {"../../secret", "..", "sub/../Sub", "C:secret", "\\secret", "/secret"}) {
        EXPECT_FALSE(LoadCharacter(9, "x", name)) << name;
        EXPECT_EQ(TabPerso[9].Life, 0) << name;
    }
    const std::string longName(40, 'N');
    // The file carries the shortened name of 31 characters. Loading succeeds only if the name of
    // 40 is cut before the path is built, and the record then holds the same name as the file.
    Gen(std::string(31, 'N'), "LIFE_POINT : 20\r\n");
    EXPECT_TRUE(LoadCharacter(9, longName.c_str(), longName.c_str()));
    EXPECT_EQ(std::string(TabPerso[9].GenName), std::string(31, 'N'));
    EXPECT_EQ(std::string(TabPerso[9].Name), std::string(31, 'N'));
    EXPECT_EQ(TabPerso[9].Life, 20);
}

// The game cannot go on without a hero form, so LoadHeroForm throws where LoadCharacter would
// return false. The message has to name the file that failed.
TEST_F(CharacterLoaderTest, AHeroFormThatCannotLoadIsFatal) {
    try {
        LoadHeroForm(0, "Ruze");
        // Reached only when nothing was thrown. Without it the test would pass on a silent
        // failure.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("DATAS/GENs/Ruze.GEN"), std::string::npos) << e.what();
    }
    Gen("Vyra", "LIFE_POINT : 100\r\nCLASS : ANGE\r\n");
    EXPECT_NO_THROW(LoadHeroForm(1, "Vyra"));
}

// A restored record has its values but not its parts, so RebuildCharacterFromGen uses the GEN file
// for the model alone. Running the normal loader here would overwrite the saved life and radius.
TEST_F(CharacterLoaderTest, ARestoredRecordRebuildsItsModelFromItsGenFile) {
    Gen("Guard", "LIFE_POINT : 80\r\nCLASS : scor\r\nColRadius : 45\r\n");
    ASSERT_TRUE(LoadCharacter(4, "A guard", "Guard"));
    Perso& p = TabPerso[4];
    p.Model = FindSlotMeshTexture();
    TabObject3D[p.Model].refCount = 1;
    Zarngen::Material& material = TabObject3D[p.Model].materials.Insert("M").first->second;
    // These three differ from the GEN file and the defaults, so the checks at the end can tell the
    // saved values from reloaded ones.
    p.Life = 33;
    p.ColRadius = 12.0f;
    p.Transpa = 0.75f;

    // The save keeps the record; a later level left other parts in the slot.
    std::vector<std::uint8_t> image(PERSO_IMAGE_SIZE);
    SerializePersoImage(p, image.data());
    ResetCharacterSlot(4);
    DeserializePersoImage(p, image.data());
    // Eye points into the parts of the root. If the rebuild removed the parts but kept Eye, the
    // pointer would dangle.
    p.Eye = &brask_test::AddBone(p, "Stale");

    auto rebuild = [&](const char* genName) {
        std::strcpy(p.GenName, genName);
        // Alpha is set back to opaque before each attempt, so a changed value must come from that
        // attempt.
        material.diffuse.a = 1.0f;
        RebuildCharacterFromGen(4);
    };
    // No file, or a name outside the GEN folder: nothing happens.
    Gen("secret", "LIFE_POINT : 50\r\n");
    // The second name leads back to a GEN file that exists, so it is the form of the name that is
    // refused. A refusal must leave the old parts and Eye in place, since nothing would replace
    // them.
    for (const char* name : {"Missing", "../GENs/secret", ""}) {
        rebuild(name);
        EXPECT_EQ(p.Root.parts.size(), 1u) << name;
        EXPECT_NE(p.Eye, nullptr) << name;
        EXPECT_FLOAT_EQ(material.diffuse.a, 1.0f) << name;
    }

    rebuild("Guard");
    EXPECT_TRUE(p.Root.parts.empty()); // the old parts make way for the model
    EXPECT_EQ(p.Eye, nullptr);
    // Alpha is one minus the transparency: 1 - 0.75 = 0.25.
    EXPECT_FLOAT_EQ(material.diffuse.a, 0.25f); // the saved transparency
    // The record stays as saved: the GEN keys are not applied again.
    EXPECT_EQ(p.Life, 33);
    EXPECT_FLOAT_EQ(p.ColRadius, 12.0f);
    EXPECT_STREQ(p.Name, "A guard");
    EXPECT_EQ(p.Class, CLASS_SCOR);
}

// The script passes an index into the character names, an index into the GEN names and a slot. The
// two lists are independent of each other.
TEST_F(CharacterLoaderTest, AScriptCreatesACharacterFromTheLevelLists) {
    Gen("Guard", "LIFE_POINT : 80\r\n");
    Gen("Monk", "LIFE_POINT : 40\r\n");
    ResetLevelLists();
    CharacterIndex = {"The guard", "The monk"};
    // The order differs from the names on purpose. Index 1 gives "The monk" with the Guard file
    // and its life of 80, so swapping the lists or matching them by name would show.
    GenIndex = {"Monk", "Guard", "../secret"};

    EXPECT_TRUE(LoadCharacterFromScript(1, 1, 10));
    EXPECT_STREQ(TabPerso[10].Name, "The monk");
    EXPECT_STREQ(TabPerso[10].GenName, "Guard");
    EXPECT_EQ(TabPerso[10].Life, 80);

    // Indexes outside the lists and bad slots leave every slot alone.
    struct Case {
        std::int64_t name, gen;
        int slot;
    } bad[] = {{2, 0, 10}, {-1, 0, 10}, {0, 3, 10}, {0, -1, 10}, {0, 0, -1}, {0, 0, MAX_PERSO}};
    // Each row has one bad value: an index below zero or one past the end of its list, or a slot
    // on either side of the table. Slot 10 still holds the character made above, so an unwanted
    // load would be seen there.
    for (const Case& c : bad) {
        EXPECT_FALSE(LoadCharacterFromScript(c.name, c.gen, c.slot))
            << c.name << " " << c.gen << " " << c.slot;
        EXPECT_STREQ(TabPerso[10].Name, "The monk");
        EXPECT_EQ(TabPerso[10].Life, 80);
    }
    // A GEN name outside the GEN folder is refused by the loader.
    EXPECT_FALSE(LoadCharacterFromScript(0, 2, 11));
    EXPECT_EQ(TabPerso[11].Life, 0);
    ResetLevelLists();
}

// The result is packed as alpha, red, green, blue. Colour channels are limited to 0 to 255, but a
// negative alpha becomes 255, as -5 gives FF. Black is replaced by white and keeps its alpha, so
// 128 gives 80FFFFFF.
TEST(CharacterColours, ChannelsAreClampedAndBlackIsWhite) {
    EXPECT_EQ(CharacterTextColour(0, 0, 0, 255), 0xFFFFFFFFu);
    EXPECT_EQ(CharacterTextColour(0, 0, 0, 300), 0xFFFFFFFFu);
    EXPECT_EQ(CharacterTextColour(0, 0, 0, 128), 0x80FFFFFFu);
    EXPECT_EQ(CharacterTextColour(300, 0, 0, 255), 0xFFFF0000u);
    EXPECT_EQ(CharacterTextColour(-1, 16, 32, 64), 0x40FF1020u);
    EXPECT_EQ(CharacterTextColour(1, 2, 3, -5), 0xFF010203u);
}

// The search returns the lowest slot whose Life is 0, so setting Life is all it takes to occupy
// one. A full table throws instead of returning an index that a caller might use.
TEST_F(CharacterLoaderTest, TheSixtyFifthCharacterFindsNoSlot) {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        EXPECT_EQ(FindFreeCharacterSlot(), slot);
        TabPerso[slot].Life = 2;
    }
    try {
        FindFreeCharacterSlot();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No more character slot available !!!");
    }
    // Freeing a slot in the middle shows that the search starts from the beginning and does not
    // continue after the last slot given.
    TabPerso[40].Life = 0;
    EXPECT_EQ(FindFreeCharacterSlot(), 40);
}

// Releasing has to drop the references to the model and the animations, clear the parts and free
// the slot. It also shifts the base of the game clock, but only if a character was really there.
TEST_F(CharacterLoaderTest, ReleasingFreesTheSlotAndOnlyALiveOneStallsTheClock) {
    platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, 0);
    Zarngen::ClockInit();
    ResumeGameClock();
    const double base = GameClock.Base;
    // Time has to pass after the clock is resumed. Otherwise a stall would leave Base as it was,
    // and the two cases could not be told apart.
    platform::AdvanceTestClockSeconds(2.0);
    ReleaseCharacter(10); // free: nothing at all
    EXPECT_EQ(GameClock.Base, base);

    Perso& p = MakeCharacter(10, {A_STAT, A_WALK});
    ASSERT_EQ(PlayCharacterAnim(10, A_WALK, 0.0f), 1);
    // The animation and model indexes are kept aside, because the release sets them to -1 in the
    // record and their reference counts are checked afterwards.
    const int walk = p.AnimTable[0][A_WALK];
    ASSERT_EQ(TabAnimation[walk].refCount, 1);
    CameramanSlot = 10;
    p.Model = FindSlotMeshTexture();
    TabObject3D[p.Model].refCount = 1;
    const int model = p.Model;
    ReleaseCharacter(10);
    EXPECT_EQ(TabObject3D[model].refCount, 0);
    EXPECT_EQ(p.Model, -1); // the freed object slot is no longer the character's
    EXPECT_NE(GameClock.Base, base);
    EXPECT_EQ(p.Life, 0);
    EXPECT_TRUE(p.Root.parts.empty());
    EXPECT_EQ(p.AnimTable[0][A_WALK], -1);
    EXPECT_EQ(TabAnimation[walk].refCount, 0);
    // The released character was the cameraman, and the global must not go on naming a freed slot.
    EXPECT_EQ(CameramanSlot, -1);
}

// Placing writes the position, the previous position and the root transform together. If one were
// missed, the character would appear to have moved on its own between two frames.
TEST_F(CharacterLoaderTest, PlacingMovesRootAndPositionAndKeepsTheHeading) {
    Perso& p = MakeCharacter(3, {});
    p.Angles = 0x00123456;
    const Zarngen::CVector3 at{10.0f, -20.0f, 30.0f};
    PlacePersoAt(3, at);
    EXPECT_FLOAT_EQ(p.Pos.z, 30.0f);
    EXPECT_FLOAT_EQ(p.PrevPos.x, 10.0f);
    Zarngen::CVector3 world;
    Zarngen::GetWorldPosition(world, p.Root);
    EXPECT_FLOAT_EQ(world.y, -20.0f);
    // Only bits 12 to 23 are compared: 00123456 holds 123 there, and that part must be carried
    // over to PrevAngles.
    EXPECT_EQ(p.PrevAngles & 0xFFF000u, 0x123000u);
    EXPECT_TRUE(p.Flags & F_MOVING);
    EXPECT_FLOAT_EQ(CharacterPosition(3).x, 10.0f);
}

// The position comes from the head if there is one and otherwise from the record, while the
// direction comes from the root's rotation.
TEST_F(CharacterLoaderTest, AVoiceComesFromTheHeadAndFacesTheWayTheRootFaces) {
    Perso& p = MakeCharacter(4, {});
    p.Pos = {5.0f, 6.0f, 7.0f};
    Zarngen::CQuaternion turn;
    // A quarter turn about the vertical axis moves a facing along z onto x. The test takes the
    // absolute value, so it does not fix which way along x.
    turn.SetAxisAngle({0.0f, 1.0f, 0.0f}, 1.5707964f);
    p.Root.SetRotation(*Zarngen::RootTransform, turn);
    Zarngen::CVector3 position, facing;
    ASSERT_TRUE(GetCharacterSpeechPose(4, &position, &facing));
    EXPECT_FLOAT_EQ(position.y, 6.0f); // no head: the character's position
    EXPECT_NEAR(std::abs(facing.x), 1.0f, 1e-5f);
    EXPECT_NEAR(facing.z, 0.0f, 1e-5f);

    p.Head = &p.Root.parts.front();
    // The position is set relative to the root transform of the scene, which makes 170 a world
    // height, clearly apart from the 6 of the record.
    p.Head->SetPosition(*Zarngen::RootTransform, {1.0f, 170.0f, 2.0f});
    ASSERT_TRUE(GetCharacterSpeechPose(4, &position, &facing));
    EXPECT_FLOAT_EQ(position.y, 170.0f);
    EXPECT_FALSE(GetCharacterSpeechPose(64, &position, &facing));
}

// Hostility is looked up by the pair of classes and then cancelled by flags on the second
// character. A class outside the table, -1 or 10, is hostile to no one.
TEST(ClassRelations, HostilityFollowsTheTableAndTheFlags) {
    Perso a, b;
    const struct {
        int ca, cb;
        bool hostile;
    } cases[] = {
        {CLASS_HERO, CLASS_GAZE, true},  {CLASS_HERO, CLASS_MUMI, false}, {CLASS_GAZE, CLASS_HOWL, false},
        {CLASS_ELEC, CLASS_ELEC, false}, {CLASS_ELEC, CLASS_SCOR, true},  {CLASS_ANGE, CLASS_HOWL, true},
        {CLASS_HOWL, CLASS_ANGE, true},  {CLASS_SINK, CLASS_ELEC, true},  {-1, CLASS_HERO, false},
        {CLASS_HERO, -1, false},         {CLASS_HERO, 10, false}};
    for (const auto& c : cases) {
        a.Class = c.ca;
        b.Class = c.cb;
        EXPECT_EQ(IsHostile(a, b), c.hostile) << c.ca << " to " << c.cb;
    }
    // Pairs outside the table get the same relation, 3, as CLASS_ELEC towards itself, which the
    // cases above show is not hostile.
    EXPECT_EQ(ClassRelationOf(-1, -1), 3);
    EXPECT_EQ(ClassRelationOf(CLASS_ELEC, CLASS_ELEC), 3);
    EXPECT_EQ(ClassRelationOf(CLASS_HANG, CLASS_HANG), 1);
    a.Class = CLASS_HERO;
    b.Class = CLASS_GAZE;
    // Hero and gaze are hostile in the first case above, so the flag alone makes the difference.
    // The next assignment replaces F_NICE, which tests F_SEDUCING by itself.
    b.Flags = F_NICE;
    EXPECT_FALSE(IsHostile(a, b));
    b.Flags = F_SEDUCING;
    EXPECT_FALSE(IsHostile(a, b));
}

// The two attacks differ only in the animation they name. Starting the walk clears used on the one
// that names A_WALK and must leave the one for A_RUN armed.
TEST_F(CharacterLoaderTest, StartingAnAnimationDisarmsTheAttacksEndingWithIt) {
    Perso& p = MakeCharacter(2, {A_STAT, A_WALK});
    p.Attacks[0] = {1, 0, 44, 1, 0, 0, 10, 0.0f, 100.0f, A_WALK, 1, 1, nullptr};
    p.Attacks[1] = {1, 0, 44, 1, 0, 0, 10, 0.0f, 100.0f, A_RUN, 1, 1, nullptr};
    ASSERT_EQ(RequestCharacterAnim(2, A_WALK, 0.0f), 0);
    EXPECT_EQ(p.Attacks[0].used, 0);
    EXPECT_EQ(p.Attacks[1].used, 1);
}

} // namespace
