// The door sound-type pairs: allocation, update before append, growth past
// the capacity, lookups and the release that keeps the counts.
#include <gtest/gtest.h>

#include "game/data/game_tables.h"

using namespace Brask;

TEST(DoorSampleTypes, PairsAreUpdatedAppendedAndGrownWithoutOverrun) {
    ResetGameTables();
    DoorSampleType.Allocate(2);
    ASSERT_EQ(DoorSampleType.pairs.size(), 2u);
    for (const DoorSamplePair& p : DoorSampleType.pairs) {
        EXPECT_EQ(p.door, -1);
        EXPECT_EQ(p.soundModel, -1);
    }
    EXPECT_EQ(DoorSampleType.SoundModelOf(-1), -1); // unused pairs are never read

    DoorSampleType.Set(4, 7);
    DoorSampleType.Set(4, 9); // the same door: its pair changes
    EXPECT_EQ(DoorSampleType.usedCount, 1);
    EXPECT_EQ(DoorSampleType.SoundModelOf(4), 9);
    DoorSampleType.Set(-1, 3); // a name that matched no door
    DoorSampleType.Set(6, 1);  // beyond the capacity: the table grows
    EXPECT_EQ(DoorSampleType.usedCount, 3);
    EXPECT_EQ(DoorSampleType.capacity, 3);
    EXPECT_EQ(DoorSampleType.SoundModelOf(6), 1);
    EXPECT_EQ(DoorSampleType.SoundModelOf(-1), 3);
    EXPECT_EQ(DoorSampleType.SoundModelOf(5), -1);

    // Released: counts stay, nothing is read from the missing array.
    FreeDoorSampleTypes();
    EXPECT_TRUE(DoorSampleType.pairs.empty());
    EXPECT_EQ(DoorSampleType.usedCount, 3);
    EXPECT_EQ(DoorSampleType.SoundModelOf(4), -1);
    DoorSampleType.Allocate(0); // keeps the (missing) array, none used
    EXPECT_EQ(DoorSampleType.usedCount, 0);
    DoorSampleType.Set(2, 5);
    EXPECT_EQ(DoorSampleType.SoundModelOf(2), 5);

    GameTable[GAME_TABLE_AUDIENCE] = 40;
    ResetGameTables();
    EXPECT_EQ(GameTable[GAME_TABLE_AUDIENCE], 0);
    EXPECT_TRUE(DoorSampleType.pairs.empty());
    EXPECT_EQ(DoorSampleType.capacity, 0);
}
