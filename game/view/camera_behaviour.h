// Camera behaviour: the drone, the cameraman and the close-ups.
#pragma once

namespace Brask {

void UpdateDrone();
void CameramanUpdate();
void UpdateCharacterCloseups();
void UpdateCameras();

} // namespace Brask
