// Display device selection: the driver, the 3D device and the game window.
#pragma once

#include "engine/image/pixel_format.h"

namespace Brask {

// Chooses the driver named by the settings and the 3D device, and opens the
// game window at DisplayWidth x DisplayHeight.
void SelectDisplayDevice();

// The texture formats the display set-up picked for the picture loader: the
// format with the most alpha bits, the 16-bit format with the most colour
// bits and the 16-bit format with the fewest alpha bits (at least one).
extern Zarngen::CPixelFormat TextureFormatAlpha;
extern Zarngen::CPixelFormat TextureFormat16;
extern Zarngen::CPixelFormat TextureFormat16Alpha;

} // namespace Brask
