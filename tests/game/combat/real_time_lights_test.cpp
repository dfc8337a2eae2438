// Real-time lights: countdown, fade, recycling, owners; the earthquake.
#include "game/combat/real_time_lights.h"

#include "tests/game/combat/effects_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

using RealTimeLightsTest = EffectsTest;

TEST_F(RealTimeLightsTest, ATimedLightCountsDownThenFadesAtEightPerSecondUntilDark) {
    Zarngen::CTransform at;
    const int l = SpawnRealTimeLight(0, -1, -1, &at, 0.01f, 1.0f, "flash");
    ASSERT_EQ(l, 0);
    EXPECT_EQ(TabRealTimeLight[l].state, LIGHT_TIMED_FADE);
    // Two frames of 0.005 s use up the 0.01 s. The second only changes the state: the colour sum
    // is still the full 4, and the fade starts one frame later.
    FrameTime = 0.005;
    UpdateRealTimeLights();
    EXPECT_EQ(TabRealTimeLight[l].state, LIGHT_TIMED_FADE);
    UpdateRealTimeLights();
    EXPECT_EQ(TabRealTimeLight[l].state, LIGHT_FADING);
    EXPECT_FLOAT_EQ(RealTimeLightColourSum(TabRealTimeLight[l]), 4.0f);

    // Each frame keeps 1 - 8 x 0.005 of every colour value.
    float c = 1.0f;
    int frames = 0;
    // Replays the fade in the same float steps to learn its length. The sum 4c falls to 0.001 or
    // less when 0.96 to the power n is at most 0.00025, so n is 204, about one second.
    while (4.0f * c > 0.001f) {
        c += (0.0f - c) * 0.04f;
        ++frames;
    }
    // Runs one update fewer than the count, so that the next one must be exactly the frame that
    // frees the light.
    for (int f = 1; f < frames; ++f) {
        UpdateRealTimeLights();
        ASSERT_EQ(TabRealTimeLight[l].state, LIGHT_FADING) << "frame " << f;
    }
    UpdateRealTimeLights();
    EXPECT_EQ(TabRealTimeLight[l].state, LIGHT_FREE);
}

TEST_F(RealTimeLightsTest, DurationSignGivesTheStateAndIntensityScalesTheColour) {
    Zarngen::CTransform at;
    EXPECT_EQ(TabRealTimeLight[SpawnRealTimeLight(1, -1, -1, &at, 0.0f, 1.0f, "")].state, LIGHT_PERMANENT);
    // A negative duration means the light goes out without a fade; its size is the time left.
    // Intensity 0.25 brings the full colour sum of 4 down to 1.
    const int vanish = SpawnRealTimeLight(1, -1, -1, &at, -0.02f, 0.25f, "");
    EXPECT_EQ(TabRealTimeLight[vanish].state, LIGHT_TIMED_VANISH);
    EXPECT_FLOAT_EQ(TabRealTimeLight[vanish].remaining, 0.02f);
    EXPECT_FLOAT_EQ(RealTimeLightColourSum(TabRealTimeLight[vanish]), 1.0f);
    FrameTime = 0.02;
    UpdateRealTimeLights();
    EXPECT_EQ(TabRealTimeLight[vanish].state, LIGHT_FREE); // no fade
    // Template numbers run from 0 to MAX_LIGHT_TEMPLATES - 1; these two lie just outside on either
    // side.
    EXPECT_EQ(SpawnRealTimeLight(-1, -1, -1, &at, 1.0f, 1.0f, ""), -1);
    EXPECT_EQ(SpawnRealTimeLight(MAX_LIGHT_TEMPLATES, -1, -1, &at, 1.0f, 1.0f, ""), -1);
}

TEST_F(RealTimeLightsTest, AFullTableRecyclesTheLeastTimeLeftOutsideStateThree) {
    Zarngen::CTransform at;
    // Durations rise with the index from 10 s, so without the changes below slot 0 would be the
    // one to go.
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i)
        SpawnRealTimeLight(0, -1, -1, &at, 10.0f + static_cast<float>(i), 1.0f, "");
    TabRealTimeLight[42].remaining = 0.5f;
    TabRealTimeLight[43].remaining = 0.5f;          // a tie: the first one goes
    TabRealTimeLight[7].state = LIGHT_TIMED_VANISH; // nearer its end, never recycled
    TabRealTimeLight[7].remaining = 0.1f;
    // Slot 7 has only 0.1 s left but is passed over for its state. Slots 42 and 43 both have 0.5
    // s, and the lower index wins.
    EXPECT_EQ(SpawnRealTimeLight(2, -1, -1, &at, 1.0f, 1.0f, "new"), 42);
    EXPECT_EQ(TabRealTimeLight[42].definition, 2);
    EXPECT_STREQ(TabRealTimeLight[42].name, "new");
    EXPECT_EQ(TabRealTimeLight[7].state, LIGHT_TIMED_VANISH);
}

TEST_F(RealTimeLightsTest, ATableOfVanishingLightsRefusesANewOne) {
    Zarngen::CTransform at;
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i)
        ASSERT_EQ(SpawnRealTimeLight(0, -1, -1, &at, -1.0f, 1.0f, ""), i);
    // Every slot is in the state that recycling skips, so there is none to give and the call
    // answers -1.
    EXPECT_EQ(SpawnRealTimeLight(0, -1, -1, &at, 1.0f, 1.0f, ""), -1);
}

TEST_F(RealTimeLightsTest, LightsFollowTheirOwners) {
    PlaceCharacter(3, {0.0f, 0.0f, 0.0f});
    Zarngen::CTransform& camera = TabCamera[5].Frame();
    camera.SetPosition(*Zarngen::RootTransform, {100.0f, 0.0f, 0.0f});
    // The second and third arguments name the owner: 1 is a camera, 2 a character, 8 a soul, each
    // followed by its index. Camera and soul need no node, as the index is enough to find their
    // frame.
    const int onCamera = SpawnRealTimeLight(0, 1, 5, nullptr, 0.0f, 1.0f, "");
    const int onCharacter = SpawnRealTimeLight(0, 2, 3, &TabPerso[3].Root, 0.0f, 1.0f, "");
    const int soul = SpawnSoul(0, {0.0f, -50.0f, 0.0f}, "AA");
    ASSERT_GE(soul, 0);
    const int onSoul = SpawnRealTimeLight(0, 8, soul, nullptr, 0.0f, 1.0f, "");
    // Same node as the character's light but no owner: it takes the pose once, so it must stay at
    // z 0 when the character moves to 300.
    const int placed = SpawnRealTimeLight(0, -1, -1, &TabPerso[3].Root, 0.0f, 1.0f, "");

    camera.SetPosition(*Zarngen::RootTransform, {100.0f, 20.0f, 0.0f});
    TabPerso[3].Root.SetPosition(*Zarngen::RootTransform, {0.0f, 0.0f, 300.0f});
    TabSoul[soul].node.SetPosition(*Zarngen::RootTransform, {7.0f, 8.0f, 9.0f});
    UpdateRealTimeLights();
    EXPECT_FLOAT_EQ(WorldPos(TabRealTimeLight[onCamera].light.frame).y, 20.0f);
    EXPECT_FLOAT_EQ(WorldPos(TabRealTimeLight[onCharacter].light.frame).z, 300.0f);
    EXPECT_FLOAT_EQ(WorldPos(TabRealTimeLight[onSoul].light.frame).x, 7.0f);
    EXPECT_FLOAT_EQ(WorldPos(TabRealTimeLight[placed].light.frame).z, 0.0f);

    // The owner query fades only the character's light and lets it go.
    FadeOutRealTimeLightsOf(2, 3);
    EXPECT_EQ(TabRealTimeLight[onCharacter].state, LIGHT_FADING);
    EXPECT_EQ(TabRealTimeLight[onCharacter].owner, -1);
    EXPECT_EQ(TabRealTimeLight[onCamera].state, LIGHT_PERMANENT);
    // The light no longer hangs on the character, so moving him back must leave it at 300, where
    // it was let go.
    TabPerso[3].Root.SetPosition(*Zarngen::RootTransform, {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(WorldPos(TabRealTimeLight[onCharacter].light.frame).z, 300.0f);
    // Indexes on either side of the table must be ignored without touching a light.
    FreeRealTimeLight(-1); // ignored
    FadeOutRealTimeLight(MAX_REAL_TIME_LIGHTS);
}

// --- the earthquake ---------------------------------------------------------------------

struct QuakeCase {
    // Phase lengths in seconds: at 1/32 s a frame, 0.125 is four frames and 0.0625 is two.
    float ramp, hold, decay;
    std::vector<float> amplitudes; // per 1/32 s frame, amplitude 2
};

TEST_F(RealTimeLightsTest, TheQuakeRampsHoldsAndDecays) {
    const QuakeCase cases[] = {
        {0.125f, 0.0625f, 0.125f, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.0f, 2.0f, 1.5f, 1.0f, 0.5f, 0.0f}},
        {0.0f, 0.0625f, 0.0625f, {2.0f, 2.0f, 2.0f, 1.0f, 0.0f}},
        {0.0f, 0.0f, 0.125f, {2.0f, 1.5f, 1.0f, 0.5f, 0.0f}},
    };
    // A power of two is exact in binary, so the phases end on whole frames with no rounding
    // carried along. A ramp of four frames to 2 then climbs by 0.5 a frame.
    FrameTime = 0.03125;
    for (const QuakeCase& c : cases) {
        StartEarthquake(c.ramp, c.hold, c.decay, 2.0f);
        for (std::size_t f = 0; f < c.amplitudes.size(); ++f) {
            UpdateEarthquake();
            EXPECT_NEAR(Earthquake.current, c.amplitudes[f], 1e-4f) << "ramp " << c.ramp << " frame " << f;
            const Zarngen::CVector3& o = Earthquake.positionOffset;
            // The shake itself varies, so only its bound is checked: no axis may exceed the
            // current amplitude.
            EXPECT_LE(std::fabs(o.x), Earthquake.current + 1e-5f);
            EXPECT_LE(std::fabs(o.z), Earthquake.current + 1e-5f);
        }
        // The list of amplitudes ends with the quake, so its length also checks the total
        // duration.
        EXPECT_EQ(Earthquake.state, 0);
    }
}

TEST_F(RealTimeLightsTest, AnExplosionQuakeDecaysWithoutDustOrCrouching) {
    PlaceCharacter(0, {0.0f, 0.0f, 0.0f});
    FrameTime = 0.0625;
    StartEarthquake(0.0f, 0.0f, 0.75f, 3.0f);
    int frames = 0;
    // The limit of 100 keeps a quake that never ends from hanging the test.
    while (Earthquake.state != 0 && frames < 100) {
        // Raised every frame, so that the lack of dust and crouching cannot be put down to a
        // missing tick.
        IntervalFlags[INTERVAL_50MS] = 1;
        UpdateEarthquake();
        ++frames;
    }
    EXPECT_EQ(frames, 12); // 0.75 s
    EXPECT_EQ(Earthquake.dustRaised, 0);
    EXPECT_EQ(Earthquake.crouches, 0);
    // One more update after the end, to show that no offset is left behind.
    UpdateEarthquake();
    EXPECT_EQ(Earthquake.current, 0.0f);
    EXPECT_EQ(Earthquake.positionOffset.x, 0.0f);
}

TEST_F(RealTimeLightsTest, AStrongScriptedQuakeMakesTheHeroCrouchNowAndThen) {
    PlaceCharacter(0, {0.0f, 0.0f, 0.0f});
    FrameTime = 0.05;
    // Four seconds in all, about 80 frames at 0.05 s. With a tick in each, fewer than 20 crouches
    // means only some ticks cause one.
    StartEarthquake(0.5f, 3.0f, 0.5f, 5.0f);
    EXPECT_EQ(Earthquake.dustRaised, 1); // at once with a ramp
    while (Earthquake.state != 0) {
        IntervalFlags[INTERVAL_50MS] = 1;
        UpdateEarthquake();
    }
    EXPECT_GT(Earthquake.crouches, 0);
    EXPECT_LT(Earthquake.crouches, 20);
    EXPECT_GT(Earthquake.dustRaised, 1);

    StartEarthquake(0.5f, 3.0f, 0.5f, 3.9f); // below 4 nobody crouches
    while (Earthquake.state != 0) {
        IntervalFlags[INTERVAL_50MS] = 1;
        UpdateEarthquake();
    }
    // The count was above 0 after the first quake, so this also shows that a new start clears it.
    EXPECT_EQ(Earthquake.crouches, 0);
}

} // namespace
} // namespace brask_test
