// The items lying in the level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/vector3.h"

namespace Brask {

constexpr int MAX_DROPPED_ITEMS = 50;
constexpr std::size_t DROPPED_ITEM_IMAGE_SIZE = 56;
// The item that keeps spinning once picked up.
constexpr int ITEM_KEEPS_SPINNING = 49;

// Dropped item states.
constexpr std::int32_t ITEM_FREE = 0;
constexpr std::int32_t ITEM_FALLING = 1;
constexpr std::int32_t ITEM_RESTING = 2;
constexpr std::int32_t ITEM_PICKED_UP = 3;

struct DroppedItem {
    std::int32_t state = 0;   // 0 free
    std::int32_t object = -1; // the definition's 3D object slot
    std::int32_t itemClass = 0;
    std::int32_t item = -1;
    std::int32_t quantity = 0;
    char room[3] = {};
    Zarngen::CVector3 position{0.0f, 0.0f, 0.0f};
    float spin = 0.0f;
    float lifetime = 0.0f; // 0 never vanishes; once picked up, the time since
    float glint = 0.0f;
    float floorY = 0.0f;
    float fallSpeed = 0.0f;  // units per frame
    std::uint32_t flags = 0; // 0x200: culled by the scripts (not saved)
};

extern DroppedItem TabItems[MAX_DROPPED_ITEMS];
// The slot being picked up, -1 when none.
extern int PickedUpItem;

// The slot, or -1 when every slot holds a permanent item or the item is unknown.
// quantity -1 and lifetime -1 take the definition's; falls 1 starts a fall.
int SpawnDroppedItem(int item, int quantity, const Zarngen::CVector3& position, float lifetime, int falls);
// The character's carried item dropped below its body; the slot or -1.
int DropCharacterItem(int slot);
void FreeDroppedItem(int slot);
// Frees every dropped item.
void FreeAllDroppedItems();
void ResetDroppedItems();
void SetDroppedItemPosition(int slot, const Zarngen::CVector3& position);
// The item definition whose name equals the text, or -1.
int FindItemByName(const char* name);
void UpdateDroppedItems();
// The hero's own dropped item (the one being picked up): whether there is one, and forgetting it.
bool HeroHasOwnDroppedItem();
void ForgetHeroDroppedItem();

// The saved 56 bytes: the 3D object word is written 0 and set again from the
// item index. Reading refuses a state or item index out of range (false,
// slot untouched).
void WriteDroppedItemImage(const DroppedItem& item, std::uint8_t out[DROPPED_ITEM_IMAGE_SIZE]);
bool ReadDroppedItemImage(int slot, const std::uint8_t in[DROPPED_ITEM_IMAGE_SIZE]);

void ResetDroppedItems();
} // namespace Brask
