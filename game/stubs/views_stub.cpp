// Stand-in until the TV cameras and views land: nothing is drawn.
#include "game/view/views.h"

namespace Brask {

void RenderViews() {}
void UpdateTrajectoryCamera() {}
void UpdateCameraCut() {}
void ResetViewRows() {}
int OnAirCameraNumber = 1;
void SetViewRowCamera(int row, int camera) {
    if (row == 0) OnAirCameraNumber = camera;
}
void ResetCameras() {}
void SetDefaultViewRows() {}
ListenerPose GetOnAirCameraPose() {
    return {};
}

} // namespace Brask
