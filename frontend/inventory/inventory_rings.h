// The carried items' side of the inventory screen: where each entry floats on
// the three rings, which entry is selected and how the selection moves, and
// the drawing of the turning, bobbing items.
#pragma once

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "game/session/carried_items.h"

namespace Brask {

// The rings as the selection moves through them.
enum InventoryRing : int { SpellRing = 0, WeaponRing = 1, FoundRing = 2 };

// The entry that turns but never bobs.
constexpr int INVENTORY_STILL_ENTRY = 30;
// Where a weapon's ammunition floats, from the weapon, in the root frame.
constexpr float AMMO_OFFSET_X = 30.0f;
constexpr float AMMO_OFFSET_Y = 25.0f;
constexpr float AMMO_OFFSET_Z = 30.0f;

// Each carried entry's place in the inventory scene, by list index.
extern Zarngen::CTransform InventoryNodes[MAX_CARRIED_ITEMS];
// The ring the selection is on (0 spells, 1 weapons, 2 found items).
extern int InventoryCurrentRing;

// The number of entries of a ring (0 spells, 1 weapons, 2 found items); 0
// for any other value.
int InventoryRingEntryCount(int ring);
// True for the classes the selection may rest on (1, 2, 4, 5, 7 and 8).
bool IsSelectableItemClass(int itemClass);
// The selected entry, or none when the list has no selectable entry.
CarriedItem* SelectedInventoryEntry();
// The world position of an entry's node; the origin for an index outside
// the list.
Zarngen::CVector3 InventoryEntryPosition(int index);

// Makes the selection valid for the current list; with no selectable entry
// the selected index becomes -1 (no selection).
void SelectFirstInventoryEntry();
// Moves the selection by one entry, or onto the current ring after it
// changed (ringChange). A search that finds nothing after one full turn of
// the list leaves the selection and the ring as they were.
void StepInventorySelection(bool forward, bool ringChange);

// The shine pass's material (the "envmap" picture's texture), set up by the
// screen; none skips the shine pass.
extern Zarngen::Material* InventoryShineMaterial;

// Draws every carried entry for one frame with the inventory camera: the
// unselected ones under a dark veil, the selected one over it, then its
// additive shine unless it is a SPELL or a BOOK.
void DrawInventoryItems();
// One entry, plainly (turning and bobbing) or as the shine pass.
void DrawInventoryItem(int index, bool shine);
// The transform an entry is drawn at: its node turned by the item's angle
// and, for books and item 6, a quarter turn about x.
void BuildItemDrawTransform(int index, Zarngen::CTransform& out);

// Rings and selection back to the start (tests, new game).
void ResetInventoryRings();

} // namespace Brask
