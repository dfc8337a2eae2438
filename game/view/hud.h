// The TV-show HUD and its pictures.
#pragma once

#include <cstdint>

namespace Brask {

// The value the audience meter shows (50 at program start).
extern std::int32_t AudienceMeterValue;
// Shows the meter and restarts its display time.
void ShowAudienceMeter();

void LoadHudPictures();
void FreeHudPictures(int all);

} // namespace Brask
