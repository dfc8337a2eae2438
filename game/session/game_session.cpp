// The game task, its clock and the menu follow-up actions.
#include "game/session/game_session.h"

#include "engine/core/clock.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/functor.h"
#include "engine/core/key_tables.h"
#include "engine/render/render_state_manager.h"
#include "frontend/menu/menu_tree.h"
#include "frontend/text/text_manager.h"
#include "game/combat/bullets.h"
#include "game/combat/doors.h"
#include "game/combat/effects.h"
#include "game/combat/hero_weapons.h"
#include "game/data/game_settings.h"
#include "game/data/game_tables.h"
#include "game/data/level_change.h"
#include "game/data/level_loading.h"
#include "game/data/level_objects.h"
#include "game/data/object_tables.h"
#include "game/data/script_world.h"
#include "game/data/scripts.h"
#include "game/session/characters.h"
#include "game/session/game_hotkeys.h"
#include "game/session/hero_control.h"
#include "game/session/movement.h"
#include "game/session/perception.h"
#include "game/view/camera_behaviour.h"
#include "game/view/display_device.h"
#include "game/view/scene_drawing.h"
#include "game/view/views.h"
#include "media/sound_system.h"
#include "media/video_task.h"
#include "platform/display/draw3d.h"

namespace Brask {

GameClockState GameClock;
double FrameStartStamp = 0.0;
double RemeasureStamp = 0.0;
double WorkStartStamp = 0.0;
double FrameTime = 0.0;
float RunningTime = 0.0f;
double StartTime = 0.0;
double SavedFrameTime = 0.0;
int SavedTimeScaleLevel = 0;
double PlayStartTime = 0.0;
double SavedPlayTime = 0.0;

// Level 0 is normal speed. At level 2 a 0.05 s frame advances the game by 0.01 s.
const double TimeScaleFactors[TIME_SCALE_LEVELS] = {1.0, 0.5, 0.2, 0.1, 0.02, 3.0};
int TimeScaleLevel = 0;

// The order must match IntervalIndex, which is why 0.25 stands before 0.2.
const double IntervalPeriods[INTERVAL_COUNT] = {0.05, 0.1, 0.25, 0.2, 1.0, 2.0, 3.0};
double IntervalTimers[INTERVAL_COUNT] = {};
int IntervalFlags[INTERVAL_COUNT] = {};

int FrameCounter = 0;
int FrameRateCount = 0;
float FrameRateWorkSum = 0.0f;
float FrameRate = 0.0f;

int LevelJustLoaded = 0;
int GamePaused = 0;
int FrameCapture = 0;
int InventoryFrame = 0;
int HeroControlEnabled = 0;
int SaveScreenPending = 0;
int EscapeEndsWait = 0;
int MovedGeometryPending = 0;
int ReplayRunning = 0;
int CameraCutRunning = 0;
int DroneViewOn = 0;
int FormSwitchRunning = 0;
int ZoneCameraSwitch = 0;
int GameLoadedFlag = 0;
int CurrentHeroForm = 0;
int EscapePending = 0;

double MessageLineTime = 0.0;
std::string MessageLineText;

int BonusShow = 0;
int Difficulty = 2;
int CurrentLevel = 0;
int TextureDetailsInUse = 1;

int DisplayWidth = 640;
int DisplayHeight = 480;

Zarngen::CDirectDrawWindow* GameWindow = nullptr;
Zarngen::CTask GameTask;

namespace {

constexpr std::uint32_t OPAQUE_BLACK = 0xFF000000u;
// The clamp compares against 1/12 as a single-precision value.
constexpr double FRAME_TIME_LIMIT = static_cast<double>(1.0f / 12.0f);
// The single-precision 1/12 lies just above this double, so a frame time already clamped passes
// the test unchanged when it is tested again.
constexpr double FRAME_TIME_CLAMPED = 1.0 / 12.0;
// A captured frame advances by this step however long the screenshot took to write, so the
// pictures are evenly spaced in game time.
constexpr double FRAME_TIME_CAPTURE = 1.0 / 24.0;
constexpr int FRAME_RATE_FRAMES = 25;
constexpr int GAME_TABLE_DROP_RULE = 99;

bool g_traceOn = false;
std::vector<std::string> g_trace;

// The run clock: engine time without the freeze-to-resume stalls.
struct RunClockState {
    double base = 0.0;
    // Seconds gathered up to the last freeze. While frozen this is the whole result; otherwise the
    // time since base is added to it.
    double carried = 0.0;
    bool frozen = false;
};
RunClockState g_runClock;

void Step(const char* name) {
    if (g_traceOn) g_trace.emplace_back(name);
}

// Game time goes on from where it stood (the frozen time, else the current
// one), so game time never runs back; the time since a freeze is left out.
double RestartGameClock() {
    const double now = Zarngen::ClockNow();
    // This must be worked out before Base, Offset and FrozenAt are overwritten below. With Base
    // 100 and Offset 20, a freeze at engine time 130 gives FrozenAt 50; a resume at 135 sets
    // Offset 50 and Base 135, so at 136 the game time is 51.
    const double gameTime =
        GameClock.FrozenAt != 0.0 ? GameClock.FrozenAt : now - GameClock.Base + GameClock.Offset;
    GameClock.Offset = gameTime;
    GameClock.Span = 0.0;
    GameClock.FrozenAt = 0.0;
    GameClock.Base = now;
    // The freeze has already added the time before it to carried, so only base moves. When the run
    // clock is not frozen, a re-base of the game clock leaves it alone.
    if (g_runClock.frozen) {
        g_runClock.base = now;
        g_runClock.frozen = false;
    }
    return gameTime;
}

// The frame after a load: the frame time starts again from now.
void RebaseGameClock() {
    const double gameTime = RestartGameClock();
    FrameStartStamp = gameTime;
    RemeasureStamp = gameTime;
}

// Leaving play for the menu: sounds paused, frame time and scale kept.
void LeavePlay() {
    CSoundSystem::PauseAllChannels();
    SavedFrameTime = FrameTime;
    SavedTimeScaleLevel = TimeScaleLevel;
}

void ClearViewport(std::uint32_t flags, std::uint32_t colour) {
    platform::Viewport3D* viewport = Zarngen::DirectXRegistry.viewport;
    // Without a viewport only the colour can be cleared, straight on the back buffer; a depth
    // request is dropped.
    if (!viewport) {
        if ((flags & platform::clearf::Target) && Zarngen::DirectXRegistry.backBuffer)
            Zarngen::CDirectDrawSurface::Clear(Zarngen::DirectXRegistry.BackBufferSurface, colour);
        return;
    }
    // Direct3D rejects a depth clear when no z-buffer is attached, so the flag is taken out and
    // the colour is still cleared.
    if (!Zarngen::DirectXRegistry.zBuffer) flags &= ~platform::clearf::ZBuffer;
    if (flags == 0) return;
    const platform::ViewportDesc& v = Zarngen::DirectXRegistry.viewportDesc;
    // The rectangle wants edges, not sizes: a viewport at (0, 40) of 640 by 400 becomes 0, 40,
    // 640, 440.
    const platform::ClearRect rect{static_cast<std::int32_t>(v.x), static_cast<std::int32_t>(v.y),
                                   static_cast<std::int32_t>(v.x + v.width),
                                   static_cast<std::int32_t>(v.y + v.height)};
    viewport->Clear2(1, &rect, flags, colour, 1.0f, 0);
}

bool DisplaySettingsChanged() {
    return GameSettings.TextureDetails != TextureDetailsInUse ||
           GameSettings.ResolutionWidth != DisplayWidth || GameSettings.ResolutionHeight != DisplayHeight;
}

// After this DisplaySettingsChanged returns false, so whatever depends on the difference must be
// worked out first.
void TakeDisplaySettings() {
    TextureDetailsInUse = GameSettings.TextureDetails;
    DisplayWidth = GameSettings.ResolutionWidth;
    DisplayHeight = GameSettings.ResolutionHeight;
}

void ApplyGamma() {
    SetGammaRamp(GameSettings.Gamma[0], GameSettings.Gamma[1], GameSettings.Gamma[2]);
}

void Progress(int percent) {
    if (g_traceOn) g_trace.push_back("SetLoadingProgress " + std::to_string(percent));
    SetLoadingProgress(percent);
}

// The world update of a running frame (steps 12.1 to 12.25). False when the
// frame ends early.
bool UpdateWorld() {
    Step("UpdateRealTimeLights");
    UpdateRealTimeLights();
    // The interval flags count scaled game time. At a time scale of 0.1 this step comes about
    // every 2 real seconds instead of every 0.2.
    if (IntervalFlags[INTERVAL_200MS]) {
        Step("UpdateSoundPositions");
        UpdateSoundPositions();
    }
    if (IntervalFlags[INTERVAL_250MS]) {
        Step("UpdatePerception");
        UpdatePerception();
    }
    Step("RunScripts");
    RunScripts();
    Step("UpdateHeroMagic");
    UpdateHeroMagic();
    Step("UpdateAllCharacterAI");
    UpdateAllCharacterAI();

    // A press that arrives during a level change or an inventory frame stays pending until a frame
    // that can act on it.
    if (EscapePending && LevelJustLoaded == 0 && InventoryFrame == 0) {
        EscapePending = 0;
        // During a skippable wait Escape ends only the wait, and the frame goes on. Otherwise it
        // opens the menu and ends the frame.
        if (EscapeEndsWait == 1) {
            Step("CancelTimedWaits");
            CancelTimedWaits();
            EscapeEndsWait = 0;
        } else {
            Step("OpenInGameMenu");
            LeavePlay();
            SetTimeScaleLevel(0);
            ForgetHeroDroppedItem();
            RemoveGameTasks();
            BuildMenuTree(MENU_PAGE_MAIN);
            // The key is cleared before the menu opens, so the press that led here is not still
            // held in LastKey.
            Zarngen::LastKey = 0;
            Step("OpenMenu");
            OpenMenu();
            return false;
        }
    }

    // The steps above use the time measured at the frame start. From here on FrameTime is the time
    // since this same point in the previous frame, clamped and scaled again.
    Step("RemeasureFrameTime");
    RemeasureFrameTime();
    if (DroneViewOn) {
        Step("UpdateDrone");
        UpdateDrone();
    }
    if (HeroControlEnabled == 1) {
        Step("HeroControl");
        HeroControl();
    }
    Step("UpdateChosenItem");
    UpdateChosenItem();
    Step("UpdateAnimFrameActions");
    UpdateAnimFrameActions();
    Step("UpdateAllCharacters");
    UpdateAllCharacters();
    Step("UpdateCharacterEffects");
    UpdateCharacterEffects();
    // Form 0 has weapon aim and its own probes; the other form has head aim, flight and wings.
    // Aiming needs player control, while the probes and flight steps run without it.
    if (CurrentHeroForm == 0) {
        if (HeroControlEnabled == 1) {
            Step("UpdateHeroWeaponAim");
            UpdateHeroWeaponAim();
        }
        Step("UpdateHeroProbesRuze");
        UpdateHeroProbesRuze();
    } else {
        if (HeroControlEnabled == 1) {
            Step("UpdateHeroHeadAim");
            UpdateHeroHeadAim();
        }
        Step("UpdateHeroProbesVyra");
        UpdateHeroProbesVyra();
        Step("UpdateFlightMovement");
        UpdateFlightMovement();
        Step("UpdateWings");
        UpdateWings();
        Step("TiltPelvisForFlight");
        TiltPelvisForFlight();
    }
    Step("UpdateCharacterHeadLook");
    UpdateCharacterHeadLook();
    Step("UpdateWeaponFiring");
    UpdateWeaponFiring();
    Step("CameramanUpdate");
    CameramanUpdate();
    Step("UpdateCharacterCloseups");
    UpdateCharacterCloseups();
    Step("UpdateHeroAimTarget");
    UpdateHeroAimTarget();
    Step("MoveCharacters");
    MoveCharacters();
    Step("UpdateHeroZones");
    UpdateHeroZones();
    Step("CheckSpecialMeshContacts");
    CheckSpecialMeshContacts();
    if (ZoneCameraSwitch == 1) {
        Step("PlaceZoneCamera");
        PlaceZoneCamera();
    }
    if (FormSwitchRunning) {
        Step("UpdateHeroFormSwitch");
        UpdateHeroFormSwitch();
    }
    Step("UpdateDroppedItems");
    UpdateDroppedItems();
    Step("UpdateAllSfxEmitters");
    UpdateAllSfxEmitters();
    Step("UpdateAllDoors");
    UpdateAllDoors();
    Step("UpdateAnimatedObjects");
    UpdateAnimatedObjects();
    // The refit comes after doors and animated objects have moved and before the bullets. One
    // refit serves the frame, however often the flag was set.
    if (MovedGeometryPending) {
        Step("RefitLevelInstanceTree");
        RefitLevelInstanceTree();
        MovedGeometryPending = 0;
    }
    Step("UpdateBullets");
    UpdateBullets();
    Step("UpdateSouls");
    UpdateSouls();
    Step("UpdateAllFollowers");
    UpdateAllFollowers();
    if (CameraCutRunning) {
        Step("UpdateCameraCut");
        UpdateCameraCut();
    }
    Step("UpdateCameras");
    UpdateCameras();
    if (GameTable[GAME_TABLE_DROP_RULE] == 1 && HeroControlEnabled == 0 &&
        (GetInventoryCount(ITEM_GAME_TABLE_DROP) == 0 || !HeroHasOwnDroppedItem())) {
        Step("SpawnDroppedItem");
        SpawnDroppedItem(ITEM_GAME_TABLE_DROP, 1, CharacterPosition(CurrentHeroForm), 0, 0);
    }
    Step("SyncHeroForms");
    SyncHeroForms();
    return true;
}

} // namespace

// --- step trace -----------------------------------------------------------------------------

void SetStepTrace(bool on) {
    // Switching the trace off keeps the steps recorded so far; ClearStepTrace drops them.
    g_traceOn = on;
}
bool StepTraceOn() {
    return g_traceOn;
}
// This is the live list, not a copy: it grows with each traced step and is emptied by
// ClearStepTrace and ResetGameSession.
const std::vector<std::string>& StepTrace() {
    return g_trace;
}
void ClearStepTrace() {
    g_trace.clear();
}
void TraceStep(const char* name) {
    Step(name);
}

// --- clock ------------------------------------------------------------------------------------

double GameClockNow() {
    // FrozenAt is not consulted, so the stall is taken out when ResumeGameClock moves Base and
    // Offset, not while the freeze lasts.
    return Zarngen::ClockNow() - GameClock.Base + GameClock.Offset;
}

double RunClockNow() {
    // Unlike the game clock, the run clock stands still for the whole freeze.
    if (g_runClock.frozen) return g_runClock.carried;
    return Zarngen::ClockNow() - g_runClock.base + g_runClock.carried;
}

void StartRunClock() {
    g_runClock = RunClockState{Zarngen::ClockNow(), 0.0, false};
}

void FreezeGameClock() {
    // Freezes do not nest: a second one before the resume changes nothing, so the first moment of
    // the stall counts, and one resume ends it.
    if (GameClock.FrozenAt != 0.0) return;
    const double now = Zarngen::ClockNow();
    // Span is 0 after each re-base, so this is the time since Base; added to Offset it gives the
    // game time to go on from.
    GameClock.Span += now - GameClock.Base;
    GameClock.FrozenAt = GameClock.Offset + GameClock.Span;
    if (!g_runClock.frozen) {
        g_runClock.carried += now - g_runClock.base;
        g_runClock.frozen = true;
    }
}

// The frame's stamps stay: the next frame time leaves out the stall only, not
// the part of the frame before it, so it does not depend on whether anything
// (a sample load, say) stalled or for how long.
void ResumeGameClock() {
    RestartGameClock();
}

void ClampFrameTime() {
    // The limit comes before the scale, so a 0.2 s stall becomes 1/12 s and then 1/24 s at level
    // 1. At level 5 one frame can advance 0.25 s.
    if (FrameTime > FRAME_TIME_LIMIT) FrameTime = FRAME_TIME_CLAMPED;
    if (TimeScaleLevel != 0) FrameTime *= TimeScaleFactors[TimeScaleLevel];
    // Capture replaces the scaled value, so the time scale has no effect on captured frames. Pause
    // comes last and overrides both.
    if (FrameCapture) FrameTime = FRAME_TIME_CAPTURE;
    if (GamePaused == 1) {
        FrameTime = 0.0;
        RunningTime = 0.0f;
    } else {
        RunningTime += static_cast<float>(FrameTime);
    }
}

void RemeasureFrameTime() {
    const double now = GameClockNow();
    FrameTime = now - RemeasureStamp;
    // The stamp takes the real time, not the clamped one, so time cut off by the clamp is lost and
    // not caught up in later frames.
    RemeasureStamp = now;
    ClampFrameTime();
}

void UpdateIntervalFlags() {
    for (int i = 0; i < INTERVAL_COUNT; ++i) {
        IntervalTimers[i] += FrameTime;
        if (IntervalTimers[i] > IntervalPeriods[i]) {
            // The overshoot is dropped, so a period is a minimum. With 0.02 s frames the 0.05 s
            // timer passes at 0.06 and fires every third frame. A frame longer than the period
            // still fires only once.
            IntervalTimers[i] = 0.0;
            IntervalFlags[i] = 1;
        } else {
            // A flag lasts one frame, so code that uses it must look at it in every frame.
            IntervalFlags[i] = 0;
        }
    }
}

void SetTimeScaleLevel(int level) {
    // Levels out of range are pulled in, -1 to 0 and 9 to 5, because the level indexes
    // TimeScaleFactors.
    if (level < 0) level = 0;
    if (level > TIME_SCALE_LEVELS - 1) level = TIME_SCALE_LEVELS - 1;
    if (level == TimeScaleLevel) return;
    TimeScaleLevel = level;
    // A real change refreshes the sounds at once instead of waiting for the next 200 ms flag.
    UpdateSoundPositions();
}

void UpdateSoundPositions() {
    const ListenerPose listener = GetOnAirCameraPose();
    CSoundSystem::UpdateListener(listener);
    for (int slot = 0; slot < CSoundSystem::SAMPLE_SLOTS; ++slot) {
        if (!CSoundSystem::SlotInUse(slot)) continue;
        for (int channel = 0; channel < CSoundSystem::CHANNELS_PER_SLOT; ++channel) {
            int kind = -1, id = 0;
            CSoundSystem::ChannelOwner(slot, channel, &kind, &id);
            // A channel without an owner has no place in the world, so it plays on as it is.
            if (kind == -1) continue;
            Zarngen::CVector3 position;
            // A channel whose owner no longer gives a position is stopped, so no sound is left
            // hanging where the owner was.
            if (GetEntityPosition(kind, id, &position))
                CSoundSystem::SetChannelPlacement(slot, channel, position, listener);
            else
                CSoundSystem::StopChannel(slot, channel);
        }
    }
    CSoundSystem::Update();
}

// --- tasks and the frame -------------------------------------------------------------------------

void InstallGameTasks() {
    GameTask.updateCallback = Zarngen::TaskFunctor(&GameTick);
    GameTask.period = GAME_TASK_PERIOD;
    GameTask.priority = GAME_TASK_PRIORITY;
    GameTask.duration = Zarngen::TASK_FOREVER;
    GameTask.StartNow();
    Zarngen::KeyDownHandler = Zarngen::KeyEventFunctor(&HandleGameHotkeys);
    // An Escape pressed before the task was installed must not reopen the menu in the first frame.
    EscapePending = 0;
}

// UpdateWorld and GameTick call this from inside the running task callback and leave the frame
// soon after. The callback stays set in GameTask.
void RemoveGameTasks() {
    GameTask.Stop();
}

// Draws first and updates afterwards, so the picture shows the world as the previous frame left
// it. Level changes and the save screen are handled in between, when drawing is done and the world
// update has not begun.
void GameTick(Zarngen::CTask*) {
    Step("ResetXXPassCounter");
    XXPassCounter = 0;
    // Without this the whole loading time would count as the first frame's time.
    if (LevelJustLoaded == 1) {
        Step("RebaseClock");
        RebaseGameClock();
    }
    Step("MeasureFrameTime");
    WorkStartStamp = Zarngen::ClockNow();
    const double now = GameClockNow();
    FrameTime = now - FrameStartStamp;
    FrameStartStamp = now;

    // Mouse look and the trajectory camera run before the clamp, so FrameTime still holds the raw
    // measured value here.
    Step("ReadMouseLook");
    ReadMouseLook();
    if (ReplayRunning) {
        Step("UpdateTrajectoryCamera");
        UpdateTrajectoryCamera();
    }
    Step("ClampFrameTime");
    ClampFrameTime();
    Step("UpdateIntervalFlags");
    UpdateIntervalFlags();

    // The first frame after a load only updates, so the first picture comes after one full pass
    // over the new level.
    if (LevelJustLoaded != 1) {
        Step("RenderViews");
        RenderViews();
        if (MessageLineTime > 0.0) {
            Step("DrawMessageLine");
            DrawMessageLine();
        }
        if (FrameCapture) {
            Step("WriteScreenshot");
            WriteScreenshot();
        }
        // An inventory frame leaves the flip out, because the inventory puts its own picture on
        // top.
        if (!InventoryFrame) {
            Step("FlipGameWindow");
            FlipGameWindow();
        }
    }
    ++FrameCounter;

    if (LevelChangePending == 1) {
        Step("ChangeLevel");
        // The freeze keeps the loading time out of both the game clock and the run clock.
        FreezeGameClock();
        ChangeLevel();
        ResumeGameClock();
    } else {
        // Cleared only in a frame without a level change, so a flag set during ChangeLevel reaches
        // the start of the next frame.
        LevelJustLoaded = 0;
    }

    if (SaveScreenPending == 1) {
        Step("OpenSaveScreen");
        LeavePlay();
        SaveScreenPending = 0;
        GameLoadedFlag = 0;
        SetTimeScaleLevel(0);
        ForgetHeroDroppedItem();
        RemoveGameTasks();
        BuildMenuTree(MENU_PAGE_SAVE_LOAD);
        Step("OpenMenu");
        OpenMenu();
        Step("CaptureSaveThumbnail");
        CaptureSaveThumbnail();
        // The task is stopped and the menu is open, so the world must not be updated any more.
        return;
    }

    Step("UpdateCharacterDeaths");
    UpdateCharacterDeaths();
    // Character deaths above are handled even while paused; the world update is not. A false
    // result means the menu took over.
    if (GamePaused != 1 && !UpdateWorld()) return;

    Step("MeasureFrameRate");
    // Only the work inside the frame is summed, not the wait between frames: 25 frames of 0.01 s
    // each give a rate of 100. Frames that returned early are left out.
    FrameRateWorkSum += static_cast<float>(Zarngen::ClockNow() - WorkStartStamp);
    if (++FrameRateCount >= FRAME_RATE_FRAMES) {
        FrameRate = FrameRateWorkSum > 0.0f ? static_cast<float>(FRAME_RATE_FRAMES) / FrameRateWorkSum : 0.0f;
        FrameRateCount = 0;
        FrameRateWorkSum = 0.0f;
    }
}

// --- menu follow-up actions ---------------------------------------------------------------------

void BeginNewGame() {
    Step("BeginNewGame");
    DestroyMenuTree();
    // LoadNewGameLevel reads CurrentLevel, so it must be set first.
    CurrentLevel = 11;
    LoadNewGameLevel();
    Step("PlayVideoByKind");
    PlayVideoByKind(VIDEO_KIND_NEW_GAME, VIDEO_FOLLOW_UP_GAME);
    TextManager::ClearMessages();
}

void LoadNewGameLevel() {
    Step("LoadNewGameLevel");
    SetDifficultyFactors(Difficulty);
    if (DisplaySettingsChanged()) {
        Step("ResetDisplay");
        TakeDisplaySettings();
        // The old mode is blanked before the switch and the new one after it. Texture surfaces are
        // released before the device is selected again and rebuilt once it exists.
        ClearGameWindowBlack();
        FlipGameWindow();
        ReleaseAllTextureSurfaces();
        SelectDisplayDevice();
        ClearGameWindowBlack();
        FlipGameWindow();
        RebuildAllTextures(false);
    }
    // Runs whether or not the display was reset, since a newly created device starts with default
    // render states.
    Zarngen::RenderStateManager.Setup();
    BeginLoading(true);
    ApplyGamma();
    Progress(0);
    LoadLevelScene(CurrentLevel, 0, 50);
    Progress(50);
    InitAllObjAnims(CurrentLevel);
    Progress(60);
    BuildDoorTable();
    Progress(70);
    StartNewGame();
    Progress(80);
    InitLevelScripts(CurrentLevel);
    InitAllTraject();
    ResetViewRows();
    ResetCameras();
    Progress(85);
    SetDefaultViewRows();
    Progress(100);
    EndLoading();
    LoadingTime = 0.0;
    SavedPlayTime = 0.0;
    PlayStartTime = GameClockNow();
    // Makes the next GameTick re-base the clock and skip its drawing.
    LevelJustLoaded = 1;
}

// The counterpart of LeavePlay. The task is installed last, so no frame runs before scale, display
// and sound are back. The frame stamps are not touched; a long gap in the first frame is cut by
// ClampFrameTime.
void ResumeGameFromMenu() {
    Step("ResumeGameFromMenu");
    DestroyMenuTree();
    FrameTime = SavedFrameTime;
    SetTimeScaleLevel(SavedTimeScaleLevel);
    ApplyMenuDisplaySettings();
    CSoundSystem::ResumeAllChannels();
    InstallGameTasks();
}

void ApplyMenuDisplaySettings() {
    // Gamma is applied each time because DisplaySettingsChanged does not compare it.
    ApplyGamma();
    if (!DisplaySettingsChanged()) return;
    // Must be worked out before TakeDisplaySettings makes both sides equal. A change of texture
    // detail alone reloads the textures but keeps the device.
    const bool resized =
        GameSettings.ResolutionWidth != DisplayWidth || GameSettings.ResolutionHeight != DisplayHeight;
    TakeDisplaySettings();
    if (resized) SelectDisplayDevice();
    ReloadTextures(false);
}

// --- game window -----------------------------------------------------------------------------------

void ClearGameWindowColour(std::uint32_t colour) {
    if (!GameWindow) return;
    ClearViewport(platform::clearf::Target, colour);
}

void ClearGameWindowColourWithDepth(std::uint32_t colour) {
    if (!GameWindow) return;
    ClearViewport(platform::clearf::Target | platform::clearf::ZBuffer, colour);
}

void ClearGameWindowBlack() {
    ClearGameWindowColour(OPAQUE_BLACK);
}

void ClearGameWindowBlackAndDepth() {
    ClearGameWindowColourWithDepth(OPAQUE_BLACK);
}

void FlipGameWindow() {
    if (GameWindow) GameWindow->Flip();
}

void ClearViewportDepth(const Zarngen::ClipRect& rect) {
    platform::Viewport3D* viewport = Zarngen::DirectXRegistry.viewport;
    if (!GameWindow || !viewport || !Zarngen::DirectXRegistry.zBuffer) return;
    const platform::ClearRect r{rect.left, rect.top, rect.right, rect.bottom};
    // The colour argument of 0 is ignored because only the depth flag is given; 1.0 is the far end
    // of the depth range.
    viewport->Clear2(1, &r, platform::clearf::ZBuffer, 0, 1.0f, 0);
}

// --- reset ---------------------------------------------------------------------------------------------

void ResetGameSession() {
    // The task is stopped before its callback is cleared, so it cannot come due with an empty one.
    GameTask.Stop();
    GameTask.updateCallback.Clear();
    GameClock = GameClockState{};
    g_runClock = RunClockState{};
    FrameStartStamp = RemeasureStamp = WorkStartStamp = 0.0;
    FrameTime = 0.0;
    RunningTime = 0.0f;
    StartTime = SavedFrameTime = 0.0;
    SavedTimeScaleLevel = 0;
    PlayStartTime = SavedPlayTime = 0.0;
    TimeScaleLevel = 0;
    for (int i = 0; i < INTERVAL_COUNT; ++i) {
        IntervalTimers[i] = 0.0;
        IntervalFlags[i] = 0;
    }
    FrameCounter = FrameRateCount = 0;
    FrameRateWorkSum = FrameRate = 0.0f;
    LevelJustLoaded = GamePaused = FrameCapture = InventoryFrame = HeroControlEnabled = 0;
    SaveScreenPending = EscapeEndsWait = MovedGeometryPending = 0;
    ReplayRunning = CameraCutRunning = DroneViewOn = FormSwitchRunning = ZoneCameraSwitch = 0;
    GameLoadedFlag = CurrentHeroForm = EscapePending = 0;
    MessageLineTime = 0.0;
    MessageLineText.clear();
    BonusShow = 0;
    Difficulty = 2;
    CurrentLevel = 0;
    TextureDetailsInUse = 1;
    DisplayWidth = 640;
    DisplayHeight = 480;
    // Only the pointer is dropped; the window is not destroyed here.
    GameWindow = nullptr;
    SettingsLoaded = false;
    g_traceOn = false;
    g_trace.clear();
}

} // namespace Brask
