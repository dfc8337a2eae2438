// The camera drone: camera 4 flown by the player from either hero form.
#pragma once

#include "engine/core/transform.h"
#include "game/session/game_session.h"

namespace Brask {

// The drone view's on flag is the session's word.
inline int& DroneView = DroneViewOn;
extern int DroneSteered;
extern float DroneSpeed;     // units per second along the drone's +z
extern float DronePitchRate; // radians per second
extern float DroneYawRate;
extern int DroneLight; // the real-time light travelling with the drone, -1 none
// Where the first form's remote-controlled drone model is drawn.
extern Zarngen::CTransform DroneModelNode;

// Items of the drone.
constexpr int ITEM_DRONE = 46;
constexpr int ITEM_REMOTE_CONTROL = 77;
constexpr int ITEM_MAGIC_EYE = 89;
constexpr int ITEM_MAGIC_EYE_MODEL = 117;

// 1 when the drone view started; 0 when refused (already on, a cut, the replay, a wall ahead, a
// hero without the nodes the drone needs).
int EnterDroneView();
void ExitDroneView();
void UpdateDrone();
void ReadDroneControls();

// The drone globals back to the start-up state (tests).
void ResetDrone();

} // namespace Brask
