// Display device selection: the driver, the 3D device and the game window; the texture formats, the
// saved gamma ramp and the texture reload after a display change.
#pragma once

#include <list>

#include "engine/image/pixel_format.h"
#include "platform/display/display_types.h"

namespace Zarngen {
class CDirectDrawWindow;
}

namespace Brask {

// 1: the display set-up opens the game window full screen.
extern int FullScreenFlag;
// The title the game window opens with.
constexpr int GAME_WINDOW_TITLE_SIZE = 256;
extern char GameWindowTitle[GAME_WINDOW_TITLE_SIZE];

// Texts of the display set-up's fatal errors.
constexpr int TEXT_DIRECTX7_REQUIRED = 1700010;
constexpr int TEXT_NO_3D_BOARD = 1700008;
// The 3D device the game draws with.
constexpr const char* GAME_3D_DEVICE_NAME = "Direct3D HAL";
// The driver taken when none has the settings' name.
constexpr const char* DEFAULT_DISPLAY_DRIVER = "display";

// Chooses the driver named by the settings and the 3D device, and opens the
// game window at DisplayWidth x DisplayHeight.
void SelectDisplayDevice();
// The first driver whose name is driverName exactly, then its first device named deviceName exactly;
// false when either is missing (a found driver stays selected).
bool SelectDevicesByName(const char* driverName, const char* deviceName);

// Gamma from the settings' three values (the second shapes the blue table,
// the third the green); the restore puts back the ramp saved at set-up.
void SetGammaRamp(float red, float blue, float green);
void RestoreGammaRamp();
// Frees the textures, selects the display again, rebuilds the textures
// (restoring the lost ones, or reloading every one from its file) and
// answers whether the game window is usable.
bool ReloadTextures(bool restore);
// The activation callback: the window regained or lost the display.
void OnWindowActivation(Zarngen::CDirectDrawWindow* window);

// The texture formats the display set-up picked for the picture loader: the
// format with the most alpha bits, the 16-bit format with the most colour
// bits and the 16-bit format with the fewest alpha bits (at least one).
extern Zarngen::CPixelFormat TextureFormatAlpha;
extern Zarngen::CPixelFormat TextureFormat16;
extern Zarngen::CPixelFormat TextureFormat16Alpha;
// Picks the three formats from a list in order; a kind nothing fits keeps its value.
void ChooseTextureFormats(const std::list<Zarngen::CPixelFormat>& formats);
// The depth format with the most depth bits and no stencil bits; the first of equals stays.
Zarngen::CPixelFormat ChooseDepthFormat(const std::list<Zarngen::CPixelFormat>& formats);

// The game's gamma ramp and the one the screen had at the last set-up.
extern platform::GammaRamp GameGammaRamp;
extern platform::GammaRamp SavedGammaRamp;

// Back to the start values and no window (tests).
void ResetDisplayDevice();

} // namespace Brask
