// Camera damage and destruction, hit reactions, the glitch cycle and the noise state's scratches.
#include "game/view/camera_damage.h"
#include "game/view/camera_noise.h"
#include "tests/game/view/view_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Summing the flags counts the scratches because active holds 0 or 1.
int ActiveScratches(const CameraNoiseState& s) {
    int n = 0;
    for (const NoiseScratch& scratch : s.scratches)
        n += scratch.active;
    return n;
}

class CameraDamageTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        PlaceCharacter(0, Zarngen::CVector3{0.0f, 0.0f, 0.0f});
        ResetViewRows();
        ResetCameras();
        SetDefaultViewRows();
        FrameTime = 0.5;
    }
    // A destructible noisy camera shown on monitor row 2.
    static void ShowDestructibleCamera(int camera, int life) {
        // The state is set to 1 as well as the camera number, since a hit gives no reaction while
        // the row showing the camera is hidden.
        SetupKeepSightCamera(0, camera, life);
        SetViewRowCamera(2, camera);
        SetViewRowState(2, 1);
    }
};

TEST_F(CameraDamageTest, ACameraHitPastItsLifeLosesItsPictureAndGoesDarkAfterThreeSeconds) {
    ShowDestructibleCamera(20, 2);
    // Damage of 5 on a life of 2 stops at 0 instead of going to -3. Reaching 0 triggers reaction 5
    // and starts the countdown at 3 seconds.
    DamageCamera(20, 5);
    // The reference stays valid to the end of the test because removal clears the table slot in
    // place.
    const CameraRecord& c = TabCamera[20];
    EXPECT_EQ(c.life, 0);
    ASSERT_NE(c.noise, nullptr);
    EXPECT_TRUE(c.noise->flags & NOISE_PICTURE_LOST) << "reaction 5";
    EXPECT_GE(c.noise->snow, 0.6f);
    EXPECT_FLOAT_EQ(c.interferenceTime, 3.0f);
    // Only updated frames count.
    for (int frame = 1; frame <= 5; ++frame) {
        // Each update takes 0.5 from 3.0, so 0.5 is left after the fifth and the sixth removes the
        // camera.
        UpdateCameraDestruction(20);
        EXPECT_EQ(c.active, 1) << "frame " << frame;
    }
    UpdateCameraDestruction(20);
    EXPECT_EQ(c.active, 0);
    EXPECT_EQ(c.noise, nullptr) << "removed and cleared";
    EXPECT_EQ(TabMonitor[2].state, 0);
}

TEST_F(CameraDamageTest, DamageAtLifeZeroRestartsTheCountdownAndIndestructibleCamerasIgnoreIt) {
    ShowDestructibleCamera(20, 2);
    DamageCamera(20, 1);
    EXPECT_EQ(TabCamera[20].life, 1);
    EXPECT_FLOAT_EQ(TabCamera[20].interferenceTime, 0.0f);
    // This hit takes life from 1 to 0 and starts the countdown, which one update brings to 2.5.
    // The next hit finds life already at 0 and sets the time back to 3.0.
    DamageCamera(20, 1);
    UpdateCameraDestruction(20);
    EXPECT_FLOAT_EQ(TabCamera[20].interferenceTime, 2.5f);
    DamageCamera(20, 1);
    EXPECT_FLOAT_EQ(TabCamera[20].interferenceTime, 3.0f);

    // Camera 20 also has life 0 at this point and still reacts to damage, so a life of 0 does not
    // by itself make a camera indestructible.
    TabCamera[1].life = 0;
    DamageCamera(1, 50);
    EXPECT_EQ(TabCamera[1].life, 0);
    EXPECT_FLOAT_EQ(TabCamera[1].interferenceTime, 0.0f);
    EXPECT_EQ(ActiveScratches(*TabCamera[1].noise), 0);
}

TEST_F(CameraDamageTest, TheDroneViewShowsTheCountdown) {
    ShowDestructibleCamera(20, 1);
    DamageCamera(20, 1);
    UpdateCameraDestruction(20);
    EXPECT_FLOAT_EQ(TabCamera[20].noise->interferenceShown, 0.0f) << "only while the drone view is on";
    DroneViewOn = 1;
    // The first update already ran the countdown from 3.0 to 2.5 without showing it. This one
    // copies 2.5 to the noise state before taking off its own 0.5.
    UpdateCameraDestruction(20);
    EXPECT_FLOAT_EQ(TabCamera[20].noise->interferenceShown, 2.5f) << "the time before this frame's step";
}

TEST_F(CameraDamageTest, RemovingTheOnAirCameraPutsAnotherOnAirAndHidesMonitorsButNotRowOne) {
    SetViewRowCamera(0, 2);
    // Row 1 is filled in directly with camera 2 and state 1, and it must keep that state when the
    // other rows showing the camera are hidden.
    TabMonitor[1] = ViewRow{1, 2, 0, 0, 0, 0};
    for (int row : {3, 19}) {
        SetViewRowCamera(row, 2);
        SetViewRowState(row, 1);
    }
    SetViewRowState(4, 1);
    RemoveCamera(2);
    // Which camera takes over is left open. The rule is that it is not the removed one and that
    // row 0 and OnAirCameraNumber agree on it.
    EXPECT_NE(OnAirCameraNumber, 2);
    EXPECT_EQ(TabMonitor[0].camera, OnAirCameraNumber);
    EXPECT_EQ(TabMonitor[1].state, 1);
    EXPECT_EQ(TabMonitor[3].state, 0);
    EXPECT_EQ(TabMonitor[19].state, 0);
    EXPECT_EQ(TabMonitor[4].state, 1) << "row 4 shows camera 1";
    EXPECT_EQ(TabCamera[2].active, 0);
    EXPECT_EQ(TabCamera[2].noise, nullptr);
}

TEST_F(CameraDamageTest, HitReactionsByKind) {
    struct Case {
        int kind;
        int scratches;
        float minSnow, maxSnow;
        bool lost;
    };
    // Equal limits of 0 demand exactly no snow. Kind 5 differs from kind 4 only in losing the
    // picture, and kind 6 matches kind 3.
    const Case cases[] = {
        {1, 1, 0.0f, 0.0f, false}, {2, 3, 0.0f, 0.0f, false}, {3, 5, 0.2f, 0.6f, false},
        {4, 7, 0.6f, 1.0f, false}, {5, 7, 0.6f, 1.0f, true},  {6, 5, 0.2f, 0.6f, false},
    };
    for (const Case& c : cases) {
        // On air (row 0) and off air (a shown monitor) react alike on the picture.
        for (int row : {0, 2}) {
            // Everything is reset for each pass, otherwise scratches and snow left by the previous
            // hit would add to this one's counts.
            ResetCameraTable();
            ResetCameras();
            SetDefaultViewRows();
            SetViewRowCamera(row, 6);
            SetViewRowState(row, 1);
            OnCameraHit(6, c.kind);
            const CameraNoiseState& s = *TabCamera[6].noise;
            EXPECT_EQ(ActiveScratches(s), c.scratches) << "kind " << c.kind << " row " << row;
            EXPECT_GE(s.snow, c.minSnow) << "kind " << c.kind;
            EXPECT_LE(s.snow, c.maxSnow) << "kind " << c.kind;
            EXPECT_EQ((s.flags & NOISE_PICTURE_LOST) != 0, c.lost) << "kind " << c.kind;
            EXPECT_GT(s.bandTime, 0.0f) << "kind " << c.kind;
        }
    }
}

TEST_F(CameraDamageTest, NoReactionForUnshownCamerasOrUnknownKinds) {
    // The conditions for a reaction are lifted one at a time: first the camera is on no row, then
    // on a hidden row, then shown but hit with kinds 0 and 7, just outside the range 1 to 6.
    OnCameraHit(6, 3);
    EXPECT_EQ(ActiveScratches(*TabCamera[6].noise), 0) << "camera 6 is on no row";
    SetViewRowCamera(3, 6);
    OnCameraHit(6, 3);
    EXPECT_EQ(ActiveScratches(*TabCamera[6].noise), 0) << "its row is hidden";
    SetViewRowState(3, 1);
    OnCameraHit(6, 0);
    OnCameraHit(6, 7);
    EXPECT_EQ(ActiveScratches(*TabCamera[6].noise), 0);
    EXPECT_EQ(TabCamera[6].noise->snow, 0.0f);
    // With no noise state to inspect, the test only requires that the hit returns without using
    // the null pointer.
    SetViewRowCamera(0, 0);
    OnCameraHit(0, 3);
    SUCCEED() << "camera 0 has no noise state";
}

TEST_F(CameraDamageTest, TheFirstGlitchComesBetweenTenAndSixtySeconds) {
    FrameTime = 0.1;
    for (std::uint32_t seed : {1u, 7u, 99u, 12345u}) {
        platform::GameSeed(seed);
        SetupStaticCamera(20, Zarngen::CVector3{0, 0, 0}, Zarngen::CVector3{0, 0, 1}, 0);
        const float wait = TabCamera[20].glitchWait;
        EXPECT_GE(wait, 10.0f);
        EXPECT_LE(wait, 60.0f);
        int frames = 0;
        // The limit of 1000 frames keeps a glitch that never starts from hanging the test.
        while (TabCamera[20].glitchPhase == 0 && frames < 1000) {
            UpdateCameraGlitch(20);
            ++frames;
        }
        // Waits of 10 to 60 seconds at 0.1 a frame take 100 to 600 frames. The upper limit has one
        // more because 0.1 is not exact in binary and the sum can fall just short.
        EXPECT_GE(frames, 100) << "seed " << seed;
        EXPECT_LE(frames, 601) << "seed " << seed;
        EXPECT_EQ(TabCamera[20].noise->glitchValue, 0.0f) << "nothing more in the frame it starts";
        // Rising at 0.5 per second to the peak, then falling back.
        const float peak = TabCamera[20].glitchPeak;
        UpdateCameraGlitch(20);
        // One frame of rising gives 0.5 * 0.1 = 0.05, unless the peak is lower and cuts it off.
        EXPECT_FLOAT_EQ(TabCamera[20].noise->glitchValue, std::min(0.05f, peak));
        for (int i = 0; i < 100 && TabCamera[20].glitchPhase != 0; ++i)
            UpdateCameraGlitch(20);
        EXPECT_EQ(TabCamera[20].glitchPhase, 0);
        EXPECT_EQ(TabCamera[20].noise->glitchValue, 0.0f);
        // The next seed sets up the same slot, so it is cleared first.
        ClearCamera(20);
    }
}

TEST_F(CameraDamageTest, ANewNoiseStateShowsNothing) {
    const CameraNoiseState s;
    EXPECT_EQ(s.snow, 0.0f);
    EXPECT_EQ(s.glitchValue, 0.0f);
    EXPECT_EQ(ActiveScratches(s), 0);
    EXPECT_EQ(s.bandTimer, 0.0f);
    // Several defaults are not zero, among them this timer, the decay and lastFrame, so filling
    // the state with zeros would not give a fresh one.
    EXPECT_EQ(s.scratchTimer, 5.0f);
    EXPECT_EQ(s.snowDecay, 1.0f);
    EXPECT_EQ(s.lastFrame, -1);
    EXPECT_EQ(s.lifeShown, 2);
    EXPECT_EQ(s.bandPositions[2], 480.0f);
}

TEST_F(CameraDamageTest, ScratchesStartOnlyInFreeSlotsAndStopAfterTheLastOneNeeded) {
    CameraNoiseState s;
    // Only slots 3 and 8 are left free, one fewer than the three scratches asked for below.
    for (int i = 0; i < NOISE_SCRATCHES; ++i)
        s.scratches[i].active = (i != 3 && i != 8) ? 1 : 0;
    StartNoiseScratches(s, 3, 1.0f, true, false);
    EXPECT_EQ(ActiveScratches(s), NOISE_SCRATCHES) << "two free slots give two scratches";
    const NoiseScratch& started = s.scratches[3];
    EXPECT_GE(started.totalLife, 0.5f);
    EXPECT_LE(started.totalLife, 2.5f);
    EXPECT_EQ(started.life, started.totalLife);
    EXPECT_GE(started.width, 0.02f);
    EXPECT_LT(started.picture, 3);

    CameraNoiseState one;
    one.scratches[0].active = 1;
    // Slot 0 is busy, so the one scratch goes into slot 1. Slot 2 is free too and must stay so,
    // which shows the search stops once the count is met.
    StartNoiseScratches(one, 1, 0.05f, false, false);
    EXPECT_EQ(one.scratches[1].active, 1);
    EXPECT_EQ(one.scratches[2].active, 0);
    EXPECT_LE(one.scratches[1].totalLife, 0.7f);

    CameraNoiseState busy;
    for (NoiseScratch& scratch : busy.scratches)
        scratch.active = 1;
    // Snow and band are set even when no slot can take a scratch. A totalLife still at 0 shows
    // that a running scratch is not overwritten.
    NoiseHitHeavySnow(busy);
    EXPECT_GE(busy.snow, 0.6f);
    EXPECT_LE(busy.snowDecay, 0.25f);
    EXPECT_GE(busy.bandTime, 1.5f);
    EXPECT_EQ(busy.scratches[0].totalLife, 0.0f) << "no slot was restarted";
}

} // namespace
} // namespace brask_test
