// Stand-in until the HUD lands: no pictures.
#include "game/view/hud.h"

namespace Brask {

void LoadHudPictures() {}

} // namespace Brask
