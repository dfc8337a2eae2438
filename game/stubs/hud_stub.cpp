// Stand-in until the HUD lands: no pictures.
#include "game/view/hud.h"

namespace Brask {

std::int32_t AudienceMeterValue = 50;
void ShowAudienceMeter() {}

void LoadHudPictures() {}

} // namespace Brask
