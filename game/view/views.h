// TV cameras and the on-screen views.
#pragma once

#include "engine/core/vector3.h"
#include "media/sound_system.h"

namespace Brask {

void RenderViews();
void UpdateTrajectoryCamera();
void UpdateCameraCut();
void ResetViewRows();
void ResetCameras();
void SetDefaultViewRows();
// The pose of the camera on air.
ListenerPose GetOnAirCameraPose();
// The type and world position of TV camera n (0 to 109); false when it is
// not in use.
bool GetTvCameraPoint(int camera, int& type, Zarngen::CVector3& position);

} // namespace Brask
