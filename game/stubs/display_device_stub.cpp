// Stand-in until display device selection lands: no window is opened.
#include "game/view/display_device.h"

namespace Brask {

int FullScreenFlag = 0;
char GameWindowTitle[GAME_WINDOW_TITLE_SIZE] = {};

void SelectDisplayDevice() {}
void SetGammaRamp(float, float, float) {}
void RestoreGammaRamp() {}
void ReloadTextures(bool) {}

// What the set-up picks from the display layer's texture formats.
Zarngen::CPixelFormat TextureFormatAlpha = Zarngen::PixelFormatFromId(Zarngen::PF_A8R8G8B8);
Zarngen::CPixelFormat TextureFormat16 = Zarngen::PixelFormatFromId(Zarngen::PF_R5G6B5);
Zarngen::CPixelFormat TextureFormat16Alpha = Zarngen::PixelFormatFromId(Zarngen::PF_A1R5G5B5);

} // namespace Brask
