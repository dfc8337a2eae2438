// Stand-in until the effect emitters, real-time lights and dropped items land: plain tables.
#include "game/combat/dropped_items.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"

namespace Brask {

// Holds three fixed tables for emitters, dropped items and lights, and frees their slots by
// number. An emitter is free when its kind is 0, an item or light when its state is 0. The bulk
// functions go through the single ones, which ignore numbers out of range.
SfxEmitter TabSfx[MAX_SFX_EMITTERS];
DroppedItem TabItems[MAX_DROPPED_ITEMS];
RealTimeLight TabRealTimeLight[MAX_REAL_TIME_LIGHTS];

// Puts whole records back to their defaults, whereas KillAllSfxEmitters clears only the kind of
// those in use.
void ResetAllSfxEmitters() {
    for (SfxEmitter& emitter : TabSfx)
        emitter = SfxEmitter{};
}

void KillSfxEmitter(int emitter) {
    if (emitter >= 0 && emitter < MAX_SFX_EMITTERS) TabSfx[emitter].kind = 0;
}

void FreeDroppedItem(int slot) {
    if (slot >= 0 && slot < MAX_DROPPED_ITEMS) TabItems[slot].state = 0;
}

void FreeRealTimeLight(int light) {
    if (light >= 0 && light < MAX_REAL_TIME_LIGHTS) TabRealTimeLight[light].state = 0;
}

void KillAllSfxEmitters() {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i)
        if (TabSfx[i].kind != 0) KillSfxEmitter(i);
}

void FreeAllDroppedItems() {
    for (int i = 0; i < MAX_DROPPED_ITEMS; ++i)
        if (TabItems[i].state != 0) FreeDroppedItem(i);
}

void FreeAllRealTimeLights() {
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i)
        if (TabRealTimeLight[i].state != 0) FreeRealTimeLight(i);
}

void KillSceneObjectSfx() {}
// Does not touch the table: a stopped emitter keeps its kind, and only the kill and reset
// functions change it.
void StopSfxEmitter(int) {}
// There is no node for any emitter, so callers have to cope with null.
Zarngen::CTransform* SfxEmitterNode(int) {
    return nullptr;
}
void FreeSceneObjectLights() {}
void StartEarthquake(float, float, float, float) {}

} // namespace Brask
