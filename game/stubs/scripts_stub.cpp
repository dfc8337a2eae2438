// Stand-in until the script interpreter lands: no script runs.
#include "game/data/scripts.h"

namespace Brask {

void InitLevelScripts(int) {}
void RunScripts() {}
void CancelTimedWaits() {}

} // namespace Brask
