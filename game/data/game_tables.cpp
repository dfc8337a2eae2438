/*
 * Stores global game tables, in which the door pairs in use fill the front of their array up to
 * usedCount, so Set and SoundModelOf scan just that part and the first match wins.
 */
#include "game/data/game_tables.h"

#include <algorithm>

namespace Brask {

std::int32_t GameTable[GAME_TABLE_SIZE] = {};
DoorSampleTable DoorSampleType;

void DoorSampleTable::Allocate(int newCapacity) {
    usedCount = 0;
    if (newCapacity <= 0) return;
    capacity = newCapacity;
    pairs.assign(static_cast<std::size_t>(newCapacity), DoorSamplePair());
}

void DoorSampleTable::Set(int door, int soundModel) {
    // FreeDoorSampleTypes empties the array but leaves usedCount, so the clamp turns a stale count
    // of, say, 5 into 0 here instead of indexing past the end.
    const int used = std::clamp(usedCount, 0, static_cast<int>(pairs.size()));
    for (int i = 0; i < used; ++i) {
        if (pairs[static_cast<std::size_t>(i)].door == door) {
            pairs[static_cast<std::size_t>(i)].soundModel = soundModel;
            return;
        }
    }
    if (used == static_cast<int>(pairs.size())) pairs.emplace_back();
    pairs[static_cast<std::size_t>(used)] = {door, soundModel};
    usedCount = used + 1;
    capacity = std::max(capacity, static_cast<int>(pairs.size()));
}

int DoorSampleTable::SoundModelOf(int door) const {
    const int used = std::clamp(usedCount, 0, static_cast<int>(pairs.size()));
    for (int i = 0; i < used; ++i)
        if (pairs[static_cast<std::size_t>(i)].door == door)
            return pairs[static_cast<std::size_t>(i)].soundModel;
    return -1;
}

void FreeDoorSampleTypes() {
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::vector<DoorSamplePair>().swap(DoorSampleType.pairs);
}

void ResetGameTables() {
    std::fill(std::begin(GameTable), std::end(GameTable), 0);
    DoorSampleType = DoorSampleTable();
}

} // namespace Brask
