// Stand-in until hero weapons and frame actions land.
#include "game/combat/hero_weapons.h"

namespace Brask {

void UpdateAnimFrameActions() {}
void SayRandomHeroLine() {}

} // namespace Brask
