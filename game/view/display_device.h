// Display device selection: the driver, the 3D device and the game window.
#pragma once

namespace Brask {

// Chooses the driver named by the settings and the 3D device, and opens the
// game window at DisplayWidth x DisplayHeight.
void SelectDisplayDevice();

} // namespace Brask
