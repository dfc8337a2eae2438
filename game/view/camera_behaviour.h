// Camera behaviour: the drone, the cameraman and the close-ups.
#pragma once

namespace Brask {

void UpdateDrone();
void CameramanUpdate();
void UpdateCharacterCloseups();
void UpdateCameras();

// The character slot of the cameraman, -1 none.
extern int CameramanSlot;
void MakeCameraman(int slot);
void RemoveCameraman();
// Puts the drone camera on air; 1 when it could.
int EnterDroneView();

} // namespace Brask
