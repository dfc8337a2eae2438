/*
 * Starts a timed effect on a character and resets the effect tables together. StartCharacterEffect
 * lets one effect at a time hold the character: the lasting kinds store their time, duration and
 * starting values in the Perso record, while flames and camera cuts are handed on to other code
 * and leave the character free for another effect.
 */
#include "game/combat/effects.h"

#include "game/combat/character_combat.h"
#include "game/combat/effect_support.h"
#include "game/data/object_slots.h"
#include "game/session/characters.h"
#include "game/session/perso.h"
#include "game/view/camera_cuts.h"
#include "media/sound/sound_system.h"

namespace Brask {

namespace {

constexpr int BURST_FIRE_EFFECT = 30;
constexpr int KIND_BURST = 0;
constexpr int KIND_BURNING_RUN = 1;
constexpr int KIND_FLAMES = 2;
constexpr int KIND_CAMERA_CUT = 3;
constexpr int KIND_STATE_A = 4;
constexpr int KIND_STATE_B = 5;
constexpr int KIND_APPEAR = 6;
constexpr int KIND_DISAPPEAR = 7;

// The burst and the burning run take the character out of collision and control.
void StartMotionEffect(Perso& p, float duration) {
    p.EffectTime = 0.0f;
    p.EffectDuration = duration;
    p.EffectPoint = WorldPosition(p.Root);
    // The flags and control mode are saved before the next lines overwrite them, so the values
    // from before the effect stay in the record.
    p.EffectSavedFlags = p.Flags;
    p.EffectSavedCtrl = p.Ctrl;
    p.Flags |= F_NOCOL;
    p.Ctrl = CTRL_MANUAL;
}

// The character's 3D object drawn with the opacity (0 hides it).
void ShowModel(const Perso& p, float opacity) {
    if (p.Model >= 0) SetObject3DTransparency(p.Model, 1.0f - opacity);
}

} // namespace

int StartCharacterEffect(int slot, int kind, float duration) {
    if (!IsCharacterSlot(slot)) return -1;
    Perso& p = TabPerso[slot];
    // A running effect is not replaced; the caller gets its kind back instead of the one asked
    // for.
    if (p.Effect != -1) return p.Effect;
    p.Effect = kind;
    switch (kind) {
    case KIND_BURST: {
        StartMotionEffect(p, duration);
        CSoundSystem::PlaySound3D(100, "Fx/BIG_BADABOOM", p.Pos, 1);
        // The fire and the lights go on the root's first child, or on the root itself when it has
        // none.
        Zarngen::CTransform* node = p.Root.firstChild ? p.Root.firstChild : &p.Root;
        SpawnSfx(BURST_FIRE_EFFECT, -1, -1, p.Room, node, duration, "");
        // The four lights run for ever shorter times with a rising last value: a duration of 4
        // gives 4, 3, 2 and 1 seconds with 0.5, 1, 2 and 3.
        SpawnRealTimeLight(0, -1, -1, node, duration, 0.5f, "");
        SpawnRealTimeLight(2, -1, -1, node, 0.75f * duration, 1.0f, "");
        SpawnRealTimeLight(0, -1, -1, node, 0.5f * duration, 2.0f, "");
        SpawnRealTimeLight(2, -1, -1, node, 0.25f * duration, 3.0f, "");
        break;
    }
    case KIND_BURNING_RUN:
        StartMotionEffect(p, duration);
        SetCharacterOnFire(slot, 0, duration);
        break;
    case KIND_FLAMES:
        // The fire does not occupy the effect slot, so it is released at once, though the call
        // still returns this kind.
        p.Effect = -1;
        SetCharacterOnFire(slot, 1, duration);
        break;
    case KIND_CAMERA_CUT:
        p.Effect = -1;
        StartCameraCut(0, slot, duration);
        break;
    case KIND_STATE_A:
    case KIND_STATE_B:
        p.EffectTime = 0.0f;
        p.EffectDuration = duration;
        p.EffectStates[0] = 1;
        // The two kinds differ only in the source they take the second state from.
        p.EffectStates[1] = p.EffectSources[kind == KIND_STATE_A ? 0 : 1];
        break;
    case KIND_APPEAR:
        p.Flags |= F_VISIBLE;
        p.Transpa = 1.0f;
        p.EffectTime = 0.0f;
        p.EffectDuration = duration;
        ShowModel(p, 1.0f);
        break;
    case KIND_DISAPPEAR:
        p.EffectDuration = duration;
        p.EffectTime = 0.0f;
        p.Transpa = 0.0f;
        ShowModel(p, 0.0f);
        break;
    default:
        p.Effect = -1;
        break;
    }
    return kind;
}

void ResetEffectTables() {
    ResetAllSfxEmitters();
    ResetRealTimeLightTable();
    ResetEarthquake();
    FreeAllSouls();
    ResetSouls();
    // Resetting the items also sets PickedUpItem back to -1.
    ResetDroppedItems();
}

} // namespace Brask
