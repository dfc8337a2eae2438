// Camera cuts and the slow-motion replay: two ways to take over the on-air picture for a while.
#pragma once

#include "game/session/game_session.h"

namespace Brask {

// The cut's running flag is the session's word.
inline int& CutRunning = CameraCutRunning;
// Seconds the cut has left; 0 runs until EndCameraCut.
extern float CutTime;
extern int CutSavedCamera;   // row 0's camera before the cut
extern int CutSavedLookedAt; // the cut camera's looked-at character before the cut

// ReplayRunning is the session's word.
extern int ReplayCharacter;
extern int ReplaySavedCamera; // -1 while no replay runs
extern int ReplayFollower;    // the follower row carrying camera 10, -1 none

// Nothing while a cut runs.
void StartCameraCut(int camera, int lookedAt, float time);
void EndCameraCut();
void UpdateCameraCut();

// Runs only while the hero lies dead (life 1) or the slow-motion option is on.
void StartSlowMotionReplay(int slot, int path, float speed);
void StopSlowMotionReplay();
void UpdateTrajectoryCamera();
void PutCameraCopyOnAir(int camera);

// The cut and replay state back to the program-start values (tests).
void ResetCameraCuts();

} // namespace Brask
