// The effect emitters of combat and scripts.
#pragma once

#include <cstdint>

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

// Kills the emitters attached to scene objects (level release).
void KillSceneObjectSfx();

} // namespace Brask
