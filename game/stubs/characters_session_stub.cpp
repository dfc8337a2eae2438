// Stand-in until followers and speech land.
#include "game/data/scripts.h"
#include "game/session/perception.h"

namespace Brask {

void StopCharacterFollowers(int) {}
void SayLine(int, int, int, int, int, int) {}

} // namespace Brask
