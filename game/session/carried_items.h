// The items the hero carries, shared by both forms, their inventory rings,
// and the item chosen in the inventory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Brask {

constexpr int MAX_CARRIED_ITEMS = 130;
constexpr std::size_t CARRIED_ITEM_HEAD_SIZE = 36;
constexpr int INVENTORY_RINGS = 3;

// Items these rules name.
constexpr int ITEM_FIRST_WEAPON = 0;
constexpr int ITEM_FIRST_SPELL = 20;
constexpr int ITEM_DRONE_CAMERA = 46;
constexpr int ITEM_DRONE_REMOTE = 77;
constexpr int ITEM_WINGS = 81;
constexpr int ITEM_SAVE = 82;
constexpr int ITEM_FORM_SWITCH = 83;
constexpr int ITEM_SEDUCTION = 84;
constexpr int ITEM_DRONE_SPELL = 89;

struct CarriedItem {
    // --- the saved head ---
    std::int32_t Class = 0;
    std::int32_t Item = 0;
    std::int32_t Count = 0;
    std::int32_t RingState[3] = {};
    float Phase = 0.0f;
    float SpinSpeed = 0.0f;
    float TargetSpin = 0.0f;
    // --- the inventory screen's, in memory ---
    float DisplayFrame = 0.0f;
};

struct CarriedItemList {
    CarriedItem Entries[MAX_CARRIED_ITEMS];
    int Count = 0;
    // Entries of class 1, of class 2, and of the other classes but 3 and 9.
    int RingCounts[INVENTORY_RINGS] = {};
};
extern CarriedItemList Inventory;

// Set by the inventory screen, applied by the next game frame.
extern int InventoryChosen;
extern int InventoryChosenIndex;
// The item the hero just put down (-1 none) and its use timer; scripts read it.
extern int UsedItem;
extern float ItemUseTimer;
extern int ItemUseTimerRunning;

// The ring of a class: 0, 1 or 2; -1 for classes on no ring.
int InventoryRingOf(int itemClass);

void ClearInventory();
int FindInventoryEntry(int item);
// Adds to the carried entry, else appends one; refused with a trace line
// when the list is full. False when refused.
bool AddInventoryItem(int item, int count);
void RemoveInventoryEntry(int index);
// The entry index, -1 when not carried.
int RemoveInventoryItem(int item, int count);
// One of the item from its first entry with a count; 1, or 0 when none.
int UseInventoryItem(int item);
// 1 with unlimited ammunition; otherwise spends one round of the weapon's
// ammunition item, 0 when there is none.
int WeaponHasAmmo(int weapon);

void UpdateChosenItem();
void UseChosenItem();
void UpdateItemUseTimer();

void SerializeCarriedItemHead(const CarriedItem& entry, std::uint8_t out[CARRIED_ITEM_HEAD_SIZE]);
void DeserializeCarriedItemHead(CarriedItem& entry, const std::uint8_t in[CARRIED_ITEM_HEAD_SIZE]);
// Empty when the head can be taken as it stands; otherwise the name of the
// first bad field.
std::string CheckCarriedItemHead(const std::uint8_t in[CARRIED_ITEM_HEAD_SIZE]);

// The list empty, nothing chosen or used (tests, new game).
void ResetCarriedItems();

} // namespace Brask
