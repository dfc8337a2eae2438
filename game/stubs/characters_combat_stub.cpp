// Stand-in until combat's character routines land: no effect on the characters.
#include "game/combat/bullets.h"
#include "game/combat/character_combat.h"

namespace Brask {

void KillCharacter(int) {}
void DamageCharacter(int, int) {}
void SetCharacterHitCounters(int, int) {}
void HandleCharacterAnimState(int) {}
void FireCurrentAttack(int) {}
void PutOutCharacterFire(int) {}
void SetCharacterOnFire(int, int, float) {}
void DampHeroLookSpeeds(int) {}
void SetDrawnWeaponModelScale(int, float) {}
void FreeBulletsOf(int, int) {}

} // namespace Brask
