// Camera cuts and the slow-motion replay on camera 10.
#include "game/view/camera_cuts.h"

#include "frontend/menu/option_flags.h"
#include "game/data/level_objects.h"
#include "game/session/hero_control.h"
#include "game/session/perception.h"
#include "game/session/perso.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"

namespace Brask {

// Two ways of taking over row 0, a timed or open-ended cut and a slow-motion replay, each saving
// the row's camera first and putting it back at the end. UpdateCameraCut counts a cut down, while
// UpdateTrajectoryCamera steps the follower that carries the replay camera and stops the replay
// once that follower is no longer active.
float CutTime = 0.0f;
int CutSavedCamera = 0;
int CutSavedLookedAt = 0;
int ReplayCharacter = -1;
int ReplaySavedCamera = -1;
int ReplayFollower = -1;

namespace {
constexpr std::uint32_t OPTION_SLOW_MOTION = 0x40;
constexpr int REPLAY_TIME_SCALE = 3;
} // namespace

// Both saved values are read before they are overwritten. As a second start is refused, they
// always describe the state before the running cut.
void StartCameraCut(int camera, int lookedAt, float time) {
    if (CutRunning) return;
    CutTime = time;
    CutSavedLookedAt = TabCamera[camera].lookedAt;
    TabCamera[camera].lookedAt = lookedAt;
    CutSavedCamera = TabMonitor[0].camera;
    SetViewRowCamera(0, camera);
    CutRunning = 1;
}

void EndCameraCut() {
    if (!CutRunning) return;
    const int camera = TabMonitor[0].camera;
    // The looked-at value goes to the camera row 0 shows now, so this must come before the row is
    // switched back.
    if (camera >= 0 && camera < MAX_CAMERAS) TabCamera[camera].lookedAt = CutSavedLookedAt;
    SetViewRowCamera(0, CutSavedCamera);
    CutRunning = 0;
}

void UpdateCameraCut() {
    // A time of exactly 0 marks an open-ended cut. A countdown that lands on 0 is still ended
    // below, in the same call.
    if (!CutRunning || CutTime == 0.0f) return;
    CutTime -= static_cast<float>(FrameTime);
    if (CutTime <= 0.0f) EndCameraCut();
}

void StartSlowMotionReplay(int slot, int path, float speed) {
    if (TabPerso[CurrentHeroForm].Life != 1 && !(OptionFlags & OPTION_SLOW_MOTION)) return;
    // Stopping the old replay first puts its saved camera back in row 0. Otherwise the replay
    // camera itself would be saved as the one to return to.
    if (ReplayRunning) StopSlowMotionReplay();
    ReplayCharacter = slot;
    ReplaySavedCamera = TabMonitor[0].camera;
    ReplayRunning = 1;
    PutCameraCopyOnAir(CAMERA_REPLAY);
    // Set after the copy, so nothing copied from the on-air camera can replace it.
    TabCamera[CAMERA_REPLAY].type = CT_TRAJECTORY;
    SetTimeScaleLevel(REPLAY_TIME_SCALE);
    // The path is counted from the end of the loaded trajectories: with 12 loaded, path 2 asks for
    // number 14.
    ReplayFollower = StartReplayFollower(LoadedTrajectoryCount() + path, 1, FOLLOW_CAMERA, CAMERA_REPLAY,
                                         TabPerso[slot].Root, speed);
    // Without a trajectory the replay would never end: it stops at once.
    if (ReplayFollower == -1) StopSlowMotionReplay();
}

void StopSlowMotionReplay() {
    ReplayRunning = 0;
    // Needs a running replay, and must precede the reset of ReplaySavedCamera to -1 below.
    SetViewRowCamera(0, ReplaySavedCamera);
    MessageLineTime = 0.0;
    SetTimeScaleLevel(0);
    GamePaused = 0;
    ReplayFollower = -1;
    ReplaySavedCamera = -1;
    SetHeroControl(1);
}

void UpdateTrajectoryCamera() {
    if (ReplayFollower == -1) return;
    UpdateFollower(ReplayFollower);
    if (!IsFollowerActive(ReplayFollower)) StopSlowMotionReplay();
}

void PutCameraCopyOnAir(int camera) {
    const int onAir = TabMonitor[0].camera;
    // With no valid camera in row 0 nothing is copied, and the given camera goes on air with the
    // record it already has.
    if (onAir >= 0 && onAir < MAX_CAMERAS) CopyCamera(onAir, camera);
    SetViewRowCamera(0, camera);
}

void ResetCameraCuts() {
    CutRunning = 0;
    CutTime = 0.0f;
    CutSavedCamera = 0;
    CutSavedLookedAt = 0;
    ReplayRunning = 0;
    ReplayCharacter = -1;
    ReplaySavedCamera = -1;
    ReplayFollower = -1;
}

} // namespace Brask
