// Game-wide tables shared with the level scripts: GameTable, and the
// level's door sound-type pairs DoorSampleType.
#pragma once

#include <cstdint>
#include <vector>

namespace Brask {

constexpr int GAME_TABLE_SIZE = 128;
// Entries the game itself uses.
constexpr int GAME_TABLE_AUDIENCE = 10;  // TV audience rating, 0 to 100
constexpr int GAME_TABLE_HERO_FORM = 11; // the active hero form
constexpr int GAME_TABLE_DROP_ITEM = 99; // 1: the frame drops item 49 at the hero

// 128 signed ints that scripts set and read by index; kept by saves.
extern std::int32_t GameTable[GAME_TABLE_SIZE];

struct DoorSamplePair {
    int door = -1;       // index into the door table; -1 when the name matched no door
    int soundModel = -1; // 0 to 17
};

struct DoorSampleTable {
    int capacity = 0;
    int usedCount = 0;
    // capacity pairs, none after FreeDoorSampleTypes.
    std::vector<DoorSamplePair> pairs;

    // A new array of the capacity, every pair (-1, -1), none used. A
    // capacity of 0 keeps the array held.
    void Allocate(int newCapacity);
    // Sets the sound model of the door's first used pair, else appends a
    // pair; a full table grows by one pair.
    void Set(int door, int soundModel);
    // The sound model of the first used pair of the door; -1 without one.
    int SoundModelOf(int door) const;
};

extern DoorSampleTable DoorSampleType;

// Releases the pair array (the counts stay).
void FreeDoorSampleTypes();

// Zeroes GameTable and empties DoorSampleType (program start, tests).
void ResetGameTables();

} // namespace Brask
