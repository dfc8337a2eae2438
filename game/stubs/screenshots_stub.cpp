// Stand-in until in-game keys and screenshots land: no file is written.
#include "game/session/game_hotkeys.h"

namespace Brask {

void WriteScreenshot() {}
void FindFirstFreeScreenshotNumber() {}

} // namespace Brask
