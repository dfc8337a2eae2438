// The effect emitters of combat and scripts, and their particles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/grid_ripple.h"

namespace Brask {

constexpr int MAX_SFX_EMITTERS = 500;
constexpr std::size_t SFX_NODE_NAME_SIZE = 64;
constexpr std::size_t SFX_EMITTER_IMAGE_SIZE = 162;
constexpr std::uint32_t SFX_DEFAULT_TINT = 0x80FFFFFF;
constexpr std::uint32_t SFX_GORE_TINT = 0x8000B400;
constexpr std::int32_t PARTICLE_ALIVE = 0;
constexpr std::int32_t PARTICLE_FREE = 3;

struct Particle {
    std::int32_t state = PARTICLE_FREE;
    float mass = 0.0f;
    Zarngen::CVector3 position{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 velocity{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 force{0.0f, 0.0f, 0.0f};
    float age = 0.0f;
    float life = 0.0f;
    std::int32_t size = 3;
    std::uint32_t colour1 = 0xFF00FF00;
    std::uint32_t colour2 = 0xFF0000FF;
};

struct SfxEmitter {
    char room[3] = {};
    char room2[3] = {};
    char nodeName[SFX_NODE_NAME_SIZE] = {};
    std::int32_t attachMode = 0;
    std::int32_t owner = -1;
    std::int32_t kind = 0; // the definition's type; 0 unused
    std::int32_t effect = 0;
    std::int32_t stopping = 0;
    std::int32_t rotationFlag = 0;
    float sizeStart = 0.0f;
    float sizeEnd = 0.0f;
    std::int32_t timed = 0;
    float startTime = 0.0f;
    float endTime = 0.0f;
    float clock = 0.0f;
    float opacityStart = 0.0f;
    float opacityEnd = 0.0f;
    std::uint32_t tint = SFX_DEFAULT_TINT;
    float timeMultiplier = 1.0f;
    Zarngen::CVector3 wind{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 gravity{0.0f, 0.0f, 0.0f};
    float viscosity = 0.0f;
    // --- in memory only ---
    float size = 0.0f; // the growing size of halo spheres and waves
    Zarngen::CTransform node;
    std::int32_t shape = 0; // 3 box, 0 point
    Zarngen::CTransform particleFrame;
    Zarngen::CVector3 emitterSize{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    float variation = 0.0f;
    float life = 0.0f;
    float lifeVariation = 0.0f;
    float rate = 0.0f;
    float rateVariation = 0.0f;
    float mass = 0.0f;
    float massVariation = 0.0f;
    std::vector<Particle> particles;
};

extern SfxEmitter TabSfx[MAX_SFX_EMITTERS];

// The game's ripple grid (9 x 9), reset on first use.
Zarngen::CGridRipple& EffectRippleGrid();

// Kills every emitter.
void ResetAllSfxEmitters();
// Frees one emitter at once (-1 and indexes outside the table do nothing).
void KillSfxEmitter(int emitter);
// Kills every active emitter.
void KillAllSfxEmitters();
// Ends the emitter at the next update; particles first finish their lives.
void StopSfxEmitter(int emitter);
// Kills the oldest emitter (the last one on ties) and returns its index.
int RecycleSfxEmitter();
void SetSfxEmitterTint(int emitter, std::uint32_t colour);
void ScaleSfxEmitterSpeed(int emitter, float factor);

void KillSfxEmittersOf(int attachMode, int owner);
// Stops every emitter attached to the owner.
void StopSfxEmittersOf(int attachMode, int owner);
void KillSfxEmittersOfNode(int attachMode, int owner, const char* nodeName);
void StopSfxEmittersOfNode(int attachMode, int owner, const char* nodeName);
// Starts an emitter of the definition attached as the arguments say; the
// emitter index, or -1 for a gore effect the blood level refuses or an
// unknown definition.
int SpawnSfx(int sfxDef, int attachMode, int owner, const char* room, Zarngen::CTransform* node, float time,
             const char* nodeName);
// Kills the emitters attached to scene objects (level release).
void KillSceneObjectSfx();
void UpdateAllSfxEmitters();

// The particle steps of one emitter.
struct ParticleSystem {
    static void Update(SfxEmitter& e);
    static void Emit(SfxEmitter& e, float dt);
    static void InitParticle(SfxEmitter& e, Particle& p);
    static void KillAll(SfxEmitter& e);
};

// The saved 162 bytes. Reading refuses an effect number, attach mode or
// owner out of range (false, slot untouched); on success the definition's
// in-memory values and a free particle list are set again.
void WriteSfxEmitterImage(const SfxEmitter& emitter, std::uint8_t out[SFX_EMITTER_IMAGE_SIZE]);
bool ReadSfxEmitterImage(int slot, const std::uint8_t in[SFX_EMITTER_IMAGE_SIZE]);

} // namespace Brask
