/*
 * Writes a small guard character into a temporary folder, as scene files plus a GEN file, loads it
 * with LoadCharacter and checks the records that the load fills. A character in TabPerso refers to
 * its model by a slot of TabObject3D and to its animations through AnimTable, whose entries by
 * group and animation are slots of TabAnimation. Those slots are shared and counted by reference,
 * so many checks compare counts after one character is loaded, released or loaded beside another.
 * The tables are global, which is why the fixture resets the characters before and after each
 * test.
 */
#include "game/data/character_models.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/data/gen_file.h"
#include "game/data/gen_writer.h"
#include "game/data/level_objects.h"
#include "game/data/object_slots.h"
#include "game/data/weapon_defs.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "models_fixture.h"

using namespace Brask;
using namespace brask_test;

namespace {

// Extends the slots fixture with the guard's model and three animation files. There is
// deliberately no file for the guard's A_RUN.
class CharacterModelsTest : public SlotsTest {
  protected:
    void SetUp() override {
        SlotsTest::SetUp();
        ResetCharacterTable();
        folder.Write("DATAS/PERSOS/GUARD/GUARD.DB", SceneBytes(CharacterModelScene()));
        // The number is the length that later appears as frameCount: 12 for STAT, 24 for WALK and
        // 8 for SHOOT. WALK also names the mesh node "Body", which gives it a mesh track that STAT
        // lacks.
        folder.Write("DATAS/PERSOS/GUARD/STAT.DB", SceneBytes(AnimScene(12)));
        folder.Write("DATAS/PERSOS/GUARD/WALK.DB", SceneBytes(AnimScene(24, {"Body"})));
        folder.Write("DATAS/PERSOS/GUARD/SHOOT.DB", SceneBytes(AnimScene(8)));
    }
    void TearDown() override {
        ResetCharacterTable();
        // A test may name a bullet "SLUG". Left in the table, the name would be found by the
        // attacks of later tests.
        for (BulletDef& def : TabBulletDef)
            def.name.clear();
        SlotsTest::TearDown();
    }
    // The guard's keys with the given GROUPANIM and ATTACK sections.
    static GenWriter GuardGen() {
        // Gives the top-level keys alone; each caller adds its own limits and sections before
        // writing the file.
        GenWriter gen;
        gen.Key("DIRECTORY", "DATAS/PERSOS/GUARD/").Key("NAME", "GUARD").Key("LIFE_POINT", 50);
        return gen;
    }
    void WriteGen(const std::string& name, const GenWriter& gen) {
        folder.Write("DATAS/GENs/" + name + ".GEN", gen.Text());
    }
    // The guard: group 0 standing and walking, group 1 standing and shooting
    // and a missing file.
    void WriteGuard() {
        GenWriter gen = GuardGen();
        gen.Key("MAXGROUPANIM", 2).Key("MAXATTACK", 2);
        // The odd extension of "walk.xyz" is replaced on loading, so the file found is WALK.DB.
        gen.Section("GROUPANIM", 0).Key("A_STAT", "STAT").Key("A_WALK", "walk.xyz");
        gen.Section("GROUPANIM", 1).Key("A_STAT", "STAT").Key("A_SHOOT", "SHOOT").Key("A_RUN", "NOFILE");
        // Names are given in lower case here to show that animation, attack type and frame are
        // matched without regard to case.
        gen.Section("ATTACK", 0)
            .Key("ATK_GROUPANIM", 1)
            .Key("ATK_ANIM", "a_shoot")
            .Key("ATK_TYPE", "gun")
            .Key("ATK_FRAME", "hand")
            .Key("ATK_IDFRAME", 3)
            .Key("ATK_TYPEBULLET", "SLUG")
            .Key("ATK_HIT", 25)
            .Key("ATK_DISTMIN", 100)
            .Key("ATK_DISTMAX", 900.5)
            .Key("ATK_ANIMEND", "A_STAT")
            .Key("ATK_FREQFIRE", 40)
            .Key("ATK_FREQMOVE", 60);
        // Leaves out most keys and names an unknown bullet, to show the defaults of an attack.
        gen.Section("ATTACK", 1).Key("ATK_TYPE", "SPHERE").Key("ATK_TYPEBULLET", "NOSUCH");
        WriteGen("Guard", gen);
    }
    // Returns the text of the fatal error, or an empty string when none was thrown. The result of
    // LoadCharacter itself is not looked at.
    std::string Fatal(const char* gen) {
        try {
            LoadCharacter(4, gen, gen);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(CharacterModelsTest, ModelPartsNodeMaskAndEnvironmentMaterial) {
    WriteGuard();
    ASSERT_TRUE(LoadCharacter(4, "Guard", "Guard"));
    const Perso& p = TabPerso[4];
    ASSERT_GE(p.Model, 0);
    ASSERT_EQ(p.Second.Count(), 2u);
    EXPECT_EQ(p.Second.parts.front().name, "Body");
    EXPECT_EQ(p.Root.Count(), 2u);
    EXPECT_EQ(p.MeshCount, 12); // the body box's faces
    EXPECT_EQ(p.BurnState, 0);
    for (std::uint8_t shown : p.MeshMask)
        ASSERT_EQ(shown, 1);
    ASSERT_NE(p.EnvMaterial, nullptr);
    EXPECT_EQ(p.EnvMaterial->name, "SKIN_env");
    // The pointer leads into the model's own material table and not to a copy, so it is tied to
    // the model in that slot.
    EXPECT_EQ(p.EnvMaterial, TabObject3D[p.Model].materials.Find("SKIN_env"));
}

TEST_F(CharacterModelsTest, NoModelFileLoadsNothingAndCountsNoFaces) {
    GenWriter gen;
    gen.Key("DIRECTORY", "DATAS/PERSOS/NONE/").Key("NAME", "NONE").Key("LIFE_POINT", 50);
    WriteGen("Ghost", gen);
    // A leftover value, so that the 0 below shows the load resets the count even without a model.
    TabPerso[4].MeshCount = 77;
    // A missing model is no failure: the load returns true and marks the character with model -1.
    ASSERT_TRUE(LoadCharacter(4, "Ghost", "Ghost"));
    EXPECT_EQ(TabPerso[4].Model, -1);
    EXPECT_EQ(TabPerso[4].MeshCount, 0);
    EXPECT_EQ(TabPerso[4].EnvMaterial, nullptr);
    EXPECT_EQ(TabPerso[4].Second.Count(), 0u);
}

TEST_F(CharacterModelsTest, GroupsFillTheTableWithOrderKindPriorityAndFrames) {
    WriteGuard();
    ASSERT_TRUE(LoadCharacter(4, "Guard", "Guard"));
    const Perso& p = TabPerso[4];
    const int stat = p.AnimTable[0][A_STAT];
    const int walk = p.AnimTable[0][A_WALK];
    const int shoot = p.AnimTable[1][A_SHOOT];
    ASSERT_GE(stat, 0);
    ASSERT_GE(walk, 0);
    ASSERT_GE(shoot, 0);
    // Both groups name the STAT file, so they share one slot, which therefore counts two
    // references.
    EXPECT_EQ(p.AnimTable[1][A_STAT], stat);
    EXPECT_EQ(p.AnimTable[1][A_RUN], -1); // missing file
    EXPECT_EQ(p.AnimTable[0][A_RUN], -1);
    // Group 2 lies beyond MAXGROUPANIM, and its entries stay at -1.
    EXPECT_EQ(p.AnimTable[2][A_STAT], -1);

    struct Row {
        int slot, refCount, order, kind, priority;
        float frames;
    };
    // The order numbers the files by first use. STAT takes 0, WALK 1 and SHOOT 2, and the second
    // mention of STAT uses up no number.
    const Row rows[] = {
        {stat, 2, 0, 1, 1, 12.0f},
        {walk, 1, 1, 5, 1, 24.0f},
        {shoot, 1, 2, 2, 50, 8.0f},
    };
    for (const Row& r : rows) {
        const AnimSlot& a = TabAnimation[r.slot];
        EXPECT_EQ(a.refCount, r.refCount) << r.slot;
        EXPECT_EQ(a.order, r.order) << r.slot;
        EXPECT_EQ(a.kind, r.kind) << r.slot;
        EXPECT_EQ(a.priority, r.priority) << r.slot;
        EXPECT_FLOAT_EQ(a.frameCount, r.frames) << r.slot;
    }
    // The key is the hash of the complete path with its final extension, so different spellings of
    // a file in GEN files lead to the same slot.
    EXPECT_EQ(TabAnimation[walk].key, PathHash("DATAS/PERSOS/GUARD/WALK.DB"));
    EXPECT_EQ(TabAnimation[walk].meshNodeTracks.size(), 1u);
    EXPECT_EQ(TabAnimation[walk].skeletonNodeTracks.size(), 1u);
    EXPECT_EQ(TabAnimation[stat].meshNodeTracks.size(), 0u);
}

TEST_F(CharacterModelsTest, ASecondCharacterSharesWhileTheFirstLivesAndLoadsByKeyAfterItDied) {
    WriteGuard();
    ASSERT_TRUE(LoadCharacter(4, "Guard", "Guard"));
    Perso& first = TabPerso[4];
    const int stat = first.AnimTable[0][A_STAT];
    const int walk = first.AnimTable[0][A_WALK];
    // An entry the GEN file does not give: only a copy of the table has it.
    first.AnimTable[5][A_STAT] = walk;
    // Each table entry stands for one reference, so an entry written by hand needs its count
    // raised by hand too.
    ++TabAnimation[walk].refCount;

    ASSERT_TRUE(LoadCharacter(5, "Guard 2", "Guard"));
    EXPECT_EQ(FindCharacterSharingGen(5), 4);
    EXPECT_EQ(TabPerso[5].AnimTable[5][A_STAT], walk);
    EXPECT_EQ(TabAnimation[stat].refCount, 4); // two entries each
    // The first character holds WALK twice, once through the entry added by hand. Copying its
    // table adds two more.
    EXPECT_EQ(TabAnimation[walk].refCount, 4);

    ReleaseCharacter(5);
    first.Life = 1; // dead: its body stays, its animations are not lent
    EXPECT_EQ(FindCharacterSharingGen(5), -1);
    ASSERT_TRUE(LoadCharacter(5, "Guard 2", "Guard"));
    EXPECT_EQ(TabPerso[5].AnimTable[5][A_STAT], -1);
    EXPECT_EQ(TabPerso[5].AnimTable[0][A_STAT], stat);
    EXPECT_EQ(TabPerso[5].AnimTable[0][A_WALK], walk);
    EXPECT_EQ(TabAnimation[stat].refCount, 4);
    // Releasing the copy brought the count back to 2. The table is now built from the GEN file,
    // which mentions WALK once, making 3.
    EXPECT_EQ(TabAnimation[walk].refCount, 3);
    EXPECT_EQ(TabAnimation[walk].order, 1); // still the first load's
}

TEST_F(CharacterModelsTest, AFileOfAnotherCharactersGroupIsSharedByKey) {
    WriteGuard();
    GenWriter other = GuardGen();
    other.Key("MAXGROUPANIM", 1);
    // Written with its extension here and without it in the guard's file; both must reach the slot
    // already loaded.
    other.Section("GROUPANIM", 0).Key("A_USER_10", "SHOOT.DB");
    WriteGen("Other", other);
    ASSERT_TRUE(LoadCharacter(4, "Guard", "Guard"));
    ASSERT_TRUE(LoadCharacter(6, "Other", "Other"));
    const int shoot = TabPerso[4].AnimTable[1][A_SHOOT];
    EXPECT_EQ(TabPerso[6].AnimTable[0][80], shoot);
    EXPECT_EQ(TabAnimation[shoot].refCount, 2);
    EXPECT_EQ(TabAnimation[shoot].kind, 2);
}

TEST_F(CharacterModelsTest, AttacksInKeyOrder) {
    // Set before the load, because the attack stores the index of the bullet and looks its name up
    // while loading.
    TabBulletDef[2].name = "SLUG";
    WriteGuard();
    ASSERT_TRUE(LoadCharacter(4, "Guard", "Guard"));
    Perso& p = TabPerso[4];
    EXPECT_EQ(p.MaxAttack, 2);
    EXPECT_EQ(p.RunningAttack, -1);
    const AttackDef& a = p.Attacks[0];
    EXPECT_EQ(a.used, 1);
    EXPECT_EQ(a.group, 1);
    EXPECT_EQ(a.anim, A_SHOOT);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.frameId, 3);
    EXPECT_EQ(a.bullet, 2);
    EXPECT_EQ(a.hit, 25);
    EXPECT_FLOAT_EQ(a.distMin, 100.0f);
    EXPECT_FLOAT_EQ(a.distMax, 900.5f);
    EXPECT_EQ(a.animEnd, A_STAT);
    EXPECT_EQ(a.freqFire, 40);
    EXPECT_EQ(a.freqMove, 60);
    ASSERT_NE(a.firePoint, nullptr);
    EXPECT_EQ(a.firePoint->name, "Hand");

    const AttackDef& b = p.Attacks[1];
    EXPECT_EQ(b.type, 3);
    EXPECT_EQ(b.anim, -1);
    EXPECT_EQ(b.animEnd, -1);
    // An unknown bullet name gives index 0, whereas an absent animation gives -1.
    EXPECT_EQ(b.bullet, 0);
    EXPECT_EQ(b.firePoint, nullptr);

    // The fire points again, as after a rebuilt model.
    p.Attacks[0].firePoint = nullptr;
    GenFile gen;
    std::string path = "DATAS/GENs/Guard.GEN";
    ASSERT_TRUE(gen.Open(path));
    // The result is 2 although only the first attack has a fire point, so it is not a count of
    // points found.
    EXPECT_EQ(ReadAttackFrames(4, gen), 2);
    EXPECT_EQ(p.Attacks[0].firePoint, FindSubObject(p.Root, "Hand"));
}

TEST_F(CharacterModelsTest, GroupAndAttackLimits) {
    struct Case {
        const char* key;
        int value;
        const char* message;
    };
    // Each limit is tried at its last accepted value and one above it: 30 and 31 groups, 10 and 11
    // attacks.
    const Case cases[] = {
        {"MAXGROUPANIM", 30, ""},
        {"MAXGROUPANIM", 31, "(LoadAllAnimPerso) MAX_GROUP_ANIM REACH!!!"},
        {"MAXATTACK", 10, ""},
        {"MAXATTACK", 11, "(InitGenAttackPerso) MAX_ATTACK REACH!!!"},
    };
    for (const Case& c : cases) {
        GenWriter gen = GuardGen();
        gen.Key(c.key, c.value);
        WriteGen("Limit", gen);
        EXPECT_EQ(Fatal("Limit"), c.message) << c.key << " " << c.value;
        // Runs after the refused loads as well, since they stopped partway and the next case uses
        // the same character.
        ReleaseCharacter(4);
    }
    GenWriter none = GuardGen();
    WriteGen("Limit", none);
    // Planted values that a load without MAXATTACK must leave alone.
    TabPerso[4].MaxAttack = 3;
    TabPerso[4].Attacks[0].used = 7;
    ASSERT_EQ(Fatal("Limit"), "");
    EXPECT_EQ(TabPerso[4].MaxAttack, 3); // no MAXATTACK: nothing changes
    EXPECT_EQ(TabPerso[4].Attacks[0].used, 7);
}

TEST_F(CharacterModelsTest, NameLookupsIgnoreCaseAndUpperCaseTheText) {
    // The whole text has to match: the trailing blank in "A_STAT " is not trimmed, so nothing is
    // found.
    const std::pair<std::string, int> anims[] = {
        {"a_walk", A_WALK}, {"A_USER_10", 80}, {"A_Stat_2", A_STAT_2},
        {"", -1},           {"A_NOPE", -1},    {"A_STAT ", -1},
    };
    for (auto [text, expected] : anims) {
        // The lookup converts its argument to upper case in place, even when it finds nothing,
        // hence the copy.
        std::string copy = text;
        EXPECT_EQ(FindAnimationByName(copy), expected) << text;
        for (char c : copy)
            EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
    }
    const std::pair<std::string, int> types[] = {
        {"hand", 0}, {"Gun", 1}, {"SPELL", 2}, {"sphere", 3}, {"GUNS", -1}, {"", -1},
    };
    for (auto [text, expected] : types) {
        std::string copy = text;
        EXPECT_EQ(FindAttackType(copy), expected) << text;
    }
}

} // namespace
