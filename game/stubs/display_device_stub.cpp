// Stand-in until display device selection lands: no window is opened.
#include "game/view/display_device.h"

namespace Brask {

int FullScreenFlag = 0;
char GameWindowTitle[GAME_WINDOW_TITLE_SIZE] = {};

void SelectDisplayDevice() {}
void SetGammaRamp(float, float, float) {}
void RestoreGammaRamp() {}
void ReloadTextures(bool) {}

} // namespace Brask
