// The noise state's scratch start and hit reactions.
#include "game/view/camera_noise.h"

#include "media/sound/sound_system.h"
#include "platform/system/game_random.h"

namespace Brask {

// Fills a camera's noise state with random values when a hit disturbs its picture. The hit
// reactions claim free scratch slots through StartNoiseScratches and then set bandTime; the two
// snow reactions first set a snow level and its decay. NoiseRandom feeds the draws from the game's
// own generator, so adding or reordering a draw changes the values that follow.
float NoiseRandom() {
    return static_cast<float>(platform::GameRandom()) / 32767.0f;
}

// Walks the slots once and fills inactive ones until n are started. When fewer are free the
// remainder is dropped, and a running scratch is left as it is.
void StartNoiseScratches(CameraNoiseState& state, int n, float strength, bool longLife, bool withSound) {
    if (n <= 0) return;
    for (NoiseScratch& s : state.scratches) {
        if (!s.active) {
            s.position = NoiseRandom();
            const float b = 0.02f + NoiseRandom();
            s.width = b * strength;
            // The volume is the whole part of b, as the show always played it.
            if (withSound) CSoundSystem::PlaySound2D(static_cast<std::uint32_t>(b), "FX/Camera/WNScratch", 1);
            s.active = 1;
            // A draw of 0.5 gives 50 % 3 = 2 and a draw of 1.0 gives 100 % 3 = 1, so the index
            // stays within 0 to 2.
            s.picture = static_cast<int>(NoiseRandom() * 100.0f) % 3;
            s.jumpTimer = 0.05f + 0.2f * NoiseRandom();
            const float life = longLife ? 0.5f + 2.0f * NoiseRandom() : 0.2f + 0.5f * NoiseRandom();
            s.totalLife = s.life = life;
            --n;
        }
        if (n == 0) return;
    }
}

void NoiseHitScratch(CameraNoiseState& state) {
    StartNoiseScratches(state, 1, 0.05f, false, false);
    state.bandTime = 0.1f + 0.2f * NoiseRandom();
}

void NoiseHitScratches(CameraNoiseState& state) {
    StartNoiseScratches(state, 3, 0.5f, true, false);
    state.bandTime = 0.1f + 0.2f * NoiseRandom();
}

void NoiseHitSnow(CameraNoiseState& state) {
    state.snow = 0.2f + 0.4f * NoiseRandom();
    state.snowDecay = (1.0f + NoiseRandom()) * 0.5f;
    StartNoiseScratches(state, 5, 1.0f, true, false);
    state.bandTime = 0.5f + 0.5f * NoiseRandom();
}

void NoiseHitHeavySnow(CameraNoiseState& state) {
    state.snow = 0.6f + 0.4f * NoiseRandom();
    state.snowDecay = 0.05f + 0.2f * NoiseRandom();
    StartNoiseScratches(state, 7, 2.0f, true, false);
    state.bandTime = 1.5f + NoiseRandom();
}

void SetNoiseDroneMode(CameraNoiseState& state, int mode) {
    state.droneMode = mode;
}

void SetNoiseFrameKind(CameraNoiseState& state, int kind) {
    state.frameKind = kind;
}

} // namespace Brask
