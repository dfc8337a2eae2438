// The TV-show HUD and its pictures.
#pragma once

namespace Brask {

void LoadHudPictures();
void FreeHudPictures(int all);
// Seconds the hero's gauges stay shown.
extern float HeroGaugeTimer;

} // namespace Brask
