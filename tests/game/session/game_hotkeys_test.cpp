// The fixed keys of play: camera and monitor cycles, the inset, pause, slow
// motion and frame capture.
#include "engine/core/key_tables.h"
#include "game/session/game_hotkeys.h"
#include "game/session/perso.h"
#include "game/view/views.h"
#include "session_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// These are indexes into Zarngen::CurrentKeyToDevice, not device codes. Press translates them
// before storing them in LastKey, so a test keeps naming the same key whatever device code the
// table holds for it.
constexpr int KEY_P = 25, KEY_K = 37, KEY_F1 = 59, KEY_F2 = 60, KEY_F3 = 61, KEY_F4 = 62, KEY_F10 = 68,
              KEY_F11 = 84;

// Gives each test a known start: cameras 0 to 6 active, default view rows and no living character.
// Tests raise Life or HeroControlEnabled themselves where a key depends on them. TearDown undoes
// the setup in reverse order, rows, then cameras, then the session.
class HotkeysTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The standard cameras 0 to 6 of a level.
        ClearAllCameras();
        for (int camera = 0; camera <= 6; ++camera)
            TabCamera[camera].active = 1;
        // The tests count from these defaults: row 0 on camera 1, row 2 hidden on camera 2, row 3
        // hidden on camera 3, row 4 hidden on camera 1.
        ResetViewRows();
        SetDefaultViewRows();
        for (Perso& p : TabPerso)
            p.Life = 0;
    }
    void TearDown() override {
        ResetViewRows();
        ClearAllCameras();
        SessionTest::TearDown();
    }
    // Puts the key in LastKey and runs the handler at once, without a frame. Each call counts as a
    // new press, so repeated calls need no release between them.
    static void Press(int key) {
        Zarngen::LastKey = Zarngen::CurrentKeyToDevice[key];
        HandleGameHotkeys(nullptr);
    }
};

// Active is handed over as a plain function and cannot carry a case's camera set, so the set lives
// here and must be cleared between cases.
bool g_active[8];
bool Active(int camera) {
    // The range check lets the search ask about any number, such as the -1 used as a current
    // camera below, without reading outside the array.
    return camera >= 0 && camera < 8 && g_active[camera];
}

TEST_F(HotkeysTest, NextActiveCameraWrapsFromTheLowestOfferedCamera) {
    struct Case {
        std::vector<int> active;
        int current, lowest, expected;
    };
    // In {1, 4, 6} from 4, camera 6 is active but is not offered, so the search wraps to 1. From
    // camera 7 the search begins again at the lowest and does accept 6 when nothing lower is
    // active. A result of -1 means there is no other camera to go to.
    const Case cases[] = {
        {{1, 2, 3}, 1, 1, 2},    {{1, 2, 3}, 3, 1, 1}, // wraps
        {{0, 1, 2, 3}, 3, 1, 1},                       // camera 0 only in a bonus show
        {{0, 1, 2, 3}, 3, 0, 0}, {{1, 4, 6}, 4, 1, 1}, // nothing above 4
        {{2}, 2, 1, -1},                               // the current camera alone is not the next
        {{}, 1, 1, -1},          {{3}, -1, 1, 3},
        {{1, 6}, 7, 1, 1}, // from a script's camera: the first from the lowest
        {{6}, 7, 1, 6},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(g_active), std::end(g_active), false);
        for (int camera : c.active)
            g_active[camera] = true;
        EXPECT_EQ(NextActiveCameraAmong(c.current, c.lowest, &Active), c.expected)
            << "current " << c.current << " lowest " << c.lowest;
    }
}

TEST_F(HotkeysTest, SlowMotionCyclesFiveLevelsWithTheirTextsAndTimers) {
    struct Step {
        int level;
        const char* text;
        double time;
    };
    // The message time of a slowed level is the reciprocal of its divisor: "/5" gives 1/5 = 0.2
    // and "/50" gives 0.02. The order matters, since each press starts from the level the previous
    // one left.
    const Step steps[] = {{1, "/2", 0.5}, {2, "/5", 0.2}, {3, "/10", 0.1}, {4, "/50", 0.02}, {0, "", 0.5}};
    for (const Step& s : steps) {
        Press(KEY_F11);
        EXPECT_EQ(TimeScaleLevel, s.level);
        EXPECT_EQ(MessageLineText, s.text);
        EXPECT_DOUBLE_EQ(MessageLineTime, s.time);
    }
    SetTimeScaleLevel(5); // the replay's x3 is left for normal speed
    Press(KEY_F11);
    EXPECT_EQ(TimeScaleLevel, 0);
}

TEST_F(HotkeysTest, MonitorKeysShowAHiddenRowFirstThenStepItsCamera) {
    // The presses below are counted from a hidden row on camera 2, so a different start must stop
    // the test here.
    ASSERT_EQ(TabMonitor[2].state, 0);
    ASSERT_EQ(TabMonitor[2].camera, 2);
    Press(KEY_F2);
    EXPECT_EQ(TabMonitor[2].state, 1);
    EXPECT_EQ(TabMonitor[2].camera, 2) << "only switched on";
    Press(KEY_F2);
    EXPECT_EQ(TabMonitor[2].camera, 3);
    Press(KEY_F2);
    EXPECT_EQ(TabMonitor[2].camera, 4);
    Press(KEY_F2); // past the last camera below 5: hidden, back to the first
    EXPECT_EQ(TabMonitor[2].state, 0);
    EXPECT_EQ(TabMonitor[2].camera, 1);
    EXPECT_EQ(TabMonitor[3].state, 0) << "F2 leaves row 3 alone";

    Press(KEY_F3);
    EXPECT_EQ(TabMonitor[3].state, 1);
    // Row 3 is already visible, so without the cut this press would step its camera from 3 to 4.
    CameraCutRunning = 1;
    Press(KEY_F3);
    EXPECT_EQ(TabMonitor[3].camera, 3) << "no monitor change during a cut";
}

TEST_F(HotkeysTest, MainCameraKeyNeedsControlNoCutNoReplayAndAHeroNotDying) {
    // With a healthy hero, the missing control is the one condition left to refuse the first
    // press.
    TabPerso[0].Life = 10;
    Press(KEY_F1);
    EXPECT_EQ(OnAirCameraNumber, 1) << "without hero control";
    HeroControlEnabled = 1;
    Press(KEY_F1);
    EXPECT_EQ(OnAirCameraNumber, 2);
    EXPECT_EQ(TabMonitor[0].camera, 2);
    // Each flag is raised alone and cleared again, so each one is shown to block the key by
    // itself.
    for (int* word : {&ReplayRunning, &CameraCutRunning}) {
        *word = 1;
        Press(KEY_F1);
        EXPECT_EQ(OnAirCameraNumber, 2);
        *word = 0;
    }
    // A Life of 1 already counts as dying, although it is above zero.
    TabPerso[0].Life = 1;
    Press(KEY_F1);
    EXPECT_EQ(OnAirCameraNumber, 2);
    TabPerso[0].Life = 10;
    // From camera 2 the three presses give 3, 4 and 1. Cameras 0, 5 and 6 are active too, but are
    // passed over.
    Press(KEY_F1);
    Press(KEY_F1);
    Press(KEY_F1);
    EXPECT_EQ(OnAirCameraNumber, 1) << "3, 4, then back to 1";
}

TEST_F(HotkeysTest, InsetKeyHidesTheRowOrShowsItOnlyOnCamera101) {
    Press(KEY_F10);
    EXPECT_EQ(TabMonitor[4].state, 0) << "row 4 shows camera 1, not 101";
    SetViewRowCamera(4, 101);
    Press(KEY_F10);
    EXPECT_EQ(TabMonitor[4].state, 1);
    Press(KEY_F10);
    EXPECT_EQ(TabMonitor[4].state, 0);
}

TEST_F(HotkeysTest, InventoryKeyNeedsHeroControlAndLeavesPlay) {
    // The task has to be scheduled first, or the later check that the key stopped it would prove
    // nothing.
    InstallGameTasks();
    Press(KEY_F4);
    EXPECT_TRUE(GameTask.IsScheduled()) << "without hero control nothing happens";
    HeroControlEnabled = 1;
    Press(KEY_F4);
    EXPECT_FALSE(GameTask.IsScheduled());
    EXPECT_EQ(GameClock.FrozenAt, 0.0) << "the clock is re-based";
}

TEST_F(HotkeysTest, PauseStopsTheWorldWhileTheViewsAreStillDrawn) {
    Press(KEY_P);
    EXPECT_EQ(GamePaused, 1);
    const std::vector<std::string> trace = Frame(0.02);
    EXPECT_TRUE(Has(trace, "RenderViews"));
    EXPECT_FALSE(Has(trace, "MoveCharacters"));
    // The frame was given 0.02 seconds, yet game time stands still while the views are drawn.
    EXPECT_EQ(FrameTime, 0.0);
    Press(KEY_P);
    EXPECT_EQ(GamePaused, 0);
    EXPECT_TRUE(Has(Frame(0.02), "MoveCharacters"));
}

TEST_F(HotkeysTest, CaptureKeyTogglesAndNothingWorksDuringAnInventoryFrame) {
    Press(KEY_K);
    EXPECT_EQ(FrameCapture, 1);
    // The frame is given 0.01 seconds but FrameTime becomes 1/24: during capture the step is fixed
    // and does not follow the clock.
    Frame(0.01);
    EXPECT_DOUBLE_EQ(FrameTime, 1.0 / 24.0);
    Press(KEY_K);
    EXPECT_EQ(FrameCapture, 0);

    // Each of these keys works outside an inventory frame, as the tests above show, so the
    // unchanged words below come from this flag alone.
    InventoryFrame = 1;
    for (int key : {KEY_P, KEY_K, KEY_F11, KEY_F2})
        Press(key);
    EXPECT_EQ(GamePaused, 0);
    EXPECT_EQ(FrameCapture, 0);
    EXPECT_EQ(TimeScaleLevel, 0);
    EXPECT_EQ(TabMonitor[2].state, 0);
}

} // namespace
} // namespace brask_test
