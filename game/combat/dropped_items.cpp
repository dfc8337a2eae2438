/*
 * Keeps the items lying in the level in the fixed table TabItems, whose slots move from free to
 * falling or resting, then to picked up and back to free. SpawnDroppedItem fills a slot and finds
 * the floor under it, UpdateDroppedItems runs the slots each frame, and a resting item near the
 * hero goes through PickUp into the inventory. PickedUpItem names the slot last taken until it is
 * cleared. Heights grow downward here, so falling adds to y and a smaller y is higher. The image
 * functions turn one slot into its saved bytes and back.
 */
#include "game/combat/dropped_items.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "game/combat/effect_support.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/item_defs.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "media/sound/sound_system.h"

namespace Brask {

DroppedItem TabItems[MAX_DROPPED_ITEMS];
int PickedUpItem = -1;

namespace {

constexpr int GLINT_EFFECT = 8;
constexpr int GLINT_LIGHT = 1;

bool IsSlot(int slot) {
    return slot >= 0 && slot < MAX_DROPPED_ITEMS;
}

// Random01 spans 0 to 1, so the next glint comes 2 to 10 seconds later.
float NextGlint() {
    return 2.0f + Random01() * 8.0f;
}

bool HeroCanTake(const DroppedItem& it) {
    if (CurrentHeroForm < 0 || CurrentHeroForm >= MAX_PERSO) return false;
    const Perso& hero = TabPerso[CurrentHeroForm];
    if (hero.Life == 1) return false;
    if (!SameRoom(it.room, hero.Room)) return false;
    // The reach is an upright cylinder around the hero: 75 units sideways, and from 200 units
    // above the hero's position to 25 below it, since smaller y is higher.
    const float dx = it.position.x - hero.Pos.x;
    const float dz = it.position.z - hero.Pos.z;
    if (std::sqrt(dx * dx + dz * dz) > 75.0f) return false;
    return it.position.y >= hero.Pos.y - 200.0f && it.position.y <= hero.Pos.y + 25.0f;
}

void Glint(const DroppedItem& it) {
    static Zarngen::CTransform work;
    const Zarngen::CVector3 at{it.position.x, it.position.y - 5.0f, it.position.z};
    work.SetPosition(*Zarngen::RootTransform, at);
    const int e = SpawnSfx(GLINT_EFFECT, -1, -1, it.room, &work, -1.0f, "");
    if (e >= 0) TabSfx[e].sizeEnd = 64.0f;
    // The light sits 50 units above the glint, which itself is 5 units above the item.
    work.SetPosition(*Zarngen::RootTransform, Zarngen::CVector3{at.x, at.y - 50.0f, at.z});
    SpawnRealTimeLight(GLINT_LIGHT, -1, -1, &work, 0.2f, 0.25f, "");
}

void PickUp(int slot) {
    DroppedItem& it = TabItems[slot];
    CSoundSystem::PlaySound3D(50, "Items/EFS_EFF_2_EFF_1", it.position, 1);
    AddInventoryItem(it.item, it.quantity);
    // Any earlier item still turning as picked up is freed first, so this slot is the only one
    // left in that state.
    for (int i = 0; i < MAX_DROPPED_ITEMS; ++i)
        if (i != slot && TabItems[i].state == ITEM_PICKED_UP) FreeDroppedItem(i);
    // From here the lifetime counts up as the time since the pickup, so what was left of the
    // countdown must be cleared.
    it.lifetime = 0.0f;
    it.state = ITEM_PICKED_UP;
    PickedUpItem = slot;
}

} // namespace

int SpawnDroppedItem(int item, int quantity, const Zarngen::CVector3& position, float lifetime, int falls) {
    if (item < 0 || item >= MAX_ITEM_DEFS) return -1;
    int slot = -1;
    for (int i = 0; i < MAX_DROPPED_ITEMS && slot < 0; ++i)
        if (TabItems[i].state == ITEM_FREE) slot = i;
    // With no free slot, the item with the least time left gives way. A lifetime of 0 marks a
    // permanent item and is passed over: with 0, 12 and 5 seconds left, the one with 5 goes. If
    // all are permanent, nothing spawns.
    if (slot < 0) {
        for (int i = 0; i < MAX_DROPPED_ITEMS; ++i) {
            const float left = TabItems[i].lifetime;
            if (left != 0.0f && (slot < 0 || left < TabItems[slot].lifetime)) slot = i;
        }
        if (slot < 0) return -1;
        FreeDroppedItem(slot);
    }
    const ItemDef& def = TabItemDef[item];
    DroppedItem& it = TabItems[slot];
    it.state = falls == 1 ? ITEM_FALLING : ITEM_RESTING;
    it.object = def.modelSlot;
    it.itemClass = def.type;
    it.item = item;
    it.quantity = quantity == -1 ? def.quantity : quantity;
    it.position = position;
    it.lifetime = lifetime == -1.0f ? def.lifeTime : lifetime;
    it.glint = NextGlint();
    // The ray starts 20 units above the item, so a floor right at its position is still hit, and
    // reaches 2000 units down.
    const Zarngen::CVector3 from{position.x, position.y - 20.0f, position.z};
    const Zarngen::CVector3 to{position.x, position.y + 2000.0f, position.z};
    const std::string mesh = RayHitsScene(from, to) ? std::string(RayHit.name) : std::string();
    // The first two letters of the mesh that was hit give the room, so a shorter name counts as no
    // floor.
    if (mesh.size() >= 2) {
        it.floorY = RayHit.point.y;
        CopyRoom(it.room, mesh.c_str());
    } else {
        // Without a floor the item's own height serves as one, so a falling item lands on its
        // first update instead of dropping forever.
        it.floorY = position.y;
        CopyRoom(it.room, "XX");
    }
    it.spin = 0.0f;
    it.fallSpeed = 0.0f;
    return slot;
}

int DropCharacterItem(int slot) {
    if (slot < 0 || slot >= MAX_PERSO) return -1;
    const Perso& p = TabPerso[slot];
    if (p.CarriedItem < 0) return -1;
    Zarngen::CVector3 at = p.Pos;
    if (p.Torso) at = WorldPosition(*p.Torso);
    // Subtracting from y raises the start point by 100 units, and the item falls from there.
    at.y -= 100.0f;
    return SpawnDroppedItem(p.CarriedItem, -1, at, -1.0f, 1);
}

void FreeDroppedItem(int slot) {
    // Only the state changes; the other fields keep their old values until the slot is filled
    // again.
    if (IsSlot(slot)) TabItems[slot].state = ITEM_FREE;
}

void FreeAllDroppedItems() {
    for (int i = 0; i < MAX_DROPPED_ITEMS; ++i)
        if (TabItems[i].state != ITEM_FREE) FreeDroppedItem(i);
}

void ResetDroppedItems() {
    // Unlike FreeAllDroppedItems, this also clears the spin, the lifetime and the picked-up slot.
    for (DroppedItem& it : TabItems) {
        it.state = ITEM_FREE;
        it.spin = 0.0f;
        it.lifetime = 0.0f;
    }
    PickedUpItem = -1;
}

void SetDroppedItemPosition(int slot, const Zarngen::CVector3& position) {
    if (IsSlot(slot)) TabItems[slot].position = position;
}

int FindItemByName(const char* name) {
    if (!name) return -1;
    const std::size_t length = std::strlen(name);
    for (int i = 0; i < MAX_ITEM_DEFS; ++i) {
        const std::string& n = TabItemDef[i].name;
        // The lengths must match as well as the bytes, so a name that merely begins with the text
        // is not found, and case matters.
        if (n.size() == length && std::memcmp(n.data(), name, length) == 0) return i;
    }
    return -1;
}

bool HeroHasOwnDroppedItem() {
    return PickedUpItem != -1;
}

void ForgetHeroDroppedItem() {
    PickedUpItem = -1;
}

void UpdateDroppedItems() {
    const float dt = static_cast<float>(FrameTime);
    for (int i = 0; i < MAX_DROPPED_ITEMS; ++i) {
        DroppedItem& it = TabItems[i];
        switch (it.state) {
        case ITEM_FALLING:
            // The speed is added once per frame without the frame time; only its growth below, 15
            // per second, is scaled by it.
            it.position.y += it.fallSpeed;
            if (it.position.y >= it.floorY) {
                CSoundSystem::PlaySound3D(100, "Fx/EFS_MUSC_08_EFF_1", it.position, 1);
                it.position.y = it.floorY;
                // Each bounce sends the item back up at half its speed. Landing at 10 gives -5 and
                // another hop; landing at 8 or less gives a rebound of at most 4 and the item
                // comes to rest.
                it.fallSpeed = -0.5f * it.fallSpeed;
                if (std::fabs(it.fallSpeed) <= 4.0f) it.state = ITEM_RESTING;
            } else {
                it.fallSpeed += 15.0f * dt;
            }
            break;
        case ITEM_RESTING:
            // A taken item leaves the resting state at once, so the glint and the countdown below
            // must not run on it in this frame.
            if (HeroCanTake(it)) {
                PickUp(i);
                break;
            }
            it.glint -= dt;
            if (it.glint <= 0.0f) {
                it.glint = NextGlint();
                Glint(it);
            }
            // A lifetime that starts at 0 never enters the countdown, which is what keeps
            // permanent items in place.
            if (it.lifetime > 0.0f) {
                it.lifetime -= dt;
                if (it.lifetime <= 0.0f) FreeDroppedItem(i);
            }
            break;
        case ITEM_PICKED_UP:
            // Two radians per second, wrapped at a full turn so the angle stays small.
            it.spin = std::fmod(it.spin + 2.0f * dt, 2.0f * std::numbers::pi_v<float>);
            // Other items are freed 3 seconds after the pickup. This one stays in its slot, and
            // PickUp frees it when another item is taken.
            if (it.item != ITEM_KEEPS_SPINNING) {
                it.lifetime += dt;
                if (it.lifetime >= 3.0f) {
                    FreeDroppedItem(i);
                    PickedUpItem = -1;
                }
            }
            break;
        default:
            break;
        }
    }
}

void WriteDroppedItemImage(const DroppedItem& it, std::uint8_t out[DROPPED_ITEM_IMAGE_SIZE]) {
    // The room text fills only bytes 20 to 22, so byte 23 gets its zero from this clearing.
    std::memset(out, 0, DROPPED_ITEM_IMAGE_SIZE);
    PutImageInt(out, 0, it.state);
    PutImageInt(out, 4, 0);
    PutImageInt(out, 8, it.itemClass);
    PutImageInt(out, 12, it.item);
    PutImageInt(out, 16, it.quantity);
    PutImageText(out, 20, 3, it.room);
    PutImageVector(out, 24, it.position);
    PutImageFloat(out, 36, it.spin);
    PutImageFloat(out, 40, it.lifetime);
    PutImageFloat(out, 44, it.glint);
    PutImageFloat(out, 48, it.floorY);
    PutImageFloat(out, 52, it.fallSpeed);
}

bool ReadDroppedItemImage(int slot, const std::uint8_t in[DROPPED_ITEM_IMAGE_SIZE]) {
    if (!IsSlot(slot)) return false;
    const std::int32_t state = GetImageInt(in, 0);
    const std::int32_t item = GetImageInt(in, 12);
    // Both checks come before the first write to the slot, and the item index must be valid before
    // it is used to look up the model below.
    if (state < ITEM_FREE || state > ITEM_PICKED_UP) return false;
    if (item < 0 || item >= MAX_ITEM_DEFS) return false;
    DroppedItem& it = TabItems[slot];
    it.state = state;
    it.item = item;
    it.object = TabItemDef[item].modelSlot;
    it.itemClass = GetImageInt(in, 8);
    it.quantity = GetImageInt(in, 16);
    GetImageText(in, 20, 3, it.room);
    it.position = GetImageVector(in, 24);
    it.spin = GetImageFloat(in, 36);
    it.lifetime = GetImageFloat(in, 40);
    it.glint = GetImageFloat(in, 44);
    it.floorY = GetImageFloat(in, 48);
    it.fallSpeed = GetImageFloat(in, 52);
    return true;
}

} // namespace Brask
