// TV cameras and the on-screen views.
#pragma once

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

// The views: 20 rows, each showing one TV camera.
constexpr int VIEW_ROW_COUNT = 20;
constexpr int TV_CAMERA_COUNT = 110;
struct ViewRow {
    int state = 0;   // 0 hidden, 1 shown
    int camera = -1; // TabCamera index, -1 none
    int x = 0, y = 0, width = 0, height = 0;
};
extern ViewRow TabMonitor[VIEW_ROW_COUNT];
// The camera of row 0.
extern int OnAirCameraNumber;
void SetViewRowCamera(int row, int camera);
// Sets the state only when the row shows a camera.
void SetViewRowState(int row, int state);
// True while the TV camera is in use (its record's active word).
bool CameraIsActive(int camera);

} // namespace Brask
