// A new game: both forms, the starting inventory, the bonus show and the
// reset of the game state.
#include <gtest/gtest.h>

#include "game/data/game_tables.h"
#include "game/session/new_game.h"
#include "game/session/wings.h"
#include "tests/game/session/hero_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Fills the state with values a new game must not keep before each test. Checking against a fresh
// state would prove little, because many expected values could be there already.
class NewGameTest : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        MakeHeroes();
        // Leftovers of a game before.
        CurrentHeroForm = 1;
        // The wrong form is marked unusable and the second one is current, the reverse of the
        // expected start, so both flags have to be written.
        TabPerso[0].Flags |= F_UNVALID;
        TabPerso[0].Life = 3;
        HeroRecords[1].Magic = 5.0f;
        AddInventoryItem(7, 4);
        GameTable[40] = 9;
        PendingWeapon = 4;
        RunLock = 1;
        HeroControlEnabled = 0;
        FormSwitchRunning = 1;
    }
};

TEST_F(NewGameTest, BothFormsStartFromFixedValues) {
    StartNewGame();
    const Perso& ruze = TabPerso[0];
    const Perso& vyra = TabPerso[1];
    EXPECT_EQ(CurrentHeroForm, 0);
    EXPECT_EQ(ruze.Pos.x, -1542.0f);
    EXPECT_EQ(ruze.Pos.y, 0.0f);
    EXPECT_EQ(ruze.Pos.z, -2303.0f);
    EXPECT_EQ(ruze.Life, 100);
    EXPECT_EQ(vyra.Life, 100);
    EXPECT_EQ(HeroRecords[0].Magic, 100.0f);
    EXPECT_EQ(HeroRecords[1].Magic, 100.0f);
    EXPECT_EQ(ruze.Ctrl, CTRL_HERO);
    EXPECT_EQ(ruze.ViewDistance, 100000.0f);
    EXPECT_EQ(ruze.TimeDead, 8.0f);
    EXPECT_EQ(ruze.DefaultWeapon, 0);
    EXPECT_EQ(vyra.DefaultWeapon, 20);
    // The two forms are exclusive: the current one is valid and the waiting one carries F_UNVALID.
    EXPECT_FALSE(ruze.Flags & F_UNVALID);
    EXPECT_TRUE(vyra.Flags & F_UNVALID);
    EXPECT_EQ(vyra.ShrinkScale, 0.25f);
    EXPECT_EQ(WingSize, WINGS_SMALL);
    EXPECT_EQ(HeroRecords[0].CamNum, -1);

    // Two entries, the default weapons 0 and 20, also prove that the four pieces of item 7 are
    // gone.
    ASSERT_EQ(Inventory.Count, 2);
    EXPECT_EQ(GetInventoryCount(0), 1);
    EXPECT_EQ(GetInventoryCount(20), 1);
    EXPECT_EQ(OptionFlags & 0x400, 0u);
    EXPECT_EQ(LowestOfferedCamera, 1);
}

TEST_F(NewGameTest, TheGameStateWordsAreReset) {
    StartNewGame();
    for (int i = 0; i < GAME_TABLE_SIZE; ++i) {
        // Word 3 starts at 1 and the audience word at 10. The others are zero, including word 40,
        // which SetUp had set to 9.
        const int expected = i == 3 ? 1 : i == GAME_TABLE_AUDIENCE ? 10 : 0;
        EXPECT_EQ(GameTable[i], expected) << i;
    }
    EXPECT_EQ(PendingWeapon, -1);
    EXPECT_EQ(RunLock, 0);
    EXPECT_EQ(FormSwitchRunning, 0);
    EXPECT_EQ(ZoneCameraSwitch, 1);
    EXPECT_EQ(HeroControlEnabled, 1);
}

TEST_F(NewGameTest, TheBonusShowCarriesEverythingWithoutAmmunitionLimit) {
    BonusShow = 1;
    StartNewGame();
    // The switch is global and is put back right after the call, or the tests that follow would
    // start a bonus show too.
    BonusShow = 0;
    EXPECT_EQ(OptionFlags & 0x400, 0x400u);
    EXPECT_EQ(LowestOfferedCamera, 0);
    // The total covers 39 entries while the list below names 20 of them, so an extra or lost item
    // outside the list still shows.
    EXPECT_EQ(Inventory.Count, 39);
    const std::pair<int, int> counts[] = {
        {0, 1},  {20, 1}, {69, 1}, {72, 1},   {63, 1}, {74, 1},   {76, 1},  {91, 1},  {1, 1},   {11, 1},
        {21, 1}, {25, 1}, {84, 1}, {46, 999}, {77, 1}, {89, 999}, {40, 99}, {45, 99}, {78, 99}, {79, 99}};
    for (const auto& [item, count] : counts)
        EXPECT_EQ(GetInventoryCount(item), count) << item;
    // A count of 0 here means that these items are left out even though the show hands out nearly
    // everything else it is asked for.
    EXPECT_EQ(GetInventoryCount(73), 0);
    EXPECT_EQ(GetInventoryCount(12), 0);
    EXPECT_EQ(GetInventoryCount(26), 0);
}

} // namespace
} // namespace brask_test
