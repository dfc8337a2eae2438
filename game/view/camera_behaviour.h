// Camera movement by type: the per-frame camera update, turrets, gliders, follow and keep-sight
// cameras, close-ups and the automatic zoom.
#pragma once

#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "game/view/camera_drone.h"
#include "game/view/cameraman.h"
#include "game/view/closeups.h"

namespace Brask {

// Scratch frame of the keep-sight camera: the followed character's head.
extern Zarngen::CTransform FollowFrame;

// Every camera a shown row displays, then camera 1 once (unless the replay put it aside).
void UpdateCameras();
// Glitch and destruction, then the movement of the camera's type; row is -1 off the views.
void UpdateCamera(int row, int camera);
void UpdateTurretCamera(int camera);
void StepGlideCamera(int camera);
// One update of the glide toward the destination: speeds per update, not per second.
void UpdateGlideCamera(int camera, const Zarngen::CVector3& destination);
// True when a glide camera has come to rest short of or past its target: every axis inside its
// slowing band and slow enough that what is left of the glide moves it less than a unit.
bool GlideHasSettled(int camera);
void UpdateFollowCamera(int camera);
void UpdateKeepSightCamera(int camera);
// FollowFrame at the head node of the character; untouched when it has none.
void BuildFollowFrame(int slot);
void EaseCameraToTargets(int camera);
void UpdateCloseupCamera(int row, int camera);
void UpdateCameraAutoZoom(int camera);

// The on-screen height, through the camera, between two world points (x and y of the projections).
float ProjectedHeight(int camera, const Zarngen::CVector3& a, const Zarngen::CVector3& b);
// The field of view after one zoom step toward framing a height h on screen: in below 0.7 of the
// reference height, out above 0.8, limited to 5..105 degrees.
float FrameHeightZoom(int camera, float fov, float h);

} // namespace Brask
