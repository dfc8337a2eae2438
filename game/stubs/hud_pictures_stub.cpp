// Stand-in until the TV-show HUD lands: it holds no pictures.
#include "game/view/hud_pictures.h"

namespace Brask {

void FreeHudPictures(int) {}
void RestoreHudPictures() {}
void ReloadHudPictures() {}

} // namespace Brask
