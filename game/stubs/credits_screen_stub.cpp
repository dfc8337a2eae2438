// Stand-in until the credits screen lands: opening the credits does nothing.
#include "frontend/screens/credits_screen.h"

namespace Brask {

void OpenCreditsScreen(int) {}

} // namespace Brask
