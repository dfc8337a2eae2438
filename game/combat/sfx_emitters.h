// The effect emitters of combat and scripts.
#pragma once

#include <cstdint>

#include "engine/core/transform.h"

namespace Brask {

constexpr int MAX_SFX_EMITTERS = 500;

struct SfxEmitter {
    std::int32_t kind = 0; // 0 unused; else the effect definition's type
};

extern SfxEmitter TabSfx[MAX_SFX_EMITTERS];

// Clears all emitters.
void ResetAllSfxEmitters();
// Frees one emitter at once.
void KillSfxEmitter(int emitter);
// Kills every active emitter.
void KillAllSfxEmitters();

// Stops every emitter attached to the owner.
void StopSfxEmittersOf(int attachMode, int owner);
// Starts an emitter of the definition attached as the arguments say; the
// emitter index or -1.
int SpawnSfx(int sfxDef, int attachMode, int owner, const char* room, Zarngen::CTransform* node, float time,
             const char* nodeName);
// Lets the emitter run out (no new particles); nothing out of range.
void StopSfxEmitter(int emitter);
// The node an emitter sits on, or null.
Zarngen::CTransform* SfxEmitterNode(int emitter);
// Kills the emitters attached to scene objects (level release).
void KillSceneObjectSfx();

} // namespace Brask
