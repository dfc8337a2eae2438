// Effect emitters: gore rules, recycling, attach modes, stopping, freezing and particle steps.
#include "game/combat/sfx_emitters.h"

#include <numbers>

#include "tests/game/combat/effects_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

using SfxEmittersTest = EffectsTest;

TEST_F(SfxEmittersTest, TheBloodLevelRefusesOrTintsOnlyTheGoreEffects) {
    struct Case {
        int level, effect;
        // Signed and 64 bits wide, so that -1 cannot be mistaken for a 32-bit tint.
        std::int64_t expected; // -1 refused, else the tint
    };
    // Effects 6, 25, 28 and 29 are the gore ones. Level 0 refuses them, level 1 tints them and
    // from level 2 they look normal; 5, 7 and 30 are neighbours that no level may touch.
    const Case cases[] = {
        {0, 6, -1},
        {0, 25, -1},
        {0, 28, -1},
        {0, 29, -1},
        {0, 7, SFX_DEFAULT_TINT},
        {1, 6, SFX_GORE_TINT},
        {1, 25, SFX_GORE_TINT},
        {1, 28, SFX_GORE_TINT},
        {1, 29, SFX_GORE_TINT},
        {1, 5, SFX_DEFAULT_TINT},
        {1, 30, SFX_DEFAULT_TINT},
        {2, 6, SFX_DEFAULT_TINT},
        {2, 29, SFX_DEFAULT_TINT},
        {3, 25, SFX_DEFAULT_TINT},
        {3, 28, SFX_DEFAULT_TINT},
    };
    Zarngen::CTransform at;
    for (const Case& c : cases) {
        // Empties the table for each case, so that an accepted emitter has index 0 and a refused
        // one leaves no used slot.
        ResetAllSfxEmitters();
        GameSettings.BloodLevel = c.level;
        const int e = SpawnSfx(c.effect, -1, -1, "AA", &at, -1.0f, "");
        if (c.expected == -1) {
            EXPECT_EQ(e, -1) << "level " << c.level << " effect " << c.effect;
            EXPECT_EQ(UsedEmitters(), 0);
        } else {
            ASSERT_EQ(e, 0) << "level " << c.level << " effect " << c.effect;
            EXPECT_EQ(TabSfx[e].tint, static_cast<std::uint32_t>(c.expected))
                << "level " << c.level << " effect " << c.effect;
        }
    }
    SetSfxEmitterTint(-1, 0); // refused emitters are ignored by the setters
    ScaleSfxEmitterSpeed(-1, 2.0f);
    SetSfxEmitterTint(MAX_SFX_EMITTERS, 0);
}

TEST_F(SfxEmittersTest, The501stEmitterReplacesTheFirstCreated) {
    Zarngen::CTransform at;
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i) {
        ASSERT_EQ(SpawnSfx(kGlow, -1, -1, "AA", &at, 0.0f, ""), i);
        // Gives each emitter its own start time; otherwise the oldest would not be clear.
        Advance(0.001);
    }
    EXPECT_EQ(SpawnSfx(kDecal, -1, -1, "AA", &at, -1.0f, ""), 0);
    EXPECT_EQ(TabSfx[0].effect, kDecal);
    // Slot 0 now holds the newest emitter, so the oldest is the one in slot 1.
    EXPECT_EQ(SpawnSfx(kDecal, -1, -1, "AA", &at, -1.0f, ""), 1);
    // Equal start times: the last one goes.
    for (SfxEmitter& e : TabSfx)
        e.startTime = 5.0f;
    EXPECT_EQ(RecycleSfxEmitter(), MAX_SFX_EMITTERS - 1);
}

TEST_F(SfxEmittersTest, DurationsMinusOneZeroAndGiven) {
    Zarngen::CTransform at;
    const float now = static_cast<float>(GameClockNow());
    // A duration of -1 takes the definition's own, here 0.5 s; 0 makes the emitter untimed; a
    // positive value is used as given.
    const int byDefinition = SpawnSfx(kDecal, -1, -1, "AA", &at, -1.0f, "");
    const int untimed = SpawnSfx(kDecal, -1, -1, "AA", &at, 0.0f, "");
    const int given = SpawnSfx(kDecal, -1, -1, "AA", &at, 2.0f, "");
    EXPECT_EQ(TabSfx[byDefinition].timed, 1);
    EXPECT_FLOAT_EQ(TabSfx[byDefinition].endTime, now + 0.5f);
    EXPECT_EQ(TabSfx[untimed].timed, 0);
    // An untimed emitter still gets an end time, one second on, but timed is 0 and so it does not
    // end the emitter.
    EXPECT_FLOAT_EQ(TabSfx[untimed].endTime, now + 1.0f);
    EXPECT_FLOAT_EQ(TabSfx[given].endTime, now + 2.0f);
    EXPECT_EQ(SpawnSfx(-1, -1, -1, "AA", &at, 1.0f, ""), -1);
    EXPECT_EQ(SpawnSfx(MAX_SFX_DEFS, -1, -1, "AA", &at, 1.0f, ""), -1);

    // A timed decal lives its time; an untimed one stays.
    FrameTime = 0.25;
    // Ten frames of 0.25 s are 2.5 s, past all three end times, yet only the two timed decals go.
    for (int f = 0; f < 10; ++f)
        UpdateAllSfxEmitters();
    EXPECT_EQ(TabSfx[byDefinition].kind, 0);
    EXPECT_EQ(TabSfx[given].kind, 0);
    EXPECT_EQ(TabSfx[untimed].kind, 1);
}

TEST_F(SfxEmittersTest, EachAttachModePlacesAndParentsTheEmitter) {
    Zarngen::CTransform node;
    node.SetPosition(*Zarngen::RootTransform, {10.0f, 20.0f, 30.0f});

    // 1: under the camera, turned half a turn, in its room.
    CameraRecord& camera = TabCamera[4];
    // Differs from the room passed to the spawn, so the check tells which of the two was used.
    std::strcpy(camera.room, "CC");
    camera.Frame().SetPosition(*Zarngen::RootTransform, {1.0f, 2.0f, 3.0f});
    // The node is passed as well, but in this mode the camera's frame becomes the parent.
    const int onCamera = SpawnSfx(kGlow, 1, 4, "AA", &node, 0.0f, "");
    const SfxEmitter& c = TabSfx[onCamera];
    EXPECT_EQ(c.node.parent, &camera.Frame());
    EXPECT_STREQ(c.room, "CC");
    EXPECT_FLOAT_EQ(WorldPos(c.node).x, 1.0f);
    Zarngen::CVector3 forward;
    Zarngen::CQuaternion q;
    c.node.GetRotation(q, *Zarngen::RootTransform);
    // A half turn sends the forward axis (0, 0, 1) to z = -1.
    Zarngen::QuatRotate(forward, q, Zarngen::CVector3{0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(forward.z, -1.0f, 1e-5f);

    // 2: under the given node at its pose, in the character's room.
    PlaceCharacter(6, {0.0f, 0.0f, 0.0f}, "DD");
    // The character's room wins over the "AA" passed here, in both room fields.
    const int onCharacter = SpawnSfx(kGlow, 2, 6, "AA", &node, 0.0f, "hand");
    EXPECT_EQ(TabSfx[onCharacter].node.parent, &node);
    EXPECT_STREQ(TabSfx[onCharacter].room, "DD");
    EXPECT_STREQ(TabSfx[onCharacter].room2, "DD");
    EXPECT_STREQ(TabSfx[onCharacter].nodeName, "hand");
    EXPECT_FLOAT_EQ(WorldPos(TabSfx[onCharacter].node).y, 20.0f);

    // 4, 8, 9: under the node keeping the world pose, in the room passed.
    for (int mode : {4, 8, 9}) {
        const int e = SpawnSfx(kGlow, mode, 0, "EE", &node, 0.0f, "");
        EXPECT_EQ(TabSfx[e].node.parent, &node) << mode;
        EXPECT_STREQ(TabSfx[e].room, "EE") << mode;
        EXPECT_FLOAT_EQ(WorldPos(TabSfx[e].node).z, 30.0f) << mode;
    }

    // -1 and others: placed once, no parent.
    for (int mode : {-1, 0, 7}) {
        const int e = SpawnSfx(kGlow, mode, -1, "FF", &node, 0.0f, "");
        // Having no owner means hanging under the root transform, not having a null parent.
        EXPECT_TRUE(TabSfx[e].node.parent->IsRoot()) << mode;
        EXPECT_FLOAT_EQ(WorldPos(TabSfx[e].node).x, 10.0f) << mode;
        EXPECT_STREQ(TabSfx[e].room, "FF") << mode;
    }
    // Moving the node shows that the emitter really follows it and has not just copied its pose.
    node.SetPosition(*Zarngen::RootTransform, {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(WorldPos(TabSfx[onCharacter].node).y, 0.0f);

    // Killing lets go of the parent and keeps the pose.
    KillSfxEmitter(onCharacter);
    EXPECT_TRUE(TabSfx[onCharacter].node.parent->IsRoot());
    EXPECT_EQ(TabSfx[onCharacter].owner, -1);
}

TEST_F(SfxEmittersTest, OwnerQueriesMatchNodeNamesInLengthAndBytes) {
    Zarngen::CTransform node;
    const int hand = SpawnSfx(kGlow, 4, 2, "AA", &node, 0.0f, "hand");
    // Begins with the other name, so a comparison that stopped at the shorter length would kill
    // this one too.
    const int handle = SpawnSfx(kGlow, 4, 2, "AA", &node, 0.0f, "handle");
    const int other = SpawnSfx(kGlow, 4, 3, "AA", &node, 0.0f, "hand");
    KillSfxEmittersOfNode(4, 2, "hand");
    EXPECT_EQ(TabSfx[hand].kind, 0);
    EXPECT_EQ(TabSfx[handle].kind, 10);
    EXPECT_EQ(TabSfx[other].kind, 10);
    // Stopping differs from killing: the emitter is let go and becomes timed, but its slot is not
    // freed at once.
    StopSfxEmittersOf(4, 2);
    EXPECT_EQ(TabSfx[handle].timed, 1);
    EXPECT_EQ(TabSfx[handle].owner, -1);
    EXPECT_EQ(TabSfx[other].timed, 0);
}

TEST_F(SfxEmittersTest, AnEmitterOnAReleasedCharacterStopsTheNextFrame) {
    Perso& p = PlaceCharacter(9, {0.0f, 0.0f, 0.0f});
    const int e = SpawnSfx(kGlow, 2, 9, "AA", &p.Root, 0.0f, "");
    // First a frame with the character alive, to show that the update leaves such an emitter
    // attached.
    UpdateAllSfxEmitters();
    EXPECT_EQ(TabSfx[e].attachMode, 2);
    // A life of 0 is what marks the character's slot as released.
    p.Life = 0;
    UpdateAllSfxEmitters();
    EXPECT_EQ(TabSfx[e].timed, 1);
    EXPECT_EQ(TabSfx[e].owner, -1);
    EXPECT_EQ(TabSfx[e].kind, 10); // a glow has no end
    const int decal = SpawnSfx(kDecal, 2, 9, "AA", &p.Root, 0.0f, "");
    TabPerso[9].Life = 0;
    // Two updates, because the first one only lets go of the owner and makes the emitter timed, as
    // with the glow above.
    UpdateAllSfxEmitters();
    UpdateAllSfxEmitters();
    EXPECT_EQ(TabSfx[decal].kind, 0);
}

TEST_F(SfxEmittersTest, UntimedEmittersOutsideTheShownRoomsAreFrozen) {
    Zarngen::CTransform at;
    const int frozen = SpawnSfx(kParticles, -1, -1, "BB", &at, 0.0f, "");
    const int shown = SpawnSfx(kParticles, -1, -1, "AA", &at, 0.0f, "");
    // In the hidden room too, but timed: it must still run out, here after 0.1 s of the 0.2 s that
    // pass.
    const int timed = SpawnSfx(kDecal, -1, -1, "BB", &at, 0.1f, "");
    FrameTime = 0.05;
    for (int f = 0; f < 4; ++f)
        UpdateAllSfxEmitters();
    EXPECT_EQ(AliveParticles(TabSfx[frozen]), 0);
    // Two particles for each of the four frames of 0.05 s.
    EXPECT_EQ(AliveParticles(TabSfx[shown]), 8);
    EXPECT_EQ(TabSfx[timed].kind, 0);
    std::strcpy(GlobalTagString, "AA-BB-");
    UpdateAllSfxEmitters();
    // Just the two of this one frame: the frames spent frozen are not made up for.
    EXPECT_EQ(AliveParticles(TabSfx[frozen]), 2);
}

TEST_F(SfxEmittersTest, AStoppedParticleEmitterLetsItsParticlesFinishThenGoes) {
    Zarngen::CTransform at;
    const int e = SpawnSfx(kParticles, -1, -1, "AA", &at, 0.0f, "");
    const float extra = 1.0f + 0.5f; // life and its variation
    // A binary fraction, so that the frame count times this value can be compared exactly at the
    // end.
    FrameTime = 0.125;
    UpdateAllSfxEmitters();
    EXPECT_EQ(AliveParticles(TabSfx[e]), 2);
    StopSfxEmitter(e);
    UpdateAllSfxEmitters(); // still emits this frame, then stops emitting
    EXPECT_EQ(TabSfx[e].stopping, 1);
    EXPECT_EQ(TabSfx[e].rate, 0.0f);
    // Two from the first frame and two from the frame in which the stop took effect.
    const int alive = AliveParticles(TabSfx[e]);
    EXPECT_EQ(alive, 4);
    int frames = 0;
    // The limit guards against an emitter that never goes. Within the loop the number alive may
    // only stay or fall, since nothing is born any more.
    while (TabSfx[e].kind != 0 && frames < 100) {
        UpdateAllSfxEmitters();
        ++frames;
        ASSERT_LE(AliveParticles(TabSfx[e]), alive);
    }
    // Twelve frames: the emitter waits for the longest life a particle could have, 1.0 + 0.5 s.
    EXPECT_EQ(static_cast<float>(frames) * 0.125f, extra);
}

TEST_F(SfxEmittersTest, OneParticleStepByHand) {
    Zarngen::CTransform frame;
    frame.SetPosition(*Zarngen::RootTransform, {10.0f, 20.0f, 30.0f});
    const int e = SpawnSfx(kParticles, -1, -1, "AA", &frame, 0.0f, "");
    SfxEmitter& s = TabSfx[e];
    // Doubles the emitter's time, so a frame of 0.1 s is a step of 0.2 s.
    s.timeMultiplier = 2.0f;
    s.viscosity = 0.5f;
    s.gravity = {0.0f, 10.0f, 0.0f};
    s.wind = {1.0f, 0.0f, 0.0f};
    s.rate = 1.0f;
    // All variations are set to 0, so the results below are exact numbers and not ranges.
    s.rateVariation = 0.0f;
    s.variation = 0.0f;
    s.lifeVariation = 0.0f;
    s.massVariation = 0.0f;
    Particle& p = s.particles[0];
    p.state = PARTICLE_ALIVE;
    p.mass = 2.0f;
    p.life = 5.0f;
    p.age = 0.0f;
    p.position = {1.0f, 1.0f, 1.0f};
    p.velocity = {2.0f, 0.0f, 0.0f};
    FrameTime = 0.1;
    ParticleSystem::Update(s); // dt' = 0.2
    // force = -0.5 v + m g + wind = (0, 20, 0)
    EXPECT_FLOAT_EQ(p.force.y, 20.0f);
    // On x the drag of -0.5 x 2 and the wind of 1 cancel out, so that speed stays at 2.
    EXPECT_FLOAT_EQ(p.force.x, 0.0f);
    // 1 + 2 x 0.2 for the position; on y the speed gained is 20 / 2 x 0.2 = 2, force over mass
    // times the step.
    EXPECT_FLOAT_EQ(p.position.x, 1.4f);
    EXPECT_FLOAT_EQ(p.velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(p.velocity.y, 2.0f);
    EXPECT_FLOAT_EQ(p.age, 0.2f);
    // The one particle of this update's rate starts at the frame node, flying forward.
    const Particle& born = s.particles[1];
    EXPECT_EQ(born.state, PARTICLE_ALIVE);
    // Not moved in the update that creates it: with speed 5 along z, a step of 0.2 s would already
    // have put it at 31.
    EXPECT_FLOAT_EQ(born.position.x, 10.0f);
    EXPECT_FLOAT_EQ(born.position.z, 30.0f);
    EXPECT_FLOAT_EQ(born.velocity.z, 5.0f);
    EXPECT_FLOAT_EQ(born.life, 1.0f);
    // Slot 0 was taken, so the birth used slot 1; a free slot 2 shows that there was only one.
    EXPECT_EQ(s.particles[2].state, PARTICLE_FREE);
}

TEST_F(SfxEmittersTest, AHaloSphereGrowsAndLightsTwentyTimesASecond) {
    Zarngen::CTransform at;
    const int e = SpawnSfx(kHalo, -1, -1, "AA", &at, -1.0f, "");
    FrameTime = 0.05;
    int lights = 0;
    for (int f = 0; f < 10; ++f) {
        IntervalFlags[INTERVAL_50MS] = 1;
        UpdateAllSfxEmitters();
        // Adds 1 for each light found in this state. The table is emptied after every frame, so a
        // light is not counted twice.
        for (const RealTimeLight& l : TabRealTimeLight)
            lights += l.state == LIGHT_TIMED_FADE;
        ResetRealTimeLightTable();
    }
    EXPECT_EQ(lights, 10);
    // The first tick sees age 0, so the tenth sees 0.45 s; a size of 45 there means growth of 100
    // a second.
    EXPECT_NEAR(TabSfx[e].size, 45.0f, 1e-3f); // the tenth tick, at 0.45 s
    // With the ten frames above this makes 1.1 s, by which time the duration from the definition
    // has run out.
    for (int f = 0; f < 12; ++f)
        UpdateAllSfxEmitters();
    EXPECT_EQ(TabSfx[e].kind, 0);
}

} // namespace
} // namespace brask_test
