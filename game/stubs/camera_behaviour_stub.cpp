// Stand-in until camera behaviour lands: the cameras stay put.
#include "game/view/camera_behaviour.h"

namespace Brask {

void UpdateDrone() {}
void CameramanUpdate() {}
void UpdateCharacterCloseups() {}
void UpdateCameras() {}
int EnterDroneView() {
    return 0;
}

} // namespace Brask
