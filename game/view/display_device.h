// Display device selection: the driver, the 3D device and the game window.
#pragma once

#include "engine/image/pixel_format.h"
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
// The texture formats the display set-up picked for the picture loader: the
// format with the most alpha bits, the 16-bit format with the most colour
// bits and the 16-bit format with the fewest alpha bits (at least one).
extern Zarngen::CPixelFormat TextureFormatAlpha;
extern Zarngen::CPixelFormat TextureFormat16;
extern Zarngen::CPixelFormat TextureFormat16Alpha;

} // namespace Brask
