// The real-time lights spawned from the light templates.
#pragma once

#include <cstdint>

#include "engine/scene/light.h"

namespace Brask {

constexpr int MAX_REAL_TIME_LIGHTS = 100;

struct RealTimeLight {
    std::int32_t state = 0; // 0 free
    std::int32_t owner = -1;
    std::int32_t attachMode = 0;
    Zarngen::CLight light; // what the renderer lights with while the entry is live
};

extern RealTimeLight TabRealTimeLight[MAX_REAL_TIME_LIGHTS];

// Frees one light at once.
void FreeRealTimeLight(int light);
// Frees every active light.
void FreeAllRealTimeLights();

// Fades out every light attached to the owner.
void FadeOutRealTimeLightsOf(int attachMode, int owner);
// Frees the lights attached to scene objects (level release).
void FreeSceneObjectLights();

// Starts the shake of the on-air picture.
void StartEarthquake(float ramp, float hold, float decay, float amplitude);

} // namespace Brask
