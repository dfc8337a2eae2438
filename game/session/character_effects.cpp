// The per-frame pass over timed character effects, and two helpers of the
// fire code.
#include "game/session/character_effects.h"

#include "game/combat/character_combat.h"
#include "game/data/object_slots.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "platform/system/game_random.h"

namespace Brask {

using Zarngen::CVector3;

namespace {

// Plays timed effects on characters: vertical moves, scale changes and transparency fades. Each
// call of UpdateCharacterEffects adds FrameTime to EffectTime and passes the fraction done to
// StepEffect, or, once the duration is reached, calls EndEffect to write the exact final values.
// The start point, duration, saved flags and saved Ctrl are just read here, so they must be filled
// in before an effect runs. Burning is tracked by a bit of BurnState, apart from Effect, so a
// character can burn and fade at once.
constexpr std::uint8_t BURNING = 0x08;

CVector3 Lerp(const CVector3& a, const CVector3& b, float r) {
    return CVector3{a.x + (b.x - a.x) * r, a.y + (b.y - a.y) * r, a.z + (b.z - a.z) * r};
}

// Y grows downwards, so an EffectPoint at y 50 gives a low point at y 250.
CVector3 LowPoint(const Perso& p) {
    return CVector3{p.EffectPoint.x, p.EffectPoint.y + EFFECT_DEPTH, p.EffectPoint.z};
}

void PlaceAt(int slot, const CVector3& position) {
    TabPerso[slot].Pos = position;
    PlacePersoAt(slot, position);
}

void ApplyTranspa(Perso& p, float t) {
    p.Transpa = t;
    SetObject3DTransparency(p.Model, t);
}

void EndEffect(int slot, int kind) {
    Perso& p = TabPerso[slot];
    switch (kind) {
    case EFFECT_RISE:
    case EFFECT_SINK:
        PlaceAt(slot, kind == EFFECT_RISE ? p.EffectPoint : LowPoint(p));
        // The saved words go back after PlaceAt, which sets F_MOVING through SetPersoPosition.
        // Flag changes made while the effect ran are overwritten too.
        p.Flags = p.EffectSavedFlags;
        p.Ctrl = p.EffectSavedCtrl;
        break;
    case EFFECT_GROW:
        p.Scale = p.GrowScale;
        p.ScaleOn = 0;
        break;
    case EFFECT_SHRINK:
        p.Scale = p.ShrinkScale;
        p.ScaleOn = 0;
        break;
    case EFFECT_FADE_IN:
        ApplyTranspa(p, 0.0f);
        break;
    case EFFECT_FADE_OUT:
        p.Flags &= ~F_VISIBLE;
        ApplyTranspa(p, 1.0f);
        break;
    default:
        break;
    }
}

void StepEffect(int slot, int kind, float r) {
    Perso& p = TabPerso[slot];
    switch (kind) {
    case EFFECT_RISE:
        PlaceAt(slot, Lerp(LowPoint(p), p.EffectPoint, r));
        break;
    case EFFECT_SINK:
        PlaceAt(slot, Lerp(p.EffectPoint, LowPoint(p), r));
        break;
    case EFFECT_GROW:
        p.Scale = p.ShrinkScale + (p.GrowScale - p.ShrinkScale) * r;
        break;
    case EFFECT_SHRINK:
        p.Scale = p.GrowScale + (p.ShrinkScale - p.GrowScale) * r;
        break;
    case EFFECT_FADE_IN:
        ApplyTranspa(p, 1.0f - r);
        break;
    case EFFECT_FADE_OUT:
        ApplyTranspa(p, r);
        break;
    default:
        break;
    }
}

bool IsTimedKind(int kind) {
    // Fire (2) and cut (3) fall in the gap, so this pass neither advances their time nor clears
    // their Effect.
    return kind == EFFECT_RISE || kind == EFFECT_SINK || (kind >= EFFECT_GROW && kind <= EFFECT_FADE_OUT);
}

} // namespace

void UpdateCharacterEffects() {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        if (!IsCharacterActive(p)) continue;
        if (p.BurnState & BURNING) UpdateCharacterFire(slot);
        const int kind = p.Effect;
        if (!IsTimedKind(kind)) continue;
        p.EffectTime += static_cast<float>(FrameTime);
        // With EffectTime at 0 or above, a duration of 0 ends here, before the division below.
        if (p.EffectTime >= p.EffectDuration) {
            p.Effect = -1;
            EndEffect(slot, kind);
        } else {
            StepEffect(slot, kind, p.EffectTime / p.EffectDuration);
        }
    }
}

// For a = 10 and b = 20, a random value of 0 gives 10, 16384 gives about 15 and 32767 gives 20.
float RandomRange(float a, float b) {
    constexpr float INV_RANDOM_MAX = 1.0f / 32767.0f;
    return a + static_cast<float>(platform::GameRandom()) * INV_RANDOM_MAX * (b - a);
}

const std::string& BoneEntry::Name(const Zarngen::ModelPart& node) {
    return node.name;
}

} // namespace Brask
