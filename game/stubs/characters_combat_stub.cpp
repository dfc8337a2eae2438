// Stand-in until combat's character routines land: no effect on the characters.
#include <algorithm>

#include "game/combat/bullets.h"
#include "game/combat/character_combat.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/session/perso.h"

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
float HeroDamageFactor = 1.0f;
void UpdateCharacterFire(int) {}
void HealCharacter(int slot, int amount) {
    if (slot < 0 || slot >= MAX_PERSO || TabPerso[slot].Life <= 1) return;
    TabPerso[slot].Life = std::min(100, TabPerso[slot].Life + amount);
}
void FreeBulletsOf(int, int) {}
void StopSfxEmittersOf(int, int) {}
// Takes the first free emitter of the plain table.
int SpawnSfx(int, int, int, const char*, Zarngen::CTransform*, float, const char*) {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i)
        if (TabSfx[i].kind == 0) {
            TabSfx[i].kind = 1;
            return i;
        }
    return -1;
}
void FadeOutRealTimeLightsOf(int, int) {}

} // namespace Brask
