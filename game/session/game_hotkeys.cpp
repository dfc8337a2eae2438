// The fixed keys of play, independent of the configurable bindings.
#include "game/session/game_hotkeys.h"

#include "engine/core/dx_dispatch.h"
#include "engine/core/key_tables.h"
#include "frontend/inventory/inventory_screen.h"
#include "frontend/text/text_manager.h"
#include "game/combat/effects.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/views.h"
#include "media/sound_system.h"

namespace Brask {

namespace {

// Engine key codes.
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_P = 25;
constexpr int KEY_K = 37;
constexpr int KEY_F1 = 59;
constexpr int KEY_F2 = 60;
constexpr int KEY_F3 = 61;
constexpr int KEY_F4 = 62;
constexpr int KEY_F10 = 68;
constexpr int KEY_F11 = 84;

// The main view's forward search stops at this camera, and it is still included.
constexpr int LAST_CYCLED_CAMERA = 4;
// Exclusive limit: monitor rows step through cameras up to 4.
constexpr int MONITOR_CAMERA_LIMIT = 5;
constexpr int INSET_ROW = 4;
constexpr int INSET_CAMERA = 101;
constexpr int TEXT_PAUSE = 1700001;
constexpr int TEXT_FIRST_CAMERA = 1700015; // cameras 1, 2 and 3 in turn
constexpr int PAUSE_STYLE = 0x10000000;
// Levels 0 to 4 of the slow-motion key; level 5 only comes from the replay.
constexpr int KEY_TIME_SCALE_LEVELS = 5;
const char* const TIME_SCALE_TEXTS[KEY_TIME_SCALE_LEVELS] = {"", "/2", "/5", "/10", "/50"};
// Indexed like the texts above, so the two arrays must stay in step. From level 1 up, a time is 1
// over the divisor shown: "/5" gives 0.2 and "/50" gives 0.02.
constexpr double TIME_SCALE_MESSAGE_TIMES[KEY_TIME_SCALE_LEVELS] = {0.5, 0.5, 0.2, 0.1, 0.02};

// Translates the last device key into an engine key code. An index out of range or a missing table
// gives 0, which matches none of the key constants above.
int PressedKey() {
    const std::int32_t device = Zarngen::LastKey;
    if (device < 0 || device >= Zarngen::DEVICE_KEY_COUNT || !Zarngen::CurrentDeviceToKey) return 0;
    return Zarngen::CurrentDeviceToKey[device];
}

// The clock is frozen before the game tasks are removed and resumed once the screen has started;
// an early return added in between would leave it frozen.
void OpenInventory() {
    ForgetHeroDroppedItem();
    FreezeGameClock();
    RemoveGameTasks();
    InitInventoryScreen(0);
    StartInventoryScreen();
    ResumeGameClock();
}

// The flag is flipped first, so the branch acts on the new state. The message call runs both on
// pausing and on resuming.
void TogglePause() {
    GamePaused = GamePaused ? 0 : 1;
    if (GamePaused)
        CSoundSystem::PauseAllChannels();
    else
        CSoundSystem::ResumeAllChannels();
    TextManager::ShowMessageStyled(TEXT_PAUSE, PAUSE_STYLE, PAUSE_STYLE);
}

// Steps 0 to 4 and wraps: 3 gives 4, 4 gives 0. Level 5 or a negative level also falls back to 0.
void NextTimeScaleLevel() {
    const int level =
        TimeScaleLevel >= 0 && TimeScaleLevel < KEY_TIME_SCALE_LEVELS - 1 ? TimeScaleLevel + 1 : 0;
    SetTimeScaleLevel(level);
    MessageLineText = TimeScaleLevelText(level);
    MessageLineTime = TimeScaleLevelMessageTime(level);
}

} // namespace

// Searches upward first, then wraps to the lowest camera. With current 2, lowest 1 and cameras 1
// and 2 active, it tests 3 and 4, then returns 1. The current camera is never tested, so -1 also
// means that it is the only active one.
int NextActiveCameraAmong(int current, int lowest, bool (*isActive)(int camera)) {
    for (int camera = current + 1; camera <= LAST_CYCLED_CAMERA; ++camera)
        if (camera >= 0 && isActive(camera)) return camera;
    for (int camera = lowest; camera < current; ++camera)
        if (isActive(camera)) return camera;
    return -1;
}

int NextActiveCamera(int current) {
    return NextActiveCameraAmong(current, BonusShow ? 0 : 1, &CameraIsActive);
}

void CycleMainCameraMode() {
    const int camera = NextActiveCamera(TabMonitor[0].camera);
    if (camera < 0) return; // no camera to put on air
    SetViewRowCamera(0, camera);
    // Camera 2 gives text 1700016; cameras 0 and 4 go on air without a message.
    if (camera >= 1 && camera <= 3) TextManager::ShowMessage(TEXT_FIRST_CAMERA + camera - 1);
}

void CycleMonitorCamera(int row) {
    if (row < 0 || row >= MAX_VIEW_ROWS) return;
    if (TabMonitor[row].state == 0) {
        SetViewRowState(row, 1);
        return;
    }
    for (int camera = TabMonitor[row].camera + 1; camera < MONITOR_CAMERA_LIMIT; ++camera) {
        if (camera >= 0 && CameraIsActive(camera)) {
            SetViewRowCamera(row, camera);
            return;
        }
    }
    // No later camera is active, so the row is hidden with its camera wound back to the start of
    // the cycle; the next press only shows it again.
    SetViewRowCamera(row, NextActiveCamera(0));
    SetViewRowState(row, 0);
}

const char* TimeScaleLevelText(int level) {
    return level >= 0 && level < KEY_TIME_SCALE_LEVELS ? TIME_SCALE_TEXTS[level] : "";
}

double TimeScaleLevelMessageTime(int level) {
    return level >= 0 && level < KEY_TIME_SCALE_LEVELS ? TIME_SCALE_MESSAGE_TIMES[level] : 0.0;
}

void HandleGameHotkeys(Zarngen::InputEvent*) {
    if (InventoryFrame) return;
    const int key = PressedKey();
    if (key == KEY_ESCAPE) EscapePending = 1;

    // Monitor rows 2 and 3 cannot be changed by key while a camera cut runs.
    if (!CameraCutRunning) {
        if (key == KEY_F2) CycleMonitorCamera(2);
        if (key == KEY_F3) CycleMonitorCamera(3);
    }
    if (key == KEY_F4 && HeroControlEnabled) OpenInventory();
    // Hiding the inset works whatever camera it holds, but it is shown again only if it still
    // holds camera 101.
    if (key == KEY_F10) {
        if (TabMonitor[INSET_ROW].state)
            SetViewRowState(INSET_ROW, 0);
        else if (TabMonitor[INSET_ROW].camera == INSET_CAMERA)
            SetViewRowState(INSET_ROW, 1);
    }
    if (key == KEY_P) TogglePause();
    // Tests for exactly 1, where the inventory key above accepts any non-zero HeroControlEnabled.
    if (key == KEY_F1 && !ReplayRunning && !CameraCutRunning && HeroControlEnabled == 1 &&
        TabPerso[CurrentHeroForm].Life != 1)
        CycleMainCameraMode();
    if (key == KEY_F11) NextTimeScaleLevel();
    if (key == KEY_K) FrameCapture = FrameCapture ? 0 : 1;
}

} // namespace Brask
