// The sample show's characters, animated objects and trajectories, loaded
// as the game loads them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/data/level_objects.h"
#include "game/data/level_scene.h"
#include "game/data/obj_anims.h"
#include "game/data/trajectories.h"
#include "game/data/weapon_defs.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/view/camera_behaviour.h"
#include "slots_fixture.h"
#include "tools/show/characters_content.h"
#include "tools/show/show_builder.h"

// After the scene header: its LevelName type, the lists' LevelName routine.
#include "game/data/level_files.h"

namespace brask_test {
namespace {

using namespace Brask;

// Each test builds the whole sample show into its own temporary folder and reads it back through
// the archives, so what is checked here is the written data together with the loaders.
class ShowModelsTest : public SlotsTest {
  protected:
    // The show has to be built before the loop below, because the archives it opens are the files
    // BuildShow has just written under the test folder. The character table is reset first so that
    // slots are filled from a known empty state.
    void SetUp() override {
        SlotsTest::SetUp();
        ResetCharacterTable();
        BraskShow::ShowOptions options;
        options.output = folder.Path();
        BraskShow::BuildShow(options);
        // A row may have no index path. The null pointer is replaced by an empty string before the
        // call.
        for (ArchiveId id : {ArchiveId::Gens, ArchiveId::Persos, ArchiveId::Objects, ArchiveId::Trajects})
            OpenArchive(id, ArchiveRowOf(id).dataPath,
                        ArchiveRowOf(id).indexPath ? ArchiveRowOf(id).indexPath : "");
    }
    // The tables filled by the tests are globals and outlive the fixture, so each is emptied by
    // hand. ObjAnimCount and TrajectIndex are plain variables and are cleared directly. The base
    // class goes last because it tears down the slots and the registry underneath.
    void TearDown() override {
        FreeAllTraject();
        FreeAllObjAnims();
        ObjAnimCount = 0;
        FreeAllCharacters();
        ResetCharacterTable();
        FreeAllBullets();
        ReleaseLevel();
        TrajectIndex.clear();
        SlotsTest::TearDown();
    }
};

// The scene is loaded first and the animated objects after it, then the trajectory list is read
// from the level's archive. Later steps use what the earlier ones left in the global tables.
TEST_F(ShowModelsTest, Level11LoadsItsObjectsAndTrajectoriesAfterItsScene) {
    LoadLevelScene(11, 0, 0);
    InitAllObjAnims(11);
    ASSERT_EQ(ObjAnimCount, 3);
    const std::pair<const char*, ObjAnimKind> objects[] = {
        {"AA_MIR2", OBJ_ANIM_MIRROR}, {"BB_WAT1", OBJ_ANIM_WATER}, {"CC_MAC1", OBJ_ANIM_PLAIN}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TabObjAnim[i].name, objects[i].first);
        EXPECT_EQ(TabObjAnim[i].kind, objects[i].second);
        EXPECT_EQ(TabObjAnim[i].used, 1);
        // The mirror's second node names its room.
        EXPECT_EQ(TabObjAnim[i].meshes.Count(), i == 0 ? 2u : 1u);
        // All three objects must point at the same animation slot for their first animation. That
        // sharing is why the slot's reference count is expected to be 3 below, one for each
        // object.
        EXPECT_EQ(TabObjAnim[i].anims[0], TabObjAnim[0].anims[0]);
    }
    EXPECT_EQ(TabObjAnim[2].animCount, 2);
    EXPECT_EQ(TabAnimation[TabObjAnim[0].anims[0]].refCount, 3);
    EXPECT_EQ(TabAnimation[TabObjAnim[0].anims[0]].meshNodeTracks.size(), 3u);
    EXPECT_FLOAT_EQ(TabAnimation[TabObjAnim[2].anims[1]].frameCount, 48.0f);

    // The list belongs to one level, so the level number is set and the level's archive selected
    // before ReadIndexList runs.
    CurrentLevel = 11;
    SelectArchive(ARCHIVE_LEVEL);
    ReadIndexList(LevelList::Trajectory);
    ASSERT_EQ(TrajectIndex.size(), 1u);
    InitAllTraject();
    // One name comes from the level's list and two from the global definitions, giving 1 + 2 = 3.
    // The "NULL" entry takes a slot and is counted although nothing is loaded into it.
    EXPECT_EQ(TrajectCount, 3);
    EXPECT_EQ(TabTraject[0].keyCount, 4); // the level's own
    EXPECT_EQ(TabTraject[1].keyCount, 6); // the global pan
    EXPECT_EQ(TabTraject[2].used, 0);     // "NULL"
}

TEST_F(ShowModelsTest, EveryCharacterLoadsWithAnAnimationForEachOneItPlays) {
    // The bullet definitions are loaded before the characters, since the attacks checked at the
    // end are compared with bullets looked up by name.
    InitAllBullets();
    int slot = 0;
    // Collects the animation slots used by all characters. As a set it keeps one entry for a slot
    // however many characters use it, which makes the sharing check after the loop possible.
    std::set<int> animSlots;
    for (const BraskShow::ShowCharacter& c : BraskShow::ShowCharacters()) {
        SCOPED_TRACE(c.genName);
        ASSERT_TRUE(LoadCharacter(slot, c.genName.c_str(), c.genName.c_str()));
        const Perso& p = TabPerso[slot];
        EXPECT_GT(p.Life, 1);
        ASSERT_GE(p.Model, 0);
        EXPECT_GT(p.MeshCount, 0);
        // The mesh count has an upper bound as well as a lower one: it may reach MAX_MESH_MASK but
        // not pass it.
        EXPECT_LE(p.MeshCount, MAX_MESH_MASK);
        EXPECT_EQ(p.Root.parts.front().name, BraskShow::SHOW_ROOT_BONE);
        EXPECT_NE(p.Eye, nullptr);
        EXPECT_NE(p.Torso, nullptr);
        EXPECT_NE(p.Head, p.Torso);
        EXPECT_NE(p.RightArm, nullptr);
        // Only the two heroes, in slots 0 and 1, have an environment material. The opponents and
        // the cameraman must have none.
        EXPECT_EQ(p.EnvMaterial != nullptr, slot < 2);
        for (int g = 0; g < c.groups; ++g)
            for (int n = 0; n < MAX_ANIM_IDS; ++n) {
                const int a = p.AnimTable[g][n];
                // Has to be an ASSERT: a is used as an index into TabAnimation right below, and -1
                // stands for a missing animation.
                ASSERT_GE(a, 0) << g << " " << AnimNameTable[n].name;
                animSlots.insert(a);
                EXPECT_EQ(TabAnimation[a].kind, AnimNameTable[n].kind);
                EXPECT_GT(TabAnimation[a].frameCount, 0.0f);
                const Zarngen::CAnimTrack* root = TabAnimation[a].tracks.Find(BraskShow::SHOW_ROOT_BONE);
                ASSERT_NE(root, nullptr);
                // An animation moves the character when the root bone's first and last position
                // keys differ in z. This must hold for names of the move kind and for no others,
                // or a character would drift in place or slide back.
                const bool moves =
                    root->positionKeys.back().position.z != root->positionKeys.front().position.z;
                EXPECT_EQ(moves, AnimNameTable[n].kind == ANIM_KIND_MOVE) << AnimNameTable[n].name;
            }
        // Groups the character does not declare stay at -1. Only the first entry of each such
        // group is looked at.
        for (int g = c.groups; g < MAX_ANIM_GROUPS; ++g)
            EXPECT_EQ(p.AnimTable[g][0], -1);
        ++slot;
    }
    // One file per animation name, shared by every character.
    EXPECT_EQ(animSlots.size(), static_cast<std::size_t>(MAX_ANIM_IDS));
    // Slots are handed out in list order from 0, so the sixth character of the show is the one
    // recorded as cameraman.
    EXPECT_EQ(CameramanSlot, 5);
    EXPECT_NE(HeroRecords[0].LeftFootProbes[4], nullptr);
    EXPECT_NE(HeroRecords[1].Weapon, nullptr);

    // The opponents' attacks name bullets and fire points of their models.
    const Perso& gazer = TabPerso[2];
    const Perso& scorcher = TabPerso[3];
    EXPECT_EQ(gazer.MaxAttack, 1);
    EXPECT_EQ(gazer.Attacks[0].bullet, FindBulletDef("B_COLT"));
    EXPECT_EQ(scorcher.MaxAttack, 2);
    EXPECT_EQ(scorcher.Attacks[1].bullet, FindBulletDef("B_FLECHE1"));
    EXPECT_EQ(scorcher.Attacks[1].anim, 44); // A_SHOOT_1
    for (const Perso* p : {&gazer, &scorcher})
        for (int i = 0; i < p->MaxAttack; ++i)
            EXPECT_NE(p->Attacks[i].firePoint, nullptr);
}

// Walks the root bone's events of all animations in the first character's group 0, parses each
// text and checks it against the key it hangs on.
TEST_F(ShowModelsTest, AnimationsCarryStepFireLineAndEffectEvents) {
    ASSERT_TRUE(LoadCharacter(0, "Ruze", "Ruze"));
    std::set<char> actions;
    for (int n = 0; n < MAX_ANIM_IDS; ++n) {
        const Zarngen::CAnimTrack* root =
            TabAnimation[TabPerso[0].AnimTable[0][n]].tracks.Find(BraskShow::SHOW_ROOT_BONE);
        for (const auto& [time, text] : root->events) {
            const AnimEvent e = ParseAnimEvent(text);
            ASSERT_NE(e.action, 0) << text;
            // The frame is written twice, in the event's text and as its key time, and the two
            // must agree.
            EXPECT_EQ(static_cast<float>(e.frame), time) << text;
            actions.insert(e.action);
            // An 'X' event carries a node name, which must exist in the character's skeleton.
            if (e.action == 'X') {
                EXPECT_NE(FindSubObject(TabPerso[0].Root, e.nodeName), nullptr);
            }
        }
    }
    // Compares the whole set, so an action letter that no animation uses fails the test just as an
    // unexpected one does.
    EXPECT_EQ(actions, (std::set<char>{'F', 'S', 'T', 'X'}));
}

} // namespace
} // namespace brask_test
