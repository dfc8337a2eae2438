// Bullets, damage, deaths and the difficulty factors.
#pragma once

namespace Brask {

void UpdateBullets();
void UpdateCharacterDeaths();
void SetDifficultyFactors(int difficulty);

} // namespace Brask
