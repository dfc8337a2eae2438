// The order of one game frame in each of its modes.
#include "game/session/game_hotkeys.h"
#include "game/session/perso.h"
#include "game/view/cameras.h"
#include "media/video_task.h"
#include "session_fixture.h"
#include "tests/engine/core/game_window_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Trace = std::vector<std::string>;

// The expected traces are built from these blocks and compared as exact strings in exact order. A
// step that is added, renamed or moved in the game frame has to be changed here too. This block
// opens an ordinary frame; the frame after a load puts RebaseClock in front of MeasureFrameTime.
const Trace kHead = {"ResetXXPassCounter", "MeasureFrameTime", "ReadMouseLook", "ClampFrameTime",
                     "UpdateIntervalFlags"};
// Kept apart because frames differ in it: an inventory frame renders but does not flip, and the
// frame after a load does neither.
const Trace kDraw = {"RenderViews", "FlipGameWindow"};
// The world update is split in two because Escape opens the in-game menu between the halves, after
// UpdateAllCharacterAI and before RemeasureFrameTime. A frame that ends in the menu runs this half
// but not the next.
const Trace kWorldStart = {"UpdateRealTimeLights", "RunScripts", "UpdateHeroMagic", "UpdateAllCharacterAI"};
const Trace kWorldEnd = {"RemeasureFrameTime",      "UpdateChosenItem",
                         "UpdateAnimFrameActions",  "UpdateAllCharacters",
                         "UpdateCharacterEffects",  "UpdateHeroProbesRuze",
                         "UpdateCharacterHeadLook", "UpdateWeaponFiring",
                         "CameramanUpdate",         "UpdateCharacterCloseups",
                         "UpdateHeroAimTarget",     "MoveCharacters",
                         "UpdateHeroZones",         "CheckSpecialMeshContacts",
                         "UpdateDroppedItems",      "UpdateAllSfxEmitters",
                         "UpdateAllDoors",          "UpdateAnimatedObjects",
                         "UpdateBullets",           "UpdateSouls",
                         "UpdateAllFollowers",      "UpdateCameras",
                         "SyncHeroForms",           "MeasureFrameRate"};

// Chains the blocks in the order given, with no separators, so a single extra step can be passed
// as a one-element list between them.
Trace Join(std::initializer_list<Trace> parts) {
    Trace all;
    for (const Trace& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class GameTickTest : public SessionTest {
  protected:
    void TearDown() override {
        Brask::ResetMenuTask();
        Brask::ResetMenuState();
        // The global pointer is dropped before the window it points to is destroyed, and the
        // DirectX objects are released after the window. Tests that opened no window skip that
        // part.
        Brask::GameWindow = nullptr;
        if (window) {
            window.reset();
            Zarngen::DirectXRegistryUse use;
            Zarngen::ReleaseAllDirectX();
        }
        SessionTest::TearDown();
    }
    // The game window the running game has open, as a 2D window: the menu
    // the frame opens renders its texts into display surfaces, and no view
    // is set up for a 3D device to draw.
    void OpenGameWindow() {
        Zarngen::EngineStartup();
        ASSERT_TRUE(Zarngen::test::SelectDevices("display", "Direct3D HAL"));
        window = std::make_unique<Zarngen::CDirectDrawWindow>();
        window->Open(640, 480, Zarngen::PixelFormatFromId(136), 0, Zarngen::test::BestDepthFormat(), "Brask");
        Brask::GameWindow = window.get();
    }
    // Sends Escape through the key handler without running a frame. What it leads to, an ended
    // wait or the menu, appears in the trace of the next Frame.
    void PressEscape() {
        Zarngen::LastKey = Zarngen::TabKeyToScanCode[1];
        HandleGameHotkeys(nullptr);
    }
    std::unique_ptr<Zarngen::CDirectDrawWindow> window;
};

TEST_F(GameTickTest, TheTraceIsOffByDefault) {
    EXPECT_FALSE(StepTraceOn());
    platform::AdvanceTestClockSeconds(0.01);
    // The tick is called directly instead of through Frame, whose returned trace the other tests
    // compare, so this shows the state with tracing left alone.
    GameTick(nullptr);
    BeginNewGame();
    EXPECT_TRUE(StepTrace().empty());
    EXPECT_EQ(Difficulty, 2);
}

TEST_F(GameTickTest, ANormalFrameRunsEveryStepInOrder) {
    EXPECT_EQ(Frame(), Join({kHead, kDraw, {"UpdateCharacterDeaths"}, kWorldStart, kWorldEnd}));
    EXPECT_EQ(FrameCounter, 1);
}

TEST_F(GameTickTest, ConditionalStepsJoinInTheirPlaces) {
    // These flags are set together so that one trace fixes where each optional step stands among
    // the regular ones. With hero form 1, UpdateHeroProbesVyra and the flight and wing steps take
    // the place of UpdateHeroProbesRuze.
    HeroControlEnabled = 1;
    CurrentHeroForm = 1;
    ReplayRunning = DroneViewOn = FormSwitchRunning = ZoneCameraSwitch = CameraCutRunning = 1;
    // A drone in flight over a living hero, so that the drone view stays on.
    TabCamera[CAMERA_DRONE].active = 1;
    TabPerso[1].Life = 10;
    MovedGeometryPending = 1;
    MessageLineTime = 2.0;
    GameTable[99] = 1;
    const Trace expected = {"ResetXXPassCounter",
                            "MeasureFrameTime",
                            "ReadMouseLook",
                            "UpdateTrajectoryCamera",
                            "ClampFrameTime",
                            "UpdateIntervalFlags",
                            "RenderViews",
                            "DrawMessageLine",
                            "FlipGameWindow",
                            "UpdateCharacterDeaths",
                            "UpdateRealTimeLights",
                            "RunScripts",
                            "UpdateHeroMagic",
                            "UpdateAllCharacterAI",
                            "RemeasureFrameTime",
                            "UpdateDrone",
                            "HeroControl",
                            "UpdateChosenItem",
                            "UpdateAnimFrameActions",
                            "UpdateAllCharacters",
                            "UpdateCharacterEffects",
                            "UpdateHeroHeadAim",
                            "UpdateHeroProbesVyra",
                            "UpdateFlightMovement",
                            "UpdateWings",
                            "TiltPelvisForFlight",
                            "UpdateCharacterHeadLook",
                            "UpdateWeaponFiring",
                            "CameramanUpdate",
                            "UpdateCharacterCloseups",
                            "UpdateHeroAimTarget",
                            "MoveCharacters",
                            "UpdateHeroZones",
                            "CheckSpecialMeshContacts",
                            "PlaceZoneCamera",
                            "UpdateHeroFormSwitch",
                            "UpdateDroppedItems",
                            "UpdateAllSfxEmitters",
                            "UpdateAllDoors",
                            "UpdateAnimatedObjects",
                            "RefitLevelInstanceTree",
                            "UpdateBullets",
                            "UpdateSouls",
                            "UpdateAllFollowers",
                            "UpdateCameraCut",
                            "UpdateCameras",
                            "SyncHeroForms",
                            "MeasureFrameRate"};
    EXPECT_EQ(Frame(), expected);
    // The request is used up by RefitLevelInstanceTree, so the tree is not refitted again until
    // geometry moves once more.
    EXPECT_EQ(MovedGeometryPending, 0);
    // Hero control on: the table's drop rule does not apply.
    EXPECT_FALSE(Has(expected, "SpawnDroppedItem"));
}

TEST_F(GameTickTest, FormZeroAimsTheWeaponAndTheDropRuleSpawnsWithoutControl) {
    GameTable[99] = 1;
    const Trace t = Frame();
    EXPECT_TRUE(Has(t, "SpawnDroppedItem"));
    // Form 0 by itself is not enough for the weapon aim: the step joins the frame once hero
    // control is on.
    EXPECT_FALSE(Has(t, "UpdateHeroWeaponAim"));
    HeroControlEnabled = 1;
    EXPECT_TRUE(Has(Frame(), "UpdateHeroWeaponAim"));
}

TEST_F(GameTickTest, TheIntervalFlagsGateSoundPositionsAndPerception) {
    // The step of 0.083 makes the two limits fall on different frames. The running time is 0.083,
    // 0.166, 0.249 and 0.332, so 0.2 is passed on the third frame and 0.25 on the fourth.
    const Trace t = Frame(0.083);
    EXPECT_FALSE(Has(t, "UpdateSoundPositions"));
    Frame(0.083);
    const Trace third = Frame(0.083);
    EXPECT_TRUE(Has(third, "UpdateSoundPositions")); // 0.249 > 0.2
    EXPECT_FALSE(Has(third, "UpdatePerception"));
    const Trace fourth = Frame(0.083);
    EXPECT_TRUE(Has(fourth, "UpdatePerception")); // 0.332 > 0.25
}

TEST_F(GameTickTest, APausedFrameDrawsAndRunsDeathsThenMeasures) {
    GamePaused = 1;
    // Neither half of the world update runs. Character deaths are still handled, and
    // MeasureFrameRate still closes the frame.
    EXPECT_EQ(Frame(), Join({kHead, kDraw, {"UpdateCharacterDeaths", "MeasureFrameRate"}}));
}

TEST_F(GameTickTest, TheFrameAfterALoadRebasesAndDrawsNothing) {
    LevelJustLoaded = 1;
    const Trace t = Frame();
    // The clock is re-based before the frame time is measured; the other way round, the time spent
    // loading would count as part of this frame. The remaining steps are left to the checks below.
    EXPECT_EQ(Trace(t.begin(), t.begin() + 3),
              (Trace{"ResetXXPassCounter", "RebaseClock", "MeasureFrameTime"}));
    EXPECT_FALSE(Has(t, "RenderViews"));
    EXPECT_FALSE(Has(t, "FlipGameWindow"));
    EXPECT_EQ(LevelJustLoaded, 0);
    EXPECT_TRUE(Has(Frame(), "FlipGameWindow"));
}

TEST_F(GameTickTest, APendingLevelChangeFreezesChangesAndResumes) {
    LevelChangePending = 1;
    // An ordinary frame clears this flag, as the test above shows. Here it has to survive, because
    // the level change makes the next frame another first frame after a load.
    LevelJustLoaded = 1;
    const Trace t = Frame();
    EXPECT_TRUE(Has(t, "ChangeLevel"));
    EXPECT_EQ(LevelJustLoaded, 1); // kept: the next frame re-bases again
}

TEST_F(GameTickTest, TheSaveScreenEndsTheFrameAfterTheThumbnail) {
    // OpenMenu renders its texts, so a frame that reaches the menu needs a real window.
    OpenGameWindow();
    InstallGameTasks();
    // A value other than 0 makes it visible that the level is stored in SavedTimeScaleLevel and
    // that normal speed applies while the menu is open.
    TimeScaleLevel = 3;
    SaveScreenPending = 1;
    GameLoadedFlag = 1;
    const Trace t = Frame();
    const auto save = std::find(t.begin(), t.end(), "OpenSaveScreen");
    // The steps next to the found one are read below, so a missing step must end the test before
    // the iterator is used. The same guard stands before the menu and video checks.
    ASSERT_NE(save, t.end());
    EXPECT_EQ(*(save + 1), "OpenMenu");
    // The thumbnail is the last step of the frame, so neither character deaths nor the world
    // update follow it.
    EXPECT_EQ(t.back(), "CaptureSaveThumbnail");
    EXPECT_FALSE(Has(t, "UpdateCharacterDeaths"));
    EXPECT_EQ(SaveScreenPending, 0);
    EXPECT_EQ(GameLoadedFlag, 0);
    EXPECT_EQ(SavedTimeScaleLevel, 3);
    EXPECT_EQ(TimeScaleLevel, 0);
}

TEST_F(GameTickTest, EscapeEndsASkippableWaitAndTheFrameGoesOn) {
    // While this flag is set, Escape cancels the wait instead of opening the menu. One press has
    // one effect, and the frame then runs to its normal end.
    EscapeEndsWait = 1;
    PressEscape();
    const Trace t = Frame();
    EXPECT_EQ(Count(t, "CancelTimedWaits"), 1);
    EXPECT_FALSE(Has(t, "OpenMenu"));
    EXPECT_EQ(t.back(), "MeasureFrameRate");
    EXPECT_EQ(EscapeEndsWait, 0);
    // The key was consumed: a later frame, with the key released, opens no
    // menu, and a new skippable wait is not cancelled at once.
    Zarngen::LastKey = Zarngen::TabKeyToScanCode[1];
    // LastKey is set without calling the handler, so it holds Escape but no new press is reported.
    // The frame must therefore leave this second wait alone.
    EscapeEndsWait = 1;
    const Trace next = Frame();
    EXPECT_FALSE(Has(next, "OpenMenu"));
    EXPECT_FALSE(Has(next, "CancelTimedWaits"));
}

TEST_F(GameTickTest, EscapeOpensTheMenuOnceAndEndsTheFrame) {
    OpenGameWindow();
    InstallGameTasks();
    TimeScaleLevel = 2;
    PressEscape();
    const Trace t = Frame();
    const auto menu = std::find(t.begin(), t.end(), "OpenInGameMenu");
    ASSERT_NE(menu, t.end());
    // The menu opens exactly between the two halves of the world update: the first half has
    // finished and the second is skipped for this frame.
    EXPECT_EQ(*(menu - 1), "UpdateAllCharacterAI");
    EXPECT_EQ(*(menu + 1), "OpenMenu");
    EXPECT_FALSE(Has(t, "RemeasureFrameTime"));
    EXPECT_EQ(SavedTimeScaleLevel, 2);
    // LastKey is cleared along with the opening, and the following frame shows that a single press
    // does not open the menu twice.
    EXPECT_EQ(Zarngen::LastKey, 0);
    EXPECT_FALSE(Has(Frame(), "OpenMenu"));
}

TEST_F(GameTickTest, AnInventoryFrameNeitherFlipsNorTakesEscape) {
    // The key is sent while the flag is set. The frame still runs to MeasureFrameRate, so Escape
    // neither opens the menu nor cuts the frame short.
    InventoryFrame = 1;
    PressEscape();
    const Trace t = Frame();
    EXPECT_TRUE(Has(t, "RenderViews"));
    EXPECT_FALSE(Has(t, "FlipGameWindow"));
    EXPECT_FALSE(Has(t, "OpenMenu"));
    EXPECT_EQ(t.back(), "MeasureFrameRate");
}

TEST_F(GameTickTest, InstallStartsTheTaskAndRemoveOnlyStopsIt) {
    // An Escape left over from before the start must be dropped by the installation, or the first
    // frame would act on it.
    EscapePending = 1;
    InstallGameTasks();
    EXPECT_TRUE(GameTask.IsScheduled());
    EXPECT_EQ(GameTask.period, GAME_TASK_PERIOD);
    EXPECT_EQ(GameTask.priority, GAME_TASK_PRIORITY);
    EXPECT_EQ(EscapePending, 0);
    ASSERT_FALSE(Zarngen::KeyDownHandler.IsEmpty());
    RemoveGameTasks();
    EXPECT_FALSE(GameTask.IsScheduled());
    // Removing the tasks stops the game frame but leaves the key handler attached, so keys still
    // reach a handler while no frame is scheduled.
    EXPECT_FALSE(Zarngen::KeyDownHandler.IsEmpty());
}

} // namespace
} // namespace brask_test

namespace brask_test {
namespace {

using namespace Brask;

// Calls the functions that follow a menu choice directly, without opening a menu, and checks the
// state and the tasks they leave behind.
class MenuFollowUpTest : public SessionTest {};

TEST_F(MenuFollowUpTest, ResumingRestoresTheFrameTimeAndScaleAndStartsPlay) {
    // Resuming takes the frame time from before the menu, so the first frame of play does not see
    // the time spent in the menu as one long step.
    SavedFrameTime = 0.04;
    SavedTimeScaleLevel = 4;
    ResumeGameFromMenu();
    EXPECT_EQ(FrameTime, 0.04);
    EXPECT_EQ(TimeScaleLevel, 4);
    EXPECT_TRUE(GameTask.IsScheduled());
}

TEST_F(MenuFollowUpTest, DisplaySettingsAreTakenWhenDetailOrResolutionChanged) {
    // With the settings unchanged, the first call must leave the width at 640; the second must
    // pick up 800 by 600.
    ApplyMenuDisplaySettings();
    EXPECT_EQ(DisplayWidth, 640);
    GameSettings.ResolutionWidth = 800;
    GameSettings.ResolutionHeight = 600;
    ApplyMenuDisplaySettings();
    EXPECT_EQ(DisplayWidth, 800);
    EXPECT_EQ(DisplayHeight, 600);
    // A level load resets the display when the texture detail differs from TextureDetailsInUse,
    // then records the new value. The second load finds the two equal and skips the reset.
    GameSettings.TextureDetails = 0;
    SetStepTrace(true);
    LoadNewGameLevel();
    SetStepTrace(false);
    EXPECT_TRUE(Has(StepTrace(), "ResetDisplay"));
    EXPECT_EQ(TextureDetailsInUse, 0);
    // Without this the ResetDisplay of the first load would still be in the trace, and the check
    // on the second would find it.
    ClearStepTrace();
    SetStepTrace(true);
    LoadNewGameLevel();
    SetStepTrace(false);
    EXPECT_FALSE(Has(StepTrace(), "ResetDisplay"));
}

TEST_F(MenuFollowUpTest, ANewGameLoadsLevelElevenAndPlaysAfterItsVideo) {
    SetStepTrace(true);
    BeginNewGame();
    SetStepTrace(false);
    EXPECT_EQ(CurrentLevel, 11);
    EXPECT_EQ(LevelJustLoaded, 1);
    const auto& t = StepTrace();
    const auto video = std::find(t.begin(), t.end(), "PlayVideoByKind");
    ASSERT_NE(video, t.end());
    // The video starts directly after loading has reached 100, so the level is ready before the
    // intro plays.
    EXPECT_EQ(*(video - 1), "SetLoadingProgress 100");
    ASSERT_TRUE(VideoTask.IsScheduled());
    EXPECT_EQ(VideoFollowUpKind, VIDEO_FOLLOW_UP_GAME);
    // Runs the video task by hand, as no scheduler turns in this test. The loop ends once the task
    // is no longer scheduled, and the limit of two calls keeps a video that does not end from
    // hanging the test.
    for (int movie = 0; movie < 2 && VideoTask.IsScheduled(); ++movie)
        PlayVideo(&VideoTask);
    EXPECT_TRUE(GameTask.IsScheduled()) << "the intro's follow-up starts the game";
}

} // namespace
} // namespace brask_test
