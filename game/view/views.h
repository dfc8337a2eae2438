// TV cameras and the on-screen views.
#pragma once

#include "media/sound_system.h"

namespace Brask {

void RenderViews();
void UpdateTrajectoryCamera();
void UpdateCameraCut();
void ResetViewRows();
// The camera index of view row 0.
extern int OnAirCameraNumber;
// Shows the camera on the row (row 0 also sets OnAirCameraNumber).
void SetViewRowCamera(int row, int camera);
void ResetCameras();
void SetDefaultViewRows();
// The pose of the camera on air.
ListenerPose GetOnAirCameraPose();

} // namespace Brask
