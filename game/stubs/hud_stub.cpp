// Stand-in until the HUD lands: no pictures, nothing drawn.
#include "game/view/hud.h"

namespace Brask {

std::int32_t AudienceMeterValue = 50;
void ShowAudienceMeter() {}

void LoadHudPictures() {}
float HeroGaugeTimer = 0.0f;
void TvHud(CameraNoiseState&, int, int) {}
void DrawCloseupPlate(int, int) {}
void DrawChannelLogo() {}
void DrawWeaponCounter(int) {}
void DrawHeroGauges() {}
bool ItemInsetPending() {
    return false;
}
void DrawItemInset() {}

} // namespace Brask
