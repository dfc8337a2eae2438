// The items lying in the level.
#pragma once

#include <cstdint>

namespace Brask {

constexpr int MAX_DROPPED_ITEMS = 50;

struct DroppedItem {
    std::int32_t state = 0; // 0 free
};

extern DroppedItem TabItems[MAX_DROPPED_ITEMS];

void FreeDroppedItem(int slot);
// Frees every dropped item.
void FreeAllDroppedItems();

void ResetDroppedItems();
} // namespace Brask
