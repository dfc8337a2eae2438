// The credits screen.
#pragma once

namespace Brask {

// Opens the credits; withoutMusic 1 starts them without their CD track.
void OpenCreditsScreen(int withoutMusic);

} // namespace Brask
