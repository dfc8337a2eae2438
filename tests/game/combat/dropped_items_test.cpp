// Dropped items: the fall and its bounces, the take test, pick-ups, glints, lifetimes and recycling.
#include "game/combat/dropped_items.h"

#include <numbers>

#include "tests/game/combat/effects_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Extends the effect fixture with three item definitions for the tests to drop. Each has quantity
// 2 and a lifetime of 15 s, the values a spawned item takes when -1 is passed for them.
class DroppedItemsTest : public EffectsTest {
  protected:
    void SetUp() override {
        EffectsTest::SetUp();
        for (int i : {5, 6, ITEM_KEEPS_SPINNING}) {
            TabItemDef[i].quantity = 2;
            TabItemDef[i].lifeTime = 15.0f;
            TabItemDef[i].type = I_TYPE_MEDIKIT;
        }
        TabItemDef[5].name = "KEY";
        TabItemDef[6].name = "KEYS";
    }
    void TearDown() override {
        // Item definitions are global and outlive a test, so the names are cleared lest a later
        // FindItemByName still match them.
        for (int i : {5, 6, ITEM_KEEPS_SPINNING})
            TabItemDef[i].name.clear();
        EffectsTest::TearDown();
    }
};

TEST_F(DroppedItemsTest, ADropFrom300BouncesAtHalfSpeedUntilFourOrLessThenRests) {
    // Passing -1 for quantity and lifetime takes the definition's values. The last argument, 1,
    // starts the item falling; with 0 it rests at once at its own height.
    const int slot = SpawnDroppedItem(5, -1, {0.0f, 0.0f, 0.0f}, -1.0f, 1);
    ASSERT_EQ(slot, 0);
    DroppedItem& it = TabItems[slot];
    EXPECT_EQ(it.state, ITEM_FALLING);
    EXPECT_EQ(it.quantity, 2);
    EXPECT_EQ(it.lifetime, 15.0f);
    it.floorY = 300.0f; // y grows downward
    FrameTime = 1.0 / 64.0;
    int bounces = 0;
    float lastBounce = 0.0f;
    for (int f = 0; f < 100000 && it.state == ITEM_FALLING; ++f) {
        const float before = it.fallSpeed;
        UpdateDroppedItems();
        // A landing frame puts the item exactly on floorY, so equality marks a bounce. That frame
        // reverses and halves the speed held before the update, for example 40 to -20, with no
        // further fall added.
        if (it.position.y == it.floorY) {
            ++bounces;
            EXPECT_FLOAT_EQ(it.fallSpeed, -0.5f * before) << "bounce " << bounces;
            lastBounce = before;
        } else {
            ASSERT_LT(it.position.y, it.floorY);
        }
    }
    EXPECT_EQ(it.state, ITEM_RESTING);
    EXPECT_EQ(it.position.y, 300.0f);
    EXPECT_GE(bounces, 2);
    EXPECT_LE(std::fabs(it.fallSpeed), 4.0f);
    EXPECT_GT(std::fabs(lastBounce), 0.0f);
}

TEST_F(DroppedItemsTest, AnItemOverNothingRestsInRoomXXAndOnlyAHeroInXXTakesIt) {
    const int slot = SpawnDroppedItem(5, 1, {100.0f, 50.0f, 0.0f}, 0.0f, 0);
    EXPECT_STREQ(TabItems[slot].room, "XX");
    EXPECT_EQ(TabItems[slot].floorY, 50.0f);
    EXPECT_EQ(TabItems[slot].state, ITEM_RESTING);
    // Distance and height already fit, so the room alone holds the item back here.
    PlaceCharacter(0, {100.0f, 50.0f, 0.0f}, "AA");
    UpdateDroppedItems();
    EXPECT_EQ(TabItems[slot].state, ITEM_RESTING);
    std::memcpy(TabPerso[0].Room, "XX", 2);
    UpdateDroppedItems();
    EXPECT_EQ(TabItems[slot].state, ITEM_PICKED_UP);
    EXPECT_EQ(PickedUpItem, slot);
    EXPECT_TRUE(HeroHasOwnDroppedItem());
}

// The reach is 75 in the horizontal plane, bound included: offsets 45 and 60 give the square root
// of 2025 + 3600, which is exactly 75. Vertically the item may lie from 200 above the hero to 25
// below, as y grows downward. A hero with life 1 takes nothing, even at no distance.
TEST_F(DroppedItemsTest, TheTakeTestBounds) {
    struct Case {
        Zarngen::CVector3 offset; // item minus hero
        int heroLife;
        bool taken;
    };
    const Case cases[] = {
        {{75.0f, 0.0f, 0.0f}, 10, true},   {{45.0f, 0.0f, 60.0f}, 10, true},
        {{76.0f, 0.0f, 0.0f}, 10, false},  {{0.0f, 0.0f, -75.5f}, 10, false},
        {{0.0f, -200.0f, 0.0f}, 10, true}, {{0.0f, -201.0f, 0.0f}, 10, false},
        {{0.0f, 25.0f, 0.0f}, 10, true},   {{0.0f, 26.0f, 0.0f}, 10, false},
        {{0.0f, 0.0f, 0.0f}, 1, false},
    };
    for (const Case& c : cases) {
        // A fresh table keeps an item left by the case before from being taken in this one.
        ResetDroppedItems();
        PlaceCharacter(0, {10.0f, 10.0f, 10.0f}, "XX").Life = c.heroLife;
        const int slot =
            SpawnDroppedItem(5, 1, {10.0f + c.offset.x, 10.0f + c.offset.y, 10.0f + c.offset.z}, 0.0f, 0);
        UpdateDroppedItems();
        EXPECT_EQ(TabItems[slot].state == ITEM_PICKED_UP, c.taken)
            << c.offset.x << " " << c.offset.y << " " << c.offset.z << " life " << c.heroLife;
    }
}

TEST_F(DroppedItemsTest, ASecondPickUpEndsTheFirstSpinAtOnce) {
    PlaceCharacter(0, {0.0f, 0.0f, 0.0f}, "XX");
    const int first = SpawnDroppedItem(5, 1, {0.0f, 0.0f, 0.0f}, 0.0f, 0);
    const int second = SpawnDroppedItem(6, 1, {500.0f, 0.0f, 0.0f}, 0.0f, 0);
    UpdateDroppedItems();
    EXPECT_EQ(TabItems[first].state, ITEM_PICKED_UP);
    PlaceCharacter(0, {500.0f, 0.0f, 0.0f}, "XX");
    UpdateDroppedItems();
    EXPECT_EQ(TabItems[first].state, ITEM_FREE);
    EXPECT_EQ(TabItems[second].state, ITEM_PICKED_UP);
    EXPECT_EQ(PickedUpItem, second);

    // Three seconds of spin, then it goes.
    FrameTime = 0.5;
    // Five frames of 0.5 s make 2.5 s, and the short pick-up frame doesn't bring that to three.
    // The sixth does, which frees the slot and puts PickedUpItem back to -1.
    for (int f = 0; f < 5; ++f)
        UpdateDroppedItems();
    EXPECT_EQ(TabItems[second].state, ITEM_PICKED_UP);
    UpdateDroppedItems();
    EXPECT_EQ(TabItems[second].state, ITEM_FREE);
    EXPECT_EQ(PickedUpItem, -1);
}

TEST_F(DroppedItemsTest, Item49KeepsSpinning) {
    PlaceCharacter(0, {0.0f, 0.0f, 0.0f}, "XX");
    const int slot = SpawnDroppedItem(ITEM_KEEPS_SPINNING, 1, {0.0f, 0.0f, 0.0f}, 0.0f, 0);
    UpdateDroppedItems();
    FrameTime = 0.5;
    // Ten seconds go by, well past the three after which another item is freed, and the angle has
    // to stay wrapped within one turn.
    for (int f = 0; f < 20; ++f) {
        UpdateDroppedItems();
        ASSERT_GE(TabItems[slot].spin, 0.0f);
        ASSERT_LT(TabItems[slot].spin, 2.0f * std::numbers::pi_v<float>);
    }
    EXPECT_EQ(TabItems[slot].state, ITEM_PICKED_UP);
    EXPECT_EQ(PickedUpItem, slot);
}

TEST_F(DroppedItemsTest, AFullTableRecyclesTheItemNearestToVanishing) {
    // Slots 0 to 9 get lifetime 0, which keeps them out of recycling, and the others get 20 or
    // more. Slots 20 and 30, cut to 1.0 below, are then nearest to their end. Once every lifetime
    // is 0, a full table refuses the spawn with -1.
    for (int i = 0; i < MAX_DROPPED_ITEMS; ++i)
        ASSERT_EQ(SpawnDroppedItem(5, 1, {0.0f, 0.0f, 0.0f}, i < 10 ? 0.0f : 10.0f + i, 0), i);
    TabItems[20].lifetime = 1.0f;
    TabItems[30].lifetime = 1.0f; // a tie: the first one goes
    EXPECT_EQ(SpawnDroppedItem(6, 1, {0.0f, 0.0f, 0.0f}, 0.0f, 0), 20);
    EXPECT_EQ(TabItems[20].item, 6);
    for (DroppedItem& it : TabItems)
        it.lifetime = 0.0f;
    EXPECT_EQ(SpawnDroppedItem(6, 1, {0.0f, 0.0f, 0.0f}, 0.0f, 0), -1);
    EXPECT_EQ(SpawnDroppedItem(-1, 1, {0.0f, 0.0f, 0.0f}, 0.0f, 0), -1);
}

TEST_F(DroppedItemsTest, ARestingItemGlintsAndVanishesAtTheEndOfItsLifetime) {
    PlaceCharacter(0, {1000.0f, 0.0f, 0.0f}, "XX");
    const int slot = SpawnDroppedItem(5, 1, {0.0f, 0.0f, 0.0f}, 3.0f, 0);
    // A glint of 0.5 runs out in the first 0.5 s frame. That starts effect 8 five units above the
    // item and a light 55 units above it, then sets a new wait of at least 2.
    TabItems[slot].glint = 0.5f;
    FrameTime = 0.5;
    UpdateDroppedItems();
    ASSERT_EQ(TabSfx[0].kind, 1);
    EXPECT_EQ(TabSfx[0].effect, 8);
    EXPECT_EQ(TabSfx[0].sizeEnd, 64.0f);
    EXPECT_STREQ(TabSfx[0].room, "XX");
    EXPECT_FLOAT_EQ(WorldPos(TabSfx[0].node).y, -5.0f);
    EXPECT_EQ(TabRealTimeLight[0].definition, 1);
    EXPECT_FLOAT_EQ(WorldPos(TabRealTimeLight[0].light.frame).y, -55.0f);
    EXPECT_GE(TabItems[slot].glint, 2.0f);
    // With the glint frame these make 2.5 of the 3 seconds, so the item still rests; the next
    // update uses up the lifetime.
    for (int f = 0; f < 4; ++f)
        UpdateDroppedItems();
    EXPECT_EQ(TabItems[slot].state, ITEM_RESTING);
    UpdateDroppedItems();
    EXPECT_EQ(TabItems[slot].state, ITEM_FREE);
}

TEST_F(DroppedItemsTest, NamesMatchInLengthAndBytesAndACarriedItemDropsBelowTheBody) {
    EXPECT_EQ(FindItemByName("KEY"), 5);
    EXPECT_EQ(FindItemByName("KEYS"), 6);
    EXPECT_EQ(FindItemByName("KE"), -1);
    EXPECT_EQ(FindItemByName(nullptr), -1);
    Perso& p = PlaceCharacter(4, {0.0f, 500.0f, 0.0f});
    EXPECT_EQ(DropCharacterItem(4), -1);
    p.CarriedItem = 6;
    const int slot = DropCharacterItem(4);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(TabItems[slot].item, 6);
    EXPECT_EQ(TabItems[slot].state, ITEM_FALLING);
    // The body is at y 500, so the item starts 100 units higher and falls from there.
    EXPECT_EQ(TabItems[slot].position.y, 400.0f);
    EXPECT_EQ(TabItems[slot].quantity, 2);
}

} // namespace
} // namespace brask_test
