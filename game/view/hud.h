// The TV-show HUD and its pictures.
#pragma once

#include <cstdint>

namespace Brask {

struct CameraNoiseState;
// The value the audience meter shows (50 at program start).
extern std::int32_t AudienceMeterValue;
// Shows the meter and restarts its display time.
void ShowAudienceMeter();

void LoadHudPictures();
void FreeHudPictures(int all);
// Seconds the hero's gauges stay shown.
extern float HeroGaugeTimer;

// The HUD over the view of the noise state, for the reference size.
void TvHud(CameraNoiseState& noise, int refWidth, int refHeight);
// The plate of a close-up window of the size.
void DrawCloseupPlate(int width, int height);
// The channel logo.
void DrawChannelLogo();
// The ammunition count of the drawn weapon.
void DrawWeaponCounter(int count);
// The hero's gauges.
void DrawHeroGauges();
// The inset of the item, through the inset camera, while one is pending.
bool ItemInsetPending();
void DrawItemInset();

} // namespace Brask
