// The carried-item list and its rings, the chosen item and the use timer.
#include "game/session/carried_items.h"

#include "engine/core/debug_trace.h"
#include "frontend/inventory/inventory_pictures.h"
#include "frontend/menu/option_flags.h"
#include "game/combat/character_combat.h"
#include "game/combat/doors.h"
#include "game/combat/dropped_items.h"
#include "game/combat/effects.h"
#include "game/combat/hero_weapons.h"
#include "game/data/item_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_forms.h"
#include "game/session/record_bytes.h"
#include "game/session/wings.h"
#include "game/view/camera_behaviour.h"
#include "platform/system/game_random.h"

namespace Brask {

// Only the first Count entries are live. RingCounts follows them through CountRing, so entries
// should be added and removed with the functions below.
CarriedItemList Inventory;
int InventoryChosen = 0;
int InventoryChosenIndex = 0;
int UsedItem = -1;
float ItemUseTimer = 0.0f;
int ItemUseTimerRunning = 0;

namespace {

constexpr std::uint32_t OPTION_UNLIMITED_AMMO = 0x400;

// An item outside the definition table gets the unknown class instead of reading past the table.
int ItemClass(int item) {
    return item >= 0 && item < MAX_ITEM_DEFS ? TabItemDef[item].type : I_TYPE_UNKNOWN;
}

void CountRing(int itemClass, int delta) {
    const int ring = InventoryRingOf(itemClass);
    if (ring >= 0) Inventory.RingCounts[ring] += delta;
}

void PutInt(std::uint8_t* out, std::int32_t v) {
    PutLe32(out, static_cast<std::uint32_t>(v));
}
std::int32_t GetInt(const std::uint8_t* in) {
    return static_cast<std::int32_t>(GetLe32(in));
}

// Draws the hero's hand empty before a special item is used.
void EmptyHeroHand() {
    Perso& hero = TabPerso[CurrentHeroForm];
    if (hero.DrawnWeapon != -1) {
        if (CurrentHeroForm == 0)
            PutAwayHeroWeapon();
        else
            ClearHeroWeapon();
        // Keeps only the lowest bit of the group: group 5 becomes 1 and group 4 becomes 0.
        hero.AnimGroup &= 1;
    }
    // Played directly, because RequestCharacterAnim could refuse idle while a clip of higher
    // priority runs.
    PlayCharacterAnim(CurrentHeroForm, A_STAT, 0.0f);
}

// Saving and form switching leave the carried count alone, and the remote spends a drone camera
// rather than itself. Any other item is put down in the world and starts the one-second use timer.
void UseSpecialItem(int item) {
    EmptyHeroHand();
    if (item == ITEM_SAVE) {
        SaveScreenPending = 1;
    } else if (item == ITEM_FORM_SWITCH) {
        SwitchHeroForm(0);
    } else if (item == ITEM_DRONE_REMOTE) {
        // The remote needs the drone camera, and only the first form flies it.
        if (GetInventoryCount(ITEM_DRONE_CAMERA) > 0 && CurrentHeroForm == 0 && EnterDroneView())
            UseInventoryItem(ITEM_DRONE_CAMERA);
    } else {
        UsedItem = item;
        ItemUseTimer = 1.0f;
        ItemUseTimerRunning = 1;
        HeroUseBusy = 1;
        HeroUseDelay = 0.5f;
        const int dropped = SpawnDroppedItem(item, 1, TabPerso[CurrentHeroForm].Pos, 0.0f, 0);
        // The spawn result is used as an index only when it lies inside TabItems.
        if (dropped >= 0 && dropped < MAX_DROPPED_ITEMS) {
            PickedUpItem = dropped;
            TabItems[dropped].state = 3;
        }
    }
}

// Items 20 to 25 are drawn like weapons through PendingWeapon. Of the other spells only the drone
// one is used up.
void UseSpell(int item) {
    if (item >= 20 && item <= 25) {
        PendingWeapon = item;
    } else if (item == ITEM_WINGS) {
        ToggleFlight();
    } else if (item == ITEM_SEDUCTION) {
        if (TabPerso[1].Flags & F_SEDUCING)
            EndSeduction();
        else
            StartSeduction();
    } else if (item == ITEM_DRONE_SPELL) {
        // The item is spent only after the drone view has really been entered.
        if (EnterDroneView()) UseInventoryItem(ITEM_DRONE_SPELL);
    }
}

} // namespace

int InventoryRingOf(int itemClass) {
    if (itemClass == I_TYPE_WEAPON) return 0;
    if (itemClass == I_TYPE_SPELL) return 1;
    if (itemClass == I_TYPE_RELOAD || itemClass == I_TYPE_PAGE) return -1;
    return 2;
}

// Old entry contents stay in the array, which is harmless to the searches because they stop at
// Count. ResetCarriedItems wipes the entries as well.
void ClearInventory() {
    Inventory.Count = 0;
    for (int& ring : Inventory.RingCounts)
        ring = 0;
}

int FindInventoryEntry(int item) {
    for (int i = 0; i < Inventory.Count; ++i)
        if (Inventory.Entries[i].Item == item) return i;
    return -1;
}

int GetInventoryCount(int item) {
    const int i = FindInventoryEntry(item);
    return i < 0 ? 0 : Inventory.Entries[i].Count;
}

// A full list refuses only items not yet carried; the count of a carried one can still grow.
bool AddInventoryItem(int item, int count) {
    const int i = FindInventoryEntry(item);
    if (i >= 0) {
        Inventory.Entries[i].Count += count;
    } else {
        if (Inventory.Count >= MAX_CARRIED_ITEMS) {
            Zarngen::TraceMessage("Inventory full: item %d not added", item);
            return false;
        }
        CarriedItem& entry = Inventory.Entries[Inventory.Count++];
        // The slot may hold values from an earlier use, so it is reset before being filled.
        entry = CarriedItem{};
        entry.Class = ItemClass(item);
        entry.Item = item;
        entry.Count = count;
        // A random start from 0 to 100, so that entries differ in phase; a draw of 16383 gives
        // about 50.
        entry.Phase = static_cast<float>(platform::GameRandom()) / 32767.0f * 100.0f;
        CountRing(entry.Class, 1);
    }
    ArrangeInventoryRings();
    return true;
}

// Later entries move down one place to keep their order, so an index held from before the call may
// now mean another item.
void RemoveInventoryEntry(int index) {
    if (index < 0 || index >= Inventory.Count) return;
    // The class has to be read before the shift below overwrites this entry.
    CountRing(Inventory.Entries[index].Class, -1);
    for (int i = index; i + 1 < Inventory.Count; ++i)
        Inventory.Entries[i] = Inventory.Entries[i + 1];
    Inventory.Entries[Inventory.Count - 1] = CarriedItem{};
    --Inventory.Count;
    ArrangeInventoryRings();
}

// Taking as many as are carried, or more, removes the entry: 5 from a count of 3 leaves none. The
// returned index is where the entry was, and after a removal the next entry may stand there.
int RemoveInventoryItem(int item, int count) {
    const int i = FindInventoryEntry(item);
    if (i < 0) return -1;
    if (count >= Inventory.Entries[i].Count)
        RemoveInventoryEntry(i);
    else
        Inventory.Entries[i].Count -= count;
    return i;
}

int UseInventoryItem(int item) {
    for (int i = 0; i < Inventory.Count; ++i) {
        CarriedItem& entry = Inventory.Entries[i];
        if (entry.Item != item || entry.Count <= 0) continue;
        // After a removal the reference would name the following entry, so the function returns at
        // once.
        if (--entry.Count == 0) RemoveInventoryEntry(i);
        return 1;
    }
    return 0;
}

int WeaponHasAmmo(int weapon) {
    // Tested before the weapon range, so with this option on any weapon number gives 1 and nothing
    // is spent.
    if (OptionFlags & OPTION_UNLIMITED_AMMO) return 1;
    if (weapon < 0 || weapon >= MAX_WEAPON_DEFS) return 0;
    return UseInventoryItem(TabWeaponDef[weapon].reloadItem);
}

// The choice is handled first, so a use timer it starts already loses this frame's time.
void UpdateChosenItem() {
    if (InventoryChosen == 1) UseChosenItem();
    if (ItemUseTimerRunning == 1) UpdateItemUseTimer();
}

void UseChosenItem() {
    // The list may have shrunk since the choice was made, so a stale index just drops the choice.
    if (!InventoryChosen || InventoryChosenIndex < 0 || InventoryChosenIndex >= Inventory.Count) {
        InventoryChosen = 0;
        return;
    }
    InventoryChosen = 0;
    // A new choice cancels the use still being timed, before the item's own rule may start the
    // timer again.
    ItemUseTimerRunning = 0;
    UsedItem = -1;
    // Taken as a copy because using an item can remove its entry and shift the list. Weapons and
    // the camera work only for form 0, spells only for form 1; in the wrong form the choice is
    // dropped without spending anything.
    const CarriedItem entry = Inventory.Entries[InventoryChosenIndex];
    switch (entry.Class) {
    case I_TYPE_WEAPON:
        if (CurrentHeroForm == 0) PendingWeapon = entry.Item;
        break;
    case I_TYPE_SPELL:
        if (CurrentHeroForm == 1) UseSpell(entry.Item);
        break;
    case I_TYPE_CAMERA:
        if (CurrentHeroForm == 0 && EnterDroneView()) UseInventoryItem(entry.Item);
        break;
    case I_TYPE_DUMMY:
        UseSpecialItem(entry.Item);
        break;
    case I_TYPE_MEDIKIT:
        // The amount is cut to a whole number: a factor of 1.5 heals 30 and 0.33 heals 6.
        HealCharacter(CurrentHeroForm, static_cast<int>(HeroDamageFactor * 20.0f));
        UseInventoryItem(entry.Item);
        break;
    default:
        break;
    }
}

void UpdateItemUseTimer() {
    if (!ItemUseTimerRunning) return;
    ItemUseTimer -= static_cast<float>(FrameTime);
    if (ItemUseTimer <= 0.0f) {
        ItemUseTimer = 0.0f;
        ItemUseTimerRunning = 0;
        // UsedItem stays readable while the timer runs and goes back to -1 here.
        UsedItem = -1;
    }
}

// Fixed little-endian layout of nine 4-byte fields, with the ring states at 12, 16 and 20.
// DisplayFrame is not written. Any change here must be matched in DeserializeCarriedItemHead and
// CARRIED_ITEM_HEAD_SIZE.
void SerializeCarriedItemHead(const CarriedItem& e, std::uint8_t out[CARRIED_ITEM_HEAD_SIZE]) {
    PutInt(out + 0, e.Class);
    PutInt(out + 4, e.Item);
    PutInt(out + 8, e.Count);
    for (int i = 0; i < 3; ++i)
        PutInt(out + 12 + 4 * i, e.RingState[i]);
    PutLeFloat(out + 24, e.Phase);
    PutLeFloat(out + 28, e.SpinSpeed);
    PutLeFloat(out + 32, e.TargetSpin);
}

void DeserializeCarriedItemHead(CarriedItem& e, const std::uint8_t in[CARRIED_ITEM_HEAD_SIZE]) {
    e.Class = GetInt(in + 0);
    e.Item = GetInt(in + 4);
    e.Count = GetInt(in + 8);
    for (int i = 0; i < 3; ++i)
        e.RingState[i] = GetInt(in + 12 + 4 * i);
    e.Phase = GetLeFloat(in + 24);
    e.SpinSpeed = GetLeFloat(in + 28);
    e.TargetSpin = GetLeFloat(in + 32);
}

// Works on the raw bytes so that a bad head can be refused before DeserializeCarriedItemHead,
// which copies without testing, changes an entry.
std::string CheckCarriedItemHead(const std::uint8_t in[CARRIED_ITEM_HEAD_SIZE]) {
    const std::int32_t itemClass = GetInt(in + 0);
    const std::int32_t item = GetInt(in + 4);
    const std::int32_t count = GetInt(in + 8);
    if (itemClass < I_TYPE_UNKNOWN || itemClass > I_TYPE_PAGE) return "class";
    if (item < 0 || item >= MAX_ITEM_DEFS) return "item";
    if (count < 0) return "count";
    return {};
}

void ResetCarriedItems() {
    for (CarriedItem& entry : Inventory.Entries)
        entry = CarriedItem{};
    ClearInventory();
    InventoryChosen = 0;
    InventoryChosenIndex = 0;
    UsedItem = -1;
    ItemUseTimer = 0.0f;
    ItemUseTimerRunning = 0;
}

} // namespace Brask
