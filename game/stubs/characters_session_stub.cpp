// Stand-in until speech lands.
#include "game/data/scripts.h"

namespace Brask {

void SayLine(int, int, int, int, int, int) {}

} // namespace Brask
