// Stand-in until the script commands land: the intro is skipped.
#include "game/data/script_commands.h"

namespace Brask {

void PlayIntroFromMenu(int) {}

} // namespace Brask
