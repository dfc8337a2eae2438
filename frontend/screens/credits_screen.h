// The credits screen opened from the menu.
#pragma once

namespace Brask {

// Opens the credits; with 0 the credits start their CD track.
void OpenCreditsScreen(int noTrack);

} // namespace Brask
