// The release of the characters and the reset of the level in play.
#include <gtest/gtest.h>

#include "game/combat/bullets.h"
#include "game/combat/dropped_items.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/game_tables.h"
#include "game/data/item_defs.h"
#include "game/data/level_objects.h"
#include "game/data/level_zones.h"
#include "game/data/object_slots.h"
#include "game/data/weapon_defs.h"
#include "game/session/characters.h"

using namespace Brask;

namespace {

// Checks what releasing a level clears and what it keeps: characters from slot 5 and 63, bullets,
// effects, items, lights, zones and door sounds go, while the characters in slots 0 and 1 and the
// definitions stay. The tables are global and outlive a test, so the fixture resets them before
// and after. Living creates a character that owns one animation slot, which makes the return of
// that slot visible.
class LevelResetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetObjectSlots();
        ResetCharacterTable();
    }
    void TearDown() override {
        // FreeLevelData keeps the definitions on purpose, so the two marked by the test are
        // cleared by hand.
        TabBulletDef[0].used = 0;
        TabItemDef[0].used = 0;
        ResetCharacterTable();
        ResetObjectSlots();
    }
    // A living character holding one animation slot of its own.
    int Living(int slot) {
        TabPerso[slot].Life = 100;
        const int anim = FindSlotAnimation();
        // A count of 1 marks the animation slot as taken. Once a release brings it back to 0, the
        // search can hand the slot out again.
        TabAnimation[anim].refCount = 1;
        TabPerso[slot].AnimTable[0][0] = anim;
        return anim;
    }
};

TEST_F(LevelResetTest, TheLevelGoesTheHeroesAndDefinitionsStay) {
    const int heroAnim = Living(0);
    Living(1);
    const int guardAnim = Living(5);
    Living(63);
    // A nonzero state or kind marks an entry as used. High indexes such as 499 and 99 show that
    // clearing does not stop after the first few entries.
    TabBullet[3].state = 1;
    TabSfx[499].kind = 6;
    TabItems[4].state = 2;
    TabRealTimeLight[99].state = 1;
    CamZones.file = "DATAS/LEVEL11/ZONES/CAM.DB";
    ColZones.file = "DATAS/LEVEL11/ZONES/COL.DB";
    DoorSampleType.pairs.assign(4, DoorSamplePair{});
    TabBulletDef[0].used = 1;
    TabItemDef[0].used = 1;

    FreeLevelData();
    EXPECT_EQ(TabPerso[0].Life, 100);
    EXPECT_EQ(TabPerso[1].Life, 100);
    EXPECT_EQ(TabAnimation[heroAnim].refCount, 1);
    EXPECT_EQ(TabPerso[5].Life, 0);
    EXPECT_EQ(TabPerso[63].Life, 0);
    EXPECT_EQ(TabAnimation[guardAnim].refCount, 0);
    // The table entry must go back to -1 along with the count, or slot 5 would still point at an
    // animation that another character may receive.
    EXPECT_EQ(TabPerso[5].AnimTable[0][0], -1);
    EXPECT_EQ(TabBullet[3].state, 0);
    EXPECT_EQ(TabSfx[499].kind, 0);
    EXPECT_EQ(TabItems[4].state, 0);
    EXPECT_EQ(TabRealTimeLight[99].state, 0);
    EXPECT_TRUE(CamZones.file.empty());
    EXPECT_TRUE(ColZones.file.empty());
    EXPECT_TRUE(DoorSampleType.pairs.empty());
    EXPECT_EQ(TabBulletDef[0].used, 1);
    EXPECT_EQ(TabItemDef[0].used, 1);

    // The next level's characters take the freed slots again.
    EXPECT_EQ(FindFreeCharacterSlot(), 2);
    // Slots 0 and 1 still hold their animations, so the first free one is the one that slot 5 gave
    // back.
    EXPECT_EQ(Living(5), guardAnim);

    // Unlike FreeLevelData, this also takes slots 0 and 1 and drops their animation references.
    FreeAllCharacters();
    for (int slot : {0, 1, 5})
        EXPECT_EQ(TabPerso[slot].Life, 0) << slot;
    EXPECT_EQ(TabAnimation[heroAnim].refCount, 0);
}

} // namespace
