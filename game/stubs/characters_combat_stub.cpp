// Stand-in until combat's character routines land: no effect on the characters.
#include "game/combat/bullets.h"
#include "game/combat/character_combat.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"

namespace Brask {

void KillCharacter(int) {}
void DamageCharacter(int, int) {}
void SetCharacterHitCounters(int, int) {}
void HandleCharacterAnimState(int) {}
void StartCharacterEffect(int, int, float) {}
void FireCurrentAttack(int) {}
void PutOutCharacterFire(int) {}
void DampHeroLookSpeeds(int) {}
void SetDrawnWeaponModelScale(int, float) {}
void FreeBulletsOf(int, int) {}
void StopSfxEmittersOf(int, int) {}
int SpawnSfx(int, int, int, const char*, Zarngen::CTransform*, float, const char*) {
    return -1;
}
void FadeOutRealTimeLightsOf(int, int) {}

} // namespace Brask
