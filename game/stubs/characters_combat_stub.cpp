// Stand-in until hero weapons and frame actions land: no reaction to animations or attacks.
#include "game/combat/character_combat.h"

namespace Brask {

void HandleCharacterAnimState(int) {}
void FireCurrentAttack(int) {}
void DampHeroLookSpeeds(int) {}
void SetDrawnWeaponModelScale(int, float) {}

} // namespace Brask
