// The per-frame emitter update: 500 emitters in a shown room, 100 of them
// particle emitters of 64 particles kept full by their rate.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/combat/effects.h"
#include "game/data/sfx_defs.h"
#include "game/session/game_session.h"
#include "game/view/scene_drawing.h"

namespace {

using namespace Brask;

constexpr int PARTICLE_EFFECT = 7;
constexpr int GLOW_EFFECT = 10;

// Builds the whole scene through shared globals, so it starts from a reset and the benchmark ends
// with another one.
void FillTable() {
    ResetEffectTables();
    std::strcpy(GlobalTagString, "AA-");
    FrameTime = 1.0 / 60.0;
    SfxDef& particles = TabSfxDef[PARTICLE_EFFECT];
    particles.type = SFX_TYPE_PARTICLES;
    particles.particleCount = 64;
    particles.rate = 4.0f;
    particles.rateVariation = 1.0f;
    particles.life = 0.5f;
    particles.lifeVariation = 0.25f;
    particles.mass = 1.0f;
    particles.massVariation = 0.2f;
    particles.variation = 10.0f;
    particles.speed = {0.0f, 0.0f, 50.0f};
    particles.emitterSize = {5.0f, 5.0f, 5.0f};
    particles.gravity = {0.0f, 200.0f, 0.0f};
    particles.viscosity = 0.1f;
    TabSfxDef[GLOW_EFFECT].type = 10;
    // The emitters are given the address of this transform, so it is static to outlive the
    // function and the timed updates that follow.
    static Zarngen::CTransform at;
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i)
        SpawnSfx(i % 5 == 0 ? PARTICLE_EFFECT : GLOW_EFFECT, -1, -1, "AA", &at, 0.0f, "");
    // Sixty steps of 1/60 s run one simulated second before timing starts, twice the 0.5 s base
    // life, so start-up is not measured.
    for (int f = 0; f < 60; ++f)
        UpdateAllSfxEmitters();
}

void BM_UpdateAllSfxEmitters(benchmark::State& state) {
    FillTable();
    for (auto _ : state) {
        // Flips the flag's lowest bit so that successive iterations alternate between both states
        // of the interval.
        IntervalFlags[INTERVAL_50MS] ^= 1;
        UpdateAllSfxEmitters();
        benchmark::ClobberMemory();
    }
    ResetEffectTables();
}
BENCHMARK(BM_UpdateAllSfxEmitters)->Unit(benchmark::kMicrosecond);

} // namespace
