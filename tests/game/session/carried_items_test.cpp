// The carried-item list, its rings, the chosen item by class and the saved
// entry head.
#include <gtest/gtest.h>

#include <array>

#include "game/combat/character_combat.h"
#include "game/combat/doors.h"
#include "game/session/carried_items.h"
#include "tests/game/session/hero_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Adds nothing to the hero fixture. It gives the list tests a name of their own, apart from those
// that need heroes in place.
class CarriedItemTest : public HeroTest {};

TEST_F(CarriedItemTest, AddRemoveAndUseTable) {
    struct Step {
        char op; // a add, r remove, u use
        int item;
        int n;
        int result; // -1 not checked
    };
    // One run of steps on an empty list and the entries that must remain, in order.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::pair<int, int>> after; // (item, count) in list order
    };
    // Removing returns 1 only when more was asked for than was carried: 10 of 3 gives 1, while 3
    // of 3 gives 0 although the entry goes as well. Using returns 1 if the item was carried and 0
    // if not.
    const Case cases[] = {
        {"adding to a carried item grows its count", {{'a', 40, 3, 1}, {'a', 40, 5, 1}}, {{40, 8}}},
        {"removing more than carried removes the entry",
         {{'a', 1, 1, 1}, {'a', 40, 3, 1}, {'r', 40, 10, 1}},
         {{1, 1}}},
        {"removing exactly the count removes the entry", {{'a', 40, 3, 1}, {'r', 40, 3, 0}}, {}},
        {"removing fewer shrinks the count", {{'a', 40, 3, 1}, {'r', 40, 2, 0}}, {{40, 1}}},
        {"removing what is not carried", {{'a', 40, 3, 1}, {'r', 41, 1, -1}}, {{40, 3}}},
        {"using the last one shifts the rest down",
         {{'a', 1, 1, 1}, {'a', 63, 1, 1}, {'a', 2, 1, 1}, {'u', 63, 0, 1}},
         {{1, 1}, {2, 1}}},
        {"using one of several", {{'a', 63, 2, 1}, {'u', 63, 0, 1}}, {{63, 1}}},
        {"using what is not carried", {{'a', 1, 1, 1}, {'u', 63, 0, 0}}, {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is global, so each case has to start by emptying it.
        ResetCarriedItems();
        for (const Step& s : c.steps) {
            const int r = s.op == 'a'   ? AddInventoryItem(s.item, s.n)
                          : s.op == 'r' ? RemoveInventoryItem(s.item, s.n)
                                        : UseInventoryItem(s.item);
            if (s.result != -1) {
                EXPECT_EQ(r, s.result) << s.op << " " << s.item;
            }
        }
        // Stops the test on a wrong length, since the loop below compares entry by entry.
        ASSERT_EQ(Inventory.Count, static_cast<int>(c.after.size()));
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(Inventory.Entries[i].Item, c.after[i].first);
            EXPECT_EQ(Inventory.Entries[i].Count, c.after[i].second);
            EXPECT_EQ(GetInventoryCount(c.after[i].first), c.after[i].second);
        }
        // The freed entry behind the list is zeroed.
        EXPECT_EQ(Inventory.Entries[Inventory.Count].Item, 0);
        EXPECT_EQ(Inventory.Entries[Inventory.Count].Count, 0);
    }
}

TEST_F(CarriedItemTest, RingCountersFollowTheClasses) {
    AddInventoryItem(1, 1);  // weapon
    AddInventoryItem(2, 1);  // weapon
    AddInventoryItem(20, 1); // spell
    AddInventoryItem(40, 9); // ammunition: on no ring
    AddInventoryItem(63, 1); // health
    AddInventoryItem(83, 1); // special
    // Weapons are counted on ring 0 and spells on ring 1. Health and special items share ring 2,
    // which gives 2. The ammunition appears in the list but on no counter.
    EXPECT_EQ(Inventory.RingCounts[0], 2);
    EXPECT_EQ(Inventory.RingCounts[1], 1);
    EXPECT_EQ(Inventory.RingCounts[2], 2);
    EXPECT_EQ(Inventory.Entries[0].Class, I_TYPE_WEAPON);
    EXPECT_EQ(Inventory.Entries[3].Class, I_TYPE_RELOAD);
    // The phase has no fixed value, so only its range is checked.
    const float phase = Inventory.Entries[0].Phase;
    EXPECT_GE(phase, 0.0f);
    EXPECT_LE(phase, 100.0f);
    RemoveInventoryItem(2, 1);
    RemoveInventoryItem(83, 1);
    // Ammunition was never counted on a ring, so removing it must leave the counters alone.
    RemoveInventoryItem(40, 9);
    EXPECT_EQ(Inventory.RingCounts[0], 1);
    EXPECT_EQ(Inventory.RingCounts[2], 1);
    ClearInventory();
    EXPECT_EQ(Inventory.Count, 0);
    EXPECT_EQ(Inventory.RingCounts[0] + Inventory.RingCounts[1] + Inventory.RingCounts[2], 0);
}

TEST_F(CarriedItemTest, AFullListRefusesANewItemButGrowsACarriedOne) {
    for (int i = 0; i < MAX_CARRIED_ITEMS; ++i)
        ASSERT_TRUE(AddInventoryItem(i, 1));
    EXPECT_FALSE(AddInventoryItem(130, 1));
    EXPECT_EQ(Inventory.Count, MAX_CARRIED_ITEMS);
    // A carried item needs no new entry, so its count can still grow from 1 to 3 when the list is
    // full.
    EXPECT_TRUE(AddInventoryItem(5, 2));
    EXPECT_EQ(GetInventoryCount(5), 3);
}

// WeaponHasAmmo does more than ask: a call that answers 1 also spends one piece of the weapon's
// reload item, so two pieces allow two shots.
TEST_F(CarriedItemTest, AmmunitionIsSpentUnlessUnlimited) {
    TabWeaponDef[3].reloadItem = 41;
    AddInventoryItem(41, 2);
    EXPECT_EQ(WeaponHasAmmo(3), 1);
    EXPECT_EQ(GetInventoryCount(41), 1);
    // With this option bit set the answer is 1 and nothing is spent, however often it is called.
    OptionFlags = 0x400;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(WeaponHasAmmo(3), 1);
    EXPECT_EQ(GetInventoryCount(41), 1);
    OptionFlags = 0;
    // Spends the last piece, which also removes the entry from the list. The next call finds
    // nothing and returns 0.
    EXPECT_EQ(WeaponHasAmmo(3), 1);
    EXPECT_EQ(WeaponHasAmmo(3), 0);
    EXPECT_EQ(FindInventoryEntry(41), -1);
}

// Needs both heroes in place, because the effect of a chosen item depends on the current form and
// acts on that form's character.
class ChosenItemTest : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        MakeHeroes();
    }
    // Puts the item in the list, marks its entry as chosen and runs one update, as one frame of
    // the game would. That update already counts as a frame for timers. The index is looked up
    // after adding, since earlier items shift the position.
    void Choose(int item, int count = 1) {
        AddInventoryItem(item, count);
        InventoryChosen = 1;
        InventoryChosenIndex = FindInventoryEntry(item);
        UpdateChosenItem();
    }
};

// Form 0 takes weapons and form 1 takes spells. A choice that does not suit the form leaves
// PendingWeapon at -1, but is still cleared, so it is not tried again on the next frame.
TEST_F(ChosenItemTest, WeaponsAndSpellsOnlyForTheirForm) {
    Choose(3);
    EXPECT_EQ(PendingWeapon, 3);
    EXPECT_EQ(InventoryChosen, 0);
    // Put back to -1 so that a refused choice can be told from the weapon accepted before.
    PendingWeapon = -1;
    Choose(21);
    EXPECT_EQ(PendingWeapon, -1); // a spell chosen by the first form
    CurrentHeroForm = 1;
    Choose(4);
    EXPECT_EQ(PendingWeapon, -1); // a weapon chosen by the second form
    EXPECT_EQ(InventoryChosen, 0);
    Choose(22);
    EXPECT_EQ(PendingWeapon, 22);
}

TEST_F(ChosenItemTest, SeductionAndFlightItemsOfTheSecondForm) {
    CurrentHeroForm = 1;
    // Item 84 starts the seduction and sets the animation to A_STAT_1. The character is still in
    // it when the flight item is chosen next.
    Choose(84);
    EXPECT_TRUE(TabPerso[1].Flags & F_SEDUCING);
    EXPECT_EQ(TabPerso[1].Anim, A_STAT_1);
    Choose(81);
    EXPECT_FALSE(TabPerso[1].Flags & F_FLYING); // not standing: no take-off
}

TEST_F(ChosenItemTest, SpecialItemsEmptyTheHandThenActByItem) {
    Perso& ruze = TabPerso[0];
    // A drawn weapon with its animation group must be given up first: the hand becomes empty (-1)
    // and group 7 falls back to 1.
    ruze.DrawnWeapon = 2;
    ruze.AnimGroup = 7;
    Choose(82);
    EXPECT_EQ(SaveScreenPending, 1);
    EXPECT_EQ(ruze.DrawnWeapon, -1);
    EXPECT_EQ(ruze.AnimGroup, 1);
    SaveScreenPending = 0;

    // Item 83 is chosen from the plain standing animation, and the form change must start in the
    // same update.
    ruze.AnimGroup = 0;
    PlayCharacterAnim(0, A_STAT, 0.0f);
    Choose(83);
    EXPECT_EQ(CurrentHeroForm, 1);
    EXPECT_EQ(FormSwitchRunning, 1);
    // The form change is undone by hand, so that the next item is again chosen by the first form.
    CurrentHeroForm = 0;
    FormSwitchRunning = 0;

    // At 0.25 per frame the choosing update and the two in the loop make 0.75, and the item is
    // still in use. The next update reaches 1.0, which ends the use and sets the timer back to 0.
    FrameTime = 0.25;
    Choose(70);
    EXPECT_EQ(UsedItem, 70);
    EXPECT_EQ(ItemUseTimerRunning, 1);
    EXPECT_EQ(HeroUseBusy, 1);
    EXPECT_EQ(GetInventoryCount(70), 1);    // put down, not used up
    for (int frame = 0; frame < 2; ++frame) // the choosing frame ran the timer too
        UpdateChosenItem();
    EXPECT_EQ(UsedItem, 70);
    UpdateChosenItem();
    EXPECT_EQ(UsedItem, -1);
    EXPECT_EQ(ItemUseTimerRunning, 0);
    EXPECT_EQ(ItemUseTimer, 0.0f);
}

TEST_F(ChosenItemTest, HealthHealsByTheDamageFactorAndIsUsed) {
    TabPerso[0].Life = 50;
    HeroDamageFactor = 1.5f;
    Choose(63, 2);
    // The gain is 20 times the damage factor: 20 x 1.5 = 30, so 50 becomes 80. One of the two
    // items is used up.
    EXPECT_EQ(TabPerso[0].Life, 80);
    EXPECT_EQ(GetInventoryCount(63), 1);
    // The factor is global and would change the healing in later tests.
    HeroDamageFactor = 1.0f;
}

TEST_F(ChosenItemTest, AChoiceOutsideTheListOrOfAnInertClassDoesNothing) {
    AddInventoryItem(40, 5);
    InventoryChosen = 1;
    // The list has a single entry, so index 3 points past its end. The choice must be dropped
    // without touching an entry.
    InventoryChosenIndex = 3;
    UpdateChosenItem();
    EXPECT_EQ(InventoryChosen, 0);
    Choose(41, 5); // ammunition
    // Ammunition can be chosen but has no effect of its own, so its count stays the same and no
    // item comes into use.
    EXPECT_EQ(GetInventoryCount(41), 5);
    EXPECT_EQ(UsedItem, -1);
}

TEST(CarriedItemHead, GoldenBytesAndTheLoaderCheck) {
    CarriedItem e;
    e.Class = 2;
    e.Item = 21;
    // Four different bytes, so that a wrong byte order shows in the result.
    e.Count = 0x01020304;
    e.RingState[0] = -1;
    e.RingState[1] = 5;
    e.RingState[2] = 0x7F;
    e.Phase = 1.0f;
    e.SpinSpeed = -2.0f;
    e.TargetSpin = 0.5f;
    e.DisplayFrame = 9.0f; // in memory only
    std::array<std::uint8_t, CARRIED_ITEM_HEAD_SIZE> bytes{};
    SerializeCarriedItemHead(e, bytes.data());
    // Nine values of four bytes each, lowest byte first: class, item, count, the three ring states
    // and the three floats. The count 0x01020304 therefore appears as 4, 3, 2, 1, and -1 as four
    // 0xFF bytes.
    const std::array<std::uint8_t, CARRIED_ITEM_HEAD_SIZE> golden = {
        2, 0, 0,    0, 21, 0, 0, 0, 4,    3,    2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0,
        0, 0, 0x7F, 0, 0,  0, 0, 0, 0x80, 0x3F, 0, 0, 0,    0xC0, 0,    0,    0, 0x3F};
    EXPECT_EQ(bytes, golden);
    CarriedItem back;
    DeserializeCarriedItemHead(back, bytes.data());
    EXPECT_EQ(back.Count, e.Count);
    EXPECT_EQ(back.RingState[0], -1);
    EXPECT_EQ(back.TargetSpin, 0.5f);
    // The display frame is not among the saved bytes, so the 9 set above must not come back.
    EXPECT_EQ(back.DisplayFrame, 0.0f);
    EXPECT_EQ(CheckCarriedItemHead(bytes.data()), "");

    // One damaged field: the byte offset of the value, what is written there and the name the
    // check must report.
    struct Bad {
        int offset;
        std::int32_t value;
        const char* field;
    };
    // Values just outside the item range are tried at both ends, 130 and -1. An empty answer would
    // mean that the head was accepted.
    for (const Bad& b : {Bad{0, 10, "class"}, Bad{0, -2, "class"}, Bad{4, 130, "item"}, Bad{4, -1, "item"},
                         Bad{8, -1, "count"}}) {
        auto broken = bytes;
        // Overwrites the four bytes lowest first, matching the saved format. The value is made
        // unsigned before shifting, so negative numbers are split into their plain bit pattern.
        for (int i = 0; i < 4; ++i)
            broken[b.offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(b.value) >> (8 * i));
        EXPECT_EQ(CheckCarriedItemHead(broken.data()), b.field) << b.offset << " " << b.value;
    }
}

} // namespace
} // namespace brask_test
