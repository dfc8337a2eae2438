// Stand-in until combat's character routines land: no effect on the characters.
#include <algorithm>

#include "game/combat/bullets.h"
#include "game/combat/character_combat.h"
#include "game/session/perso.h"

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
float HeroDamageFactor = 1.0f;
void UpdateCharacterFire(int) {}
void HealCharacter(int slot, int amount) {
    if (slot < 0 || slot >= MAX_PERSO || TabPerso[slot].Life <= 1) return;
    TabPerso[slot].Life = std::min(100, TabPerso[slot].Life + amount);
}
void FreeBulletsOf(int, int) {}

} // namespace Brask
