// Camera cuts and the slow-motion replay over frames of a fixed time.
#include "game/session/hero_control.h"
#include "tests/game/view/view_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class CameraCutsTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        PlaceCharacter(0, Zarngen::CVector3{0.0f, 0.0f, 0.0f});
        ResetViewRows();
        ResetCameras();
        SetDefaultViewRows();
        // Half a second is exact in binary, so countdowns reach zero on a predictable frame with
        // no rounding error.
        FrameTime = 0.5;
    }
};

TEST_F(CameraCutsTest, ACutOfZeroLastsUntilEnded) {
    TabCamera[6].lookedAt = 4;
    // A length of 0 sets no limit. The second argument goes into the camera's lookedAt, and the
    // old value 4 must be put aside because ending the cut writes it back.
    StartCameraCut(6, 9, 0.0f);
    EXPECT_EQ(CutRunning, 1);
    EXPECT_EQ(CameraCutRunning, 1) << "the session's word";
    EXPECT_EQ(OnAirCameraNumber, 6);
    EXPECT_EQ(TabCamera[6].lookedAt, 9);
    for (int frame = 0; frame < 100; ++frame)
        UpdateCameraCut();
    EXPECT_EQ(CutRunning, 1);
    EndCameraCut();
    EXPECT_EQ(CutRunning, 0);
    EXPECT_EQ(OnAirCameraNumber, 1);
    EXPECT_EQ(TabCamera[6].lookedAt, 4);
    EndCameraCut();
    EXPECT_EQ(OnAirCameraNumber, 1) << "ending with no cut changes nothing";
}

TEST_F(CameraCutsTest, ATimedCutEndsInTheFrameItsTimeRunsOut) {
    StartCameraCut(2, -1, 2.0f);
    // Each update takes 0.5 from 2.0, so 0.5 is still left after the third and the fourth ends the
    // cut by itself.
    for (int frame = 1; frame <= 3; ++frame) {
        UpdateCameraCut();
        EXPECT_EQ(CutRunning, 1) << "frame " << frame;
    }
    UpdateCameraCut();
    EXPECT_EQ(CutRunning, 0);
    EXPECT_EQ(OnAirCameraNumber, 1);
}

TEST_F(CameraCutsTest, ACutDuringACutChangesNothing) {
    StartCameraCut(2, 5, 0.0f);
    TabCamera[6].lookedAt = 3;
    // If this call were accepted, camera 6 would be on air, its lookedAt would be 8 and CutTime
    // would be 1.0. The three checks below cover each of these.
    StartCameraCut(6, 8, 1.0f);
    EXPECT_EQ(OnAirCameraNumber, 2);
    EXPECT_EQ(TabCamera[6].lookedAt, 3);
    EXPECT_FLOAT_EQ(CutTime, 0.0f);
    EndCameraCut();
    EXPECT_EQ(OnAirCameraNumber, 1);
}

TEST_F(CameraCutsTest, ReplayIsRefusedWithTheOptionOffWhileTheHeroLives) {
    // A replay that starts turns this type into CT_TRAJECTORY, so a preset CT_STATIC shows whether
    // the refusal came before the record was touched.
    TabCamera[CAMERA_REPLAY].type = CT_STATIC;
    StartSlowMotionReplay(0, 7, 1.0f);
    EXPECT_EQ(ReplayRunning, 0);
    EXPECT_EQ(TabCamera[CAMERA_REPLAY].type, CT_STATIC);
    EXPECT_EQ(OnAirCameraNumber, 1);
    EXPECT_EQ(ReplaySavedCamera, -1);
}

TEST_F(CameraCutsTest, AReplayWithoutAFollowerEndsAtOnceAndRestoresPlay) {
    for (int variant = 0; variant < 2; ++variant) {
        // Once for a dead hero, once for the slow-motion option.
        TabPerso[0].Life = variant == 0 ? 1 : 10;
        // Either condition alone must be enough, so the dead hero runs with the option bit clear
        // and the living one with only that bit set. A Life of 1 already counts as dead.
        OptionFlags = variant == 0 ? 0 : 0x40;
        SetViewRowCamera(0, 2);
        TabCamera[CAMERA_REPLAY].type = CT_STATIC;
        SetHeroControl(0);
        // The pause and the message time start nonzero so that the zeros checked later prove the
        // call cleared them.
        GamePaused = 1;
        MessageLineTime = 3.0;
        StartSlowMotionReplay(0, 8, 0.3f);
        EXPECT_EQ(TabCamera[CAMERA_REPLAY].type, CT_TRAJECTORY) << "camera 10 went on air";
        EXPECT_EQ(TabCamera[CAMERA_REPLAY].active, 1);
        EXPECT_EQ(TabCamera[CAMERA_REPLAY].noise, nullptr);
        EXPECT_EQ(ReplayCharacter, 0);
        // Starting and stopping both happen inside the one call, so only the camera record and
        // ReplayCharacter still show that a replay began.
        EXPECT_EQ(ReplayRunning, 0);
        EXPECT_EQ(ReplayFollower, -1);
        EXPECT_EQ(ReplaySavedCamera, -1);
        EXPECT_EQ(OnAirCameraNumber, 2) << "the camera on air before comes back";
        EXPECT_EQ(TimeScaleLevel, 0);
        EXPECT_EQ(GamePaused, 0);
        // Control comes back through SetHeroControl, which refuses a dead hero.
        EXPECT_EQ(HeroControlEnabled, variant == 0 ? 0 : 1);
        EXPECT_EQ(MessageLineTime, 0.0);
    }
}

TEST_F(CameraCutsTest, AReplayDuringOneStopsTheOldOneFirst) {
    OptionFlags = 0x40;
    // A replay that runs: camera 2 put aside, camera 10 on air on follower row 4.
    ReplayRunning = 1;
    ReplaySavedCamera = 2;
    ReplayFollower = 4;
    SetViewRowCamera(0, CAMERA_REPLAY);
    SetTimeScaleLevel(3);
    // The old replay has to stop before the on-air camera is saved. In the other order camera 10
    // would be saved as the camera to return to, and camera 2 would be lost.
    StartSlowMotionReplay(0, 7, 1.5f);
    EXPECT_EQ(OnAirCameraNumber, 2) << "the first replay's saved camera, not camera 10";
    EXPECT_EQ(TimeScaleLevel, 0);
}

TEST_F(CameraCutsTest, TheReplayStopsWhenItsFollowerEnds) {
    ReplayRunning = 1;
    ReplaySavedCamera = 6;
    ReplayFollower = 4;
    SetViewRowCamera(0, CAMERA_REPLAY);
    HeroControlEnabled = 0;
    // Nothing in this test starts a follower in row 4, so the update finds it ended and stops the
    // replay, which also gives control back.
    UpdateTrajectoryCamera();
    EXPECT_EQ(ReplayRunning, 0);
    EXPECT_EQ(OnAirCameraNumber, 6);
    EXPECT_EQ(HeroControlEnabled, 1);
    // No follower: nothing happens.
    SetViewRowCamera(0, 3);
    UpdateTrajectoryCamera();
    EXPECT_EQ(OnAirCameraNumber, 3);
}

TEST_F(CameraCutsTest, ACopyOnAirTakesTheOnAirCamera) {
    SetViewRowCamera(0, 6);
    // The copy takes over row 0 from camera 6 and is always checked as a static camera, whatever
    // type its source has.
    PutCameraCopyOnAir(20);
    EXPECT_EQ(OnAirCameraNumber, 20);
    EXPECT_EQ(TabCamera[20].type, CT_STATIC);
    EXPECT_FLOAT_EQ(TabCamera[20].fieldOfView, 100.0f);
}

} // namespace
} // namespace brask_test
