// The ring layout, the selection's moves and their one-turn limit, and the
// turning and bobbing of the drawn entries.
#include "tests/frontend/inventory/inventory_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Distance from the vertical axis. Height is left out, so the wave of a ring does not change the
// radius.
float Radius(const Zarngen::CVector3& p) {
    return std::sqrt(p.x * p.x + p.z * p.z);
}

// The angle between two entries as seen from the ring's axis, without a sign, from 0 to 180
// degrees. Both points must lie off the axis, or the division is by zero.
float DegreesBetween(const Zarngen::CVector3& a, const Zarngen::CVector3& b) {
    const float dot = (a.x * b.x + a.z * b.z) / (Radius(a) * Radius(b));
    // Rounding can push the cosine slightly beyond 1, where acos returns NaN; the clamp prevents
    // that.
    return std::acos(std::clamp(dot, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

using RingsTest = InventoryListTest;

// The wave is 2.5 high per weapon, so 7.5 for three, and runs four times round the ring. Entry 1
// stands at 7.5 x sin(480 degrees) = 6.5 and entry 2 at -6.5.
TEST_F(RingsTest, ThreeWeaponsLieOnRadius110With7Point5WavesAnd120DegreesApart) {
    Carry({I_TYPE_WEAPON, I_TYPE_WEAPON, I_TYPE_WEAPON});
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Radius(At(k)), 110.0f, 1e-3f) << k;
        EXPECT_NEAR(At(k).y, 7.5f * std::sin(8.0f * 3.14159265f * k / 3.0f), 1e-3f) << k;
    }
    EXPECT_NEAR(At(0).x, 110.0f, 1e-3f);
    EXPECT_NEAR(DegreesBetween(At(0), At(1)), 120.0f, 1e-2f);
    EXPECT_NEAR(DegreesBetween(At(1), At(2)), 120.0f, 1e-2f);
}

TEST_F(RingsTest, TheWeaponWaveStopsAt50) {
    std::vector<int> classes(24, I_TYPE_WEAPON);
    for (int k = 0; k < 24; ++k) {
        TabItemDef[k].type = I_TYPE_WEAPON;
        AddInventoryItem(k, 1);
    }
    // 2.5 x 24 = 60 would put entry 1 at 51.96.
    EXPECT_NEAR(At(1).y, 50.0f * std::sin(3.14159265f / 3.0f), 1e-3f);
    // With 24 entries the sine takes just the values 0 and plus or minus 0.866. A height of 60
    // would therefore reach 51.96 and break this bound, while the capped wave peaks at 43.3.
    for (int k = 0; k < 24; ++k)
        EXPECT_LE(std::fabs(At(k).y), 50.0f + 1e-3f) << k;
}

// Reloads and pages have no place of their own and do not count towards a ring's size: two found
// items give 82 although a page and two reloads are carried too. They copy the position of the
// entry before them, and a reload at the head of the list has none to copy.
TEST_F(RingsTest, SpellsFloatBelowFoundItemsAboveAndReloadsTakeThePlaceBefore) {
    Carry(
        {I_TYPE_RELOAD, I_TYPE_SPELL, I_TYPE_SPELL, I_TYPE_PAGE, I_TYPE_MEDIKIT, I_TYPE_RELOAD, I_TYPE_BOOK});
    EXPECT_EQ(At(0).x, 0.0f); // first in the list: the origin
    EXPECT_EQ(At(0).y, 0.0f);
    for (int i : {1, 2}) {
        EXPECT_FLOAT_EQ(At(i).y, -200.0f) << i;
        EXPECT_NEAR(Radius(At(i)), 90.0f, 1e-3f) << i; // 80 + 5 x 2
    }
    for (int i : {4, 6}) {
        EXPECT_FLOAT_EQ(At(i).y, 200.0f) << i;
        EXPECT_NEAR(Radius(At(i)), 82.0f, 1e-3f) << i; // 70 + 6 x 2
    }
    for (auto [entry, before] : {std::pair{3, 2}, std::pair{5, 4}}) {
        EXPECT_FLOAT_EQ(At(entry).x, At(before).x) << entry;
        EXPECT_FLOAT_EQ(At(entry).y, At(before).y) << entry;
        EXPECT_FLOAT_EQ(At(entry).z, At(before).z) << entry;
    }
}

TEST_F(RingsTest, Entry30TurnsButDoesNotBobWhileItsNeighbourDoes) {
    std::vector<int> classes(31, I_TYPE_MEDIKIT);
    for (int k = 0; k < 31; ++k) {
        TabItemDef[FOUND_ITEM + k].type = I_TYPE_MEDIKIT;
        AddInventoryItem(FOUND_ITEM + k, 1);
    }
    FrameTime = 0.1;
    // Speed and target are equal, so the easing leaves the speed at exactly 1 and the angle can be
    // computed.
    for (int i : {29, 30}) {
        Inventory.Entries[i].SpinSpeed = 1.0f;
        Inventory.Entries[i].TargetSpin = 1.0f;
    }
    // Both positions are taken before any drawing, since DrawInventoryItem moves the nodes.
    const Zarngen::CVector3 still = At(30), bobbing = At(29);
    DrawInventoryItem(30, false);
    DrawInventoryItem(29, false);
    EXPECT_FLOAT_EQ(At(30).y, still.y);
    EXPECT_NE(At(29).y, bobbing.y);
    Zarngen::CQuaternion q;
    InventoryNodes[30].GetRotation(q, *Zarngen::RootTransform);
    // A quaternion holds the sine of half the angle, so 0.1 rad appears as sin(0.05). The absolute
    // value accepts either sign, as q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(q.y), std::sin(0.05f), 1e-5f); // 0.1 s at 1 rad/s about y
}

// The step depends on drawn frames and not on time: 0 + 0.1 x 1 = 0.1, then 0.1 + 0.1 x 0.9 =
// 0.19.
TEST_F(RingsTest, TheSpinEasesATenthOfTheWayEachDrawnFrame) {
    Carry({I_TYPE_WEAPON});
    Inventory.Entries[0].TargetSpin = 1.0f;
    DrawInventoryItem(0, false);
    EXPECT_FLOAT_EQ(Inventory.Entries[0].SpinSpeed, 0.1f);
    DrawInventoryItem(0, false);
    EXPECT_FLOAT_EQ(Inventory.Entries[0].SpinSpeed, 0.19f);
}

using SelectionTest = InventoryListTest;

// The search passes over reloads, pages and shadows, and the class of the entry it stops at
// decides the ring.
TEST_F(SelectionTest, TheFirstSelectableEntryChoosesTheRing) {
    const struct {
        std::initializer_list<int> classes;
        int index, ring;
    } cases[] = {
        {{I_TYPE_RELOAD, I_TYPE_SPELL, I_TYPE_WEAPON}, 1, SpellRing},
        {{I_TYPE_PAGE, I_TYPE_SHADOW, I_TYPE_WEAPON}, 2, WeaponRing},
        {{I_TYPE_SHADOW, I_TYPE_BOOK}, 1, FoundRing},
    };
    for (const auto& c : cases) {
        ResetCarriedItems();
        Carry(c.classes);
        InventoryChosenIndex = 7; // outside the list: starts at 0
        SelectFirstInventoryEntry();
        EXPECT_EQ(InventoryChosenIndex, c.index);
        EXPECT_EQ(InventoryCurrentRing, c.ring);
    }
}

TEST_F(SelectionTest, ARingWithoutEntriesSendsTheSelectionToTheWeapons) {
    for (int ring : {SpellRing, FoundRing}) {
        ResetCarriedItems();
        Carry({I_TYPE_RELOAD, I_TYPE_WEAPON, I_TYPE_RELOAD});
        InventoryChosenIndex = 1;
        InventoryCurrentRing = ring;
        // The second argument is true when the ring has just been changed and false for a step
        // within it. As the requested ring is empty, the search falls back to the weapons and
        // lands on the one weapon again, which must keep spinning.
        StepInventorySelection(true, true);
        EXPECT_EQ(InventoryCurrentRing, WeaponRing) << ring;
        EXPECT_EQ(InventoryChosenIndex, 1) << ring;
        EXPECT_FLOAT_EQ(Inventory.Entries[1].TargetSpin, 1.0f);
    }
}

TEST_F(SelectionTest, StepsSkipShadowsOnTheFoundRingAndReloadsAndPagesEverywhere) {
    // List positions used below: 0 medikit, 1 shadow, 2 weapon, 3 page, 4 book, 5 weapon, 6
    // reload.
    Carry({I_TYPE_MEDIKIT, I_TYPE_SHADOW, I_TYPE_WEAPON, I_TYPE_PAGE, I_TYPE_BOOK, I_TYPE_WEAPON,
           I_TYPE_RELOAD});
    InventoryChosenIndex = 0;
    InventoryCurrentRing = FoundRing;
    StepInventorySelection(true, false);
    EXPECT_EQ(InventoryChosenIndex, 4); // past the shadow, the weapon and the page
    // A step must stop the entry it leaves as well as start the new one, or both would turn.
    EXPECT_FLOAT_EQ(Inventory.Entries[0].TargetSpin, 0.0f);
    EXPECT_FLOAT_EQ(Inventory.Entries[4].TargetSpin, 1.0f);
    StepInventorySelection(true, false);
    EXPECT_EQ(InventoryChosenIndex, 0); // wraps past the end
    StepInventorySelection(false, false);
    EXPECT_EQ(InventoryChosenIndex, 4); // backwards, wrapping below 0

    InventoryChosenIndex = 2;
    InventoryCurrentRing = WeaponRing;
    StepInventorySelection(false, false);
    EXPECT_EQ(InventoryChosenIndex, 5); // backwards past the medikit and the reload
    StepInventorySelection(true, false);
    EXPECT_EQ(InventoryChosenIndex, 2);
}

// A search that waits for a match would never end on these lists, so it has to give up after one
// turn. An index of -1 means no selection, and a step from there must leave both it and the ring
// alone.
TEST_F(SelectionTest, ListsWithoutASelectableEntryStopAfterOneTurn) {
    SelectFirstInventoryEntry(); // empty
    EXPECT_EQ(InventoryChosenIndex, -1);
    StepInventorySelection(true, false);
    EXPECT_EQ(InventoryChosenIndex, -1);

    Carry({I_TYPE_SHADOW, I_TYPE_SHADOW, I_TYPE_RELOAD});
    SelectFirstInventoryEntry();
    EXPECT_EQ(InventoryChosenIndex, -1);
    InventoryCurrentRing = FoundRing;
    StepInventorySelection(true, false);
    EXPECT_EQ(InventoryChosenIndex, -1);
    EXPECT_EQ(InventoryCurrentRing, FoundRing);
}

TEST_F(SelectionTest, AMoveThatFindsNothingLeavesTheSelectionWhereItWas) {
    Carry({I_TYPE_SPELL, I_TYPE_SHADOW});
    SelectFirstInventoryEntry();
    ASSERT_EQ(InventoryCurrentRing, SpellRing);
    // The caller changes the ring before the step looks for an entry. When neither that ring nor
    // the fallback to the weapons has one, the step must also undo the ring change, so that ring
    // and selected entry still belong together.
    InventoryCurrentRing = WeaponRing; // down from the spells: no weapon carried
    StepInventorySelection(true, true);
    EXPECT_EQ(InventoryChosenIndex, 0);
    EXPECT_EQ(InventoryCurrentRing, SpellRing);
    EXPECT_FLOAT_EQ(Inventory.Entries[0].TargetSpin, 1.0f);
}

} // namespace
} // namespace brask_test
