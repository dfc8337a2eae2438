// The picture-noise state of a TV camera: snow, scratches, roll bands and interference, and the hit
// reactions that start them.
#pragma once

#include <cstdint>

namespace Brask {

constexpr int NOISE_SCRATCHES = 10;
// Flag bit: the picture is lost.
constexpr std::int32_t NOISE_PICTURE_LOST = 0x2;

struct NoiseScratch {
    std::int32_t active = 0;
    float position = 0.0f; // height as a fraction of the view height
    float width = 0.0f;
    float totalLife = 0.0f;
    float life = 0.0f;
    float jumpTimer = 0.0f;
    std::int32_t picture = 0; // 0 to 2
};

struct CameraNoiseState {
    std::int32_t flags = 0;
    NoiseScratch scratches[NOISE_SCRATCHES];
    float snow = 0.0f;
    float flickerTime = 0.0f;
    float snowDecay = 1.0f;
    float glitchValue = 0.0f;
    float scratchTimer = 5.0f;
    float bandTimer = 0.0f;
    float bandTime = 0.0f;
    float bandPositions[3] = {60.0f, 300.0f, 480.0f};
    std::int32_t lastFrame = -1;
    std::int32_t soundOn = 0;
    std::int32_t droneMode = 0;
    std::int32_t frameKind = 0; // 0 none, 1 monitor, 3 camera 2's, 4 camera 1's, 5 the intercom
    std::int32_t lifeShown = 2;
    float distance = 0.0f;
    float interferenceShown = 0.0f;
};

// Starts up to n scratches in the free slots, in slot order.
void StartNoiseScratches(CameraNoiseState& state, int n, float strength, bool longLife, bool withSound);
void NoiseHitScratch(CameraNoiseState& state);
void NoiseHitScratches(CameraNoiseState& state);
void NoiseHitSnow(CameraNoiseState& state);
void NoiseHitHeavySnow(CameraNoiseState& state);
void SetNoiseDroneMode(CameraNoiseState& state, int mode);
void SetNoiseFrameKind(CameraNoiseState& state, int kind);

// A fresh draw of the game's generator as 0.0 to 1.0.
float NoiseRandom();

} // namespace Brask
