// Stand-in until movement with collision lands: nothing moves.
#include "game/session/movement.h"

namespace Brask {

void MoveCharacters() {}
void UpdateHeroProbesRuze() {}
void UpdateHeroProbesVyra() {}

} // namespace Brask
