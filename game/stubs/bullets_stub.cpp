// Stand-in until bullets, damage and deaths land.
#include "game/combat/bullets.h"

namespace Brask {

void UpdateBullets() {}
void UpdateCharacterDeaths() {}
void SetDifficultyFactors(int) {}

} // namespace Brask
