// The real-time lights spawned from the light templates, and the earthquake.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/scene/light.h"

namespace Brask {

constexpr int MAX_REAL_TIME_LIGHTS = 100;
constexpr std::size_t LIGHT_NAME_SIZE = 64;
constexpr std::size_t REAL_TIME_LIGHT_IMAGE_SIZE = 84;

// Light states.
constexpr std::int32_t LIGHT_FREE = 0;
constexpr std::int32_t LIGHT_FADING = 1;
constexpr std::int32_t LIGHT_TIMED_FADE = 2;
constexpr std::int32_t LIGHT_TIMED_VANISH = 3;
constexpr std::int32_t LIGHT_PERMANENT = 4;

struct RealTimeLight {
    std::int32_t state = 0; // 0 free
    std::int32_t owner = -1;
    std::int32_t attachMode = 0;
    char name[LIGHT_NAME_SIZE] = {};
    std::int32_t definition = 0;
    float remaining = 0.0f;
    // --- in memory only ---
    std::uint32_t defFlags = 0;
    // What the renderer lights with while the entry is live: the definition's
    // values, its frame the light's node, the diffuse colour scaled and faded.
    Zarngen::CLight light;
};

extern RealTimeLight TabRealTimeLight[MAX_REAL_TIME_LIGHTS];

// From definition def at the node's world pose: duration 0 permanent, above 0
// timed then fading, below 0 timed then vanishing. The light index, or -1 when
// every light vanishes on its own or the definition is unknown.
int SpawnRealTimeLight(int def, int attachMode, int owner, Zarngen::CTransform* node, float duration,
                       float intensity, const char* name);
// Fades out or frees one light (-1 and other indexes outside the table do nothing).
void FadeOutRealTimeLight(int light);
void FreeRealTimeLight(int light);
// Frees every active light.
void FreeAllRealTimeLights();
// Frees the light with the least time left outside state 3; its index or -1.
int RecycleRealTimeLight();

void FreeRealTimeLightsOf(int attachMode, int owner);
// Fades out every light attached to the owner.
void FadeOutRealTimeLightsOf(int attachMode, int owner);
// Frees the lights attached to scene objects (level release).
void FreeSceneObjectLights();
// Every light to state 0 (a new game and tests).
void ResetRealTimeLightTable();
void UpdateRealTimeLights();
// The sum of the light's four colour values.
float RealTimeLightColourSum(const RealTimeLight& light);

// The saved 84 bytes. Reading checks state, definition, attach mode and owner
// and refuses (false, slot untouched) what is out of range; on success the slot
// is freed first, then filled and the definition's values copied again.
void WriteRealTimeLightImage(const RealTimeLight& light, std::uint8_t out[REAL_TIME_LIGHT_IMAGE_SIZE]);
bool ReadRealTimeLightImage(int slot, const std::uint8_t in[REAL_TIME_LIGHT_IMAGE_SIZE]);

// --- the earthquake ---------------------------------------------------------------------

struct EarthquakeState {
    std::int32_t state = 0; // 0 off, 1 ramp, 2 hold, 3 decay
    float ramp = 0.0f;
    float hold = 0.0f;
    float decay = 0.0f;
    float amplitude = 0.0f;
    float elapsed = 0.0f;
    float current = 0.0f; // the amplitude of the last update
    // Dust attempts and crouch requests since the start of the quake.
    std::int32_t dustRaised = 0;
    std::int32_t crouches = 0;
    Zarngen::CVector3 positionOffset{0.0f, 0.0f, 0.0f};
    Zarngen::CQuaternion rotationOffset;
};

extern EarthquakeState Earthquake;

// Starts the shake of the on-air picture.
void StartEarthquake(float ramp, float hold, float decay, float amplitude);
void UpdateEarthquake();
// Dust from the ceiling somewhere near the hero.
void SpawnQuakeDust();
void ResetEarthquake();

} // namespace Brask
