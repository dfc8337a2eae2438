// The TV-show HUD and its pictures.
#pragma once

namespace Brask {

void LoadHudPictures();
void FreeHudPictures(int all);

} // namespace Brask
