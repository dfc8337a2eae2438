// Stand-in until the TV cameras and views land: nothing is drawn.
#include "game/view/views.h"

namespace Brask {

void RenderViews() {}
void UpdateTrajectoryCamera() {}
void UpdateCameraCut() {}
void ResetViewRows() {}
void ResetCameras() {}
void ClearAllCameras() {}
void SetDefaultViewRows() {}
ListenerPose GetOnAirCameraPose() {
    return {};
}

} // namespace Brask
