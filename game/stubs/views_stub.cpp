// Stand-in until the TV cameras and views land: nothing is drawn.
#include "game/view/views.h"

namespace Brask {

void RenderViews() {}
void UpdateTrajectoryCamera() {}
void UpdateCameraCut() {}
void ResetCameras() {}
ListenerPose GetOnAirCameraPose() {
    return {};
}

ViewRow TabMonitor[VIEW_ROW_COUNT];
int OnAirCameraNumber = 1;
void SetViewRowCamera(int row, int camera) {
    if (row < 0 || row >= VIEW_ROW_COUNT) return;
    TabMonitor[row].camera = camera;
    if (row == 0) OnAirCameraNumber = camera;
}
void SetViewRowState(int row, int state) {
    if (row < 0 || row >= VIEW_ROW_COUNT || TabMonitor[row].camera == -1) return;
    TabMonitor[row].state = state;
}
void ResetViewRows() {
    for (ViewRow& row : TabMonitor)
        row = ViewRow{};
    OnAirCameraNumber = 1;
}
void SetDefaultViewRows() {
    SetViewRowCamera(0, 1);
    SetViewRowCamera(2, 2);
    SetViewRowCamera(3, 3);
    SetViewRowCamera(4, 1);
    SetViewRowState(0, 1);
}
// The standard cameras 0 to 6 of every level.
bool CameraIsActive(int camera) {
    return camera >= 0 && camera <= 6;
}

} // namespace Brask
