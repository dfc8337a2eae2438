// TV cameras and the on-screen views.
#pragma once

#include "media/sound_system.h"

namespace Brask {

void RenderViews();
void UpdateTrajectoryCamera();
void UpdateCameraCut();
void ResetViewRows();
void ResetCameras();
// Clears the 110 TV cameras.
void ClearAllCameras();
void SetDefaultViewRows();
// The pose of the camera on air.
ListenerPose GetOnAirCameraPose();

} // namespace Brask
