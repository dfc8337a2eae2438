// Stand-in until the HUD lands: no pictures.
#include "game/view/hud.h"

namespace Brask {

void LoadHudPictures() {}
float HeroGaugeTimer = 0.0f;

} // namespace Brask
