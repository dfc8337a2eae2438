// The game session: the application hooks, the game task and its frame, the
// game clock with freeze and resume, the frame-time clamp and time scale, the
// interval flags, the menu follow-up actions and the game window helpers.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/image/clip_rect.h"

namespace Zarngen {
class Application;
class CDirectDrawWindow;
} // namespace Zarngen

namespace Brask {

// --- clock -------------------------------------------------------------------------

// Game time = engine clock - Base + Offset, leaving out the stalls between a
// freeze and a resume.
struct GameClockState {
    double Base = 0.0;     // engine clock at the last re-base
    double Span = 0.0;     // engine time from the last re-base to the last freeze
    double Offset = 0.0;   // game time at the last re-base
    double FrozenAt = 0.0; // game time of the last freeze; 0 while not frozen
};
extern GameClockState GameClock;

extern double FrameStartStamp;  // game time at the start of the previous frame
extern double RemeasureStamp;   // game time at the re-measure point of the previous frame
extern double WorkStartStamp;   // engine clock at the start of the current frame
extern double FrameTime;        // game time the current frame advances
extern float RunningTime;       // frame times summed since play was last paused
extern double StartTime;        // engine clock at the end of start-up
extern double SavedFrameTime;   // kept while the menu or save screen runs
extern int SavedTimeScaleLevel; // kept while the menu or save screen runs

// Saved play time: the run-clock seconds at the start of the game, and the
// play time carried from a loaded game (the save system reads both).
extern double PlayStartTime;
extern double SavedPlayTime;

// --- time scale and interval flags ----------------------------------------------------

constexpr int TIME_SCALE_LEVELS = 6;
extern const double TimeScaleFactors[TIME_SCALE_LEVELS]; // 1, 0.5, 0.2, 0.1, 0.02, 3
extern int TimeScaleLevel;

constexpr int INTERVAL_COUNT = 7;
// Periods in order: 0.05, 0.1, 0.25, 0.2, 1, 2 and 3 s.
extern const double IntervalPeriods[INTERVAL_COUNT];
enum IntervalIndex {
    INTERVAL_50MS = 0,
    INTERVAL_100MS = 1,
    INTERVAL_250MS = 2,
    INTERVAL_200MS = 3,
    INTERVAL_1S = 4,
    INTERVAL_2S = 5,
    INTERVAL_3S = 6
};
extern double IntervalTimers[INTERVAL_COUNT];
extern int IntervalFlags[INTERVAL_COUNT]; // 1 for one frame when the period passed

// --- frame words --------------------------------------------------------------------

extern int FrameCounter;
extern int FrameRateCount;
extern float FrameRateWorkSum;
extern float FrameRate;

extern int LevelJustLoaded;
extern int GamePaused;
extern int FrameCapture;
extern int InventoryFrame; // the inventory runs a game frame under its own picture
extern int HeroControlEnabled;
extern int SaveScreenPending;
extern int EscapeEndsWait; // a skippable scripted wait runs
extern int MovedGeometryPending;
extern int ReplayRunning;
extern int CameraCutRunning;
extern int DroneViewOn;
extern int FormSwitchRunning;
extern int ZoneCameraSwitch;
extern int GameLoadedFlag;
extern int CurrentHeroForm; // 0 or 1: the TabPerso slot of the current hero

// Escape pressed since the frame last looked: set by the key-down handler,
// consumed by the frame.
extern int EscapePending;

// The message line drawn under the views while its time runs.
extern double MessageLineTime;
extern std::string MessageLineText;

// Show-wide words.
extern int BonusShow;
extern int Difficulty; // 0..3, 2 at start
extern int CurrentLevel;
// The texture detail the loaded textures were made with.
extern int TextureDetailsInUse;

// Width and height of the game window's display mode.
extern int DisplayWidth;
extern int DisplayHeight;

// The game window, opened by the display set-up.
extern Zarngen::CDirectDrawWindow* GameWindow;

// The game task: GameTick every 0.005 s at priority 1000.
constexpr double GAME_TASK_PERIOD = 0.005;
constexpr std::int32_t GAME_TASK_PRIORITY = 1000;
extern Zarngen::CTask GameTask;

// --- step trace -------------------------------------------------------------------------

// When on, the frame and the hooks append the name of every step they run.
void SetStepTrace(bool on);
bool StepTraceOn();
const std::vector<std::string>& StepTrace();
void ClearStepTrace();
void TraceStep(const char* name);

// --- hooks ----------------------------------------------------------------------------------

void OnGameStartup(Zarngen::Application& app);
void OnGameShutdown(Zarngen::Application& app);
void OnGameError(const std::exception& error);
// Installs the three hooks into the engine's holders.
void RegisterAppHooks();

// How the game ends the program: the error hook and the menu's quit call
// QuitGame, which calls the function set (tests and the play harness set
// one) or else QuitApplication.
using QuitFunction = void (*)(int exitCode);
void SetQuitFunction(QuitFunction quit);
void QuitGame(int exitCode);

// True once the settings were read at start-up; the exit hook writes
// Config.ini only then.
extern bool SettingsLoaded;

// --- tasks and the frame -----------------------------------------------------------------

void InstallGameTasks();
void RemoveGameTasks();
void GameTick(Zarngen::CTask* task);

// --- clock functions -----------------------------------------------------------------------

double GameClockNow();
// Seconds since start-up without the freeze-to-resume stalls; never reset.
double RunClockNow();
// Starts the run clock at 0 (start-up).
void StartRunClock();
void FreezeGameClock();
void ResumeGameClock();
void ClampFrameTime();
void RemeasureFrameTime();
void UpdateIntervalFlags();
void SetTimeScaleLevel(int level);
void UpdateSoundPositions();

// --- menu follow-up actions ------------------------------------------------------------------

void BeginNewGame();
void LoadNewGameLevel();
void ResumeGameFromMenu();
void ApplyMenuDisplaySettings();

// --- game window ---------------------------------------------------------------------------

// Colours are packed 0xAARRGGBB.
void ClearGameWindowColour(std::uint32_t colour);
void ClearGameWindowColourWithDepth(std::uint32_t colour);
void ClearGameWindowBlack();
void ClearGameWindowBlackAndDepth();
void FlipGameWindow();
// Depth only, to 1.0, of one rectangle (left, top, right, bottom).
void ClearViewportDepth(const Zarngen::ClipRect& rect);

// Back to the program-start values (tests).
void ResetGameSession();

} // namespace Brask
