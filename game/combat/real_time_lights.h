// The real-time lights spawned from the light templates.
#pragma once

#include <cstdint>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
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

// The shake of this frame: an offset and a tilt in world axes while active.
struct EarthquakeState {
    std::int32_t active = 0;
    Zarngen::CVector3 offset{0.0f, 0.0f, 0.0f};
    Zarngen::CQuaternion tilt{0.0f, 0.0f, 0.0f, 1.0f};
};
extern EarthquakeState Earthquake;
// A new offset and tilt for this frame.
void UpdateEarthquake();

} // namespace Brask
