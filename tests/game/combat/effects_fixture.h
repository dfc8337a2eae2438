// Clean effect tables on the test clock, with a few effect and light definitions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/clock.h"
#include "game/combat/effects.h"
#include "game/data/game_settings.h"
#include "game/data/item_defs.h"
#include "game/data/light_templates.h"
#include "game/data/sfx_defs.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/cameras.h"
#include "game/view/scene_drawing.h"
#include "platform/system/clock.h"
#include "platform/system/game_random.h"

namespace brask_test {

// Effect numbers of the fixture's definitions.
constexpr int kDecal = 1;     // type 1, 0.5 s
// Effect numbers index TabSfxDef and differ from the type held there: effect 7 is of type 6.
constexpr int kParticles = 7; // type 6
constexpr int kHalo = 12;     // type 11, size 0 to 100 over 1 s
constexpr int kGlow = 10;     // type 10

// Base of the effect tests. The code under test works on global tables, so SetUp brings them, the
// clock, the random seed and the frame time to one known state, and TearDown clears up for tests
// that don't use this fixture. A derived class calls this SetUp before its own steps and this
// TearDown after them.
class EffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test clock goes in before ClockInit, so game time is counted from a clock that
        // stands at 0 and moves on with Advance.
        platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, 0);
        Zarngen::ClockInit();
        Brask::ResetGameSession();
        Brask::ResumeGameClock();
        Brask::ResetCharacterTable();
        Brask::ResetCameraTable();
        Brask::ResetEffectTables();
        Brask::GameSettings.BloodLevel = 3;
        Brask::CurrentHeroForm = 0;
        // FrameTime is set apart from the clock: Advance doesn't write it, and a test that needs
        // another step assigns it.
        Brask::FrameTime = 0.01;
        for (int& flag : Brask::IntervalFlags)
            flag = 0;
        std::strcpy(Brask::GlobalTagString, "AA-");
        platform::GameSeed(1);
        // Clearing comes first, as it overwrites every definition with a plain decal; the three
        // special ones are filled in after it.
        for (Brask::SfxDef& def : Brask::TabSfxDef)
            ClearDefinition(def);
        Brask::SfxDef& particles = Brask::TabSfxDef[kParticles];
        particles.type = 6;
        particles.particleCount = 8;
        particles.rate = 2.0f;
        particles.life = 1.0f;
        particles.lifeVariation = 0.5f;
        particles.mass = 1.0f;
        particles.speed.z = 5.0f;
        Brask::SfxDef& halo = Brask::TabSfxDef[kHalo];
        halo.type = 11;
        halo.time = 1.0f;
        halo.sizeEnd = 100.0f;
        Brask::TabSfxDef[kGlow].type = 10;
        for (int i = 0; i < 4; ++i) {
            Brask::RealTimeLightDef& def = Brask::TabRealTimeLightDef[i];
            def.used = 1;
            def.light.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
        }
    }
    // A decal of 0.5 s.
    static void ClearDefinition(Brask::SfxDef& def) {
        def.type = 1;
        def.time = 0.5f;
        def.sizeStart = def.sizeEnd = 0.0f;
        def.opacityStart = def.opacityEnd = 0.0f;
        def.emitterSize = {0.0f, 0.0f, 0.0f};
        def.particleCount = 0;
        def.variation = def.rate = def.rateVariation = def.life = def.lifeVariation = 0.0f;
        def.mass = def.massVariation = def.timeMultiplier = def.viscosity = 0.0f;
        def.speed = def.wind = def.gravity = {0.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        // ClearDefinition leaves type 1 and 0.5 s behind, so both are zeroed after it.
        for (Brask::SfxDef& def : Brask::TabSfxDef)
            ClearDefinition(def), def.type = 0, def.time = 0.0f;
        Brask::ResetEffectTables();
        for (Brask::RealTimeLightDef& def : Brask::TabRealTimeLightDef)
            def.used = 0;
        Brask::ResetCameraTable();
        Brask::ResetCharacterTable();
        Brask::ResetGameSession();
        std::strcpy(Brask::GlobalTagString, "XX-");
        platform::UseMonotonicClock();
    }

    // Game time moves on by the seconds.
    static void Advance(double seconds) { platform::AdvanceTestClockSeconds(seconds); }

    // A living character of the room at the position.
    static Brask::Perso& PlaceCharacter(int slot, const Zarngen::CVector3& position,
                                        const char* room = "AA") {
        Brask::Perso& p = Brask::TabPerso[slot];
        p.Life = 10;
        p.Pos = position;
        // Two letters are copied without a terminator, so the third byte of Room stays as it was.
        std::memcpy(p.Room, room, 2);
        // The root node gets the same position as Pos, so code that reads either one finds the
        // character in the same place.
        p.Root.SetPosition(*Zarngen::RootTransform, position);
        return p;
    }

    static Zarngen::CVector3 WorldPos(const Zarngen::CTransform& node) {
        Zarngen::CVector3 p;
        return node.GetPosition(p, *Zarngen::RootTransform);
    }

    // A kind of 0 marks a free slot; the comparison adds 1 for each slot in use.
    static int UsedEmitters() {
        int n = 0;
        for (const Brask::SfxEmitter& e : Brask::TabSfx)
            n += e.kind != 0;
        return n;
    }
    static int AliveParticles(const Brask::SfxEmitter& e) {
        int n = 0;
        for (const Brask::Particle& p : e.particles)
            n += p.state == Brask::PARTICLE_ALIVE;
        return n;
    }
};

} // namespace brask_test
