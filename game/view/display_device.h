// Display device selection: the driver, the 3D device and the game window.
#pragma once

#include <array>

namespace Brask {

// 1: the display set-up opens the game window full screen.
extern int FullScreenFlag;
// The title the game window opens with.
constexpr int GAME_WINDOW_TITLE_SIZE = 256;
extern char GameWindowTitle[GAME_WINDOW_TITLE_SIZE];

// Chooses the driver named by the settings and the 3D device, and opens the
// game window at DisplayWidth x DisplayHeight.
void SelectDisplayDevice();

// Gamma from the settings' three values (red, blue, green); the restore
// puts the identity ramp back.
void SetGammaRamp(float red, float blue, float green);
void RestoreGammaRamp();
// Reloads the texture surfaces after a detail or display change.
void ReloadTextures(bool fullReload);

} // namespace Brask
