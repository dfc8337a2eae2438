// The items lying in the level.
#pragma once

#include <cstdint>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

constexpr int MAX_DROPPED_ITEMS = 50;

struct DroppedItem {
    std::int32_t state = 0; // 0 free; 1 on the ground (with a shadow); 3 taken
    std::int32_t itemType = -1;
    std::int32_t itemDef = 0;
    char room[3] = {};
    Zarngen::CVector3 position{0.0f, 0.0f, 0.0f};
    float spin = 0.0f; // radians about y
    float floorHeight = 0.0f;
};

extern DroppedItem TabItems[MAX_DROPPED_ITEMS];

void FreeDroppedItem(int slot);

constexpr int MAX_SOULS = 10;
constexpr int SOUL_STATE_MODEL = 4;

// A soul floating in a room: the soul model in state 4, a sprite otherwise.
struct Soul {
    std::int32_t used = 0;
    char room[3] = {};
    std::int32_t state = 0;
    Zarngen::CTransform* transform = nullptr;
    Zarngen::CVector3 position{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
};
extern Soul TabSoul[MAX_SOULS];
// Frees every dropped item.
void FreeAllDroppedItems();

} // namespace Brask
