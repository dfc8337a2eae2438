// Stand-in until combat's character routines land: no effect on the characters.
#include <algorithm>

#include "frontend/menu/option_flags.h"
#include "game/combat/bullets.h"
#include "game/combat/character_combat.h"
#include "game/combat/hero_weapons.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"

namespace Brask {

// Leaves damage, death and fire without effect, while healing and the heroes' magic do work. Magic
// is read from record 1 and each change is copied to record 0, so the two stay equal after it.
void KillCharacter(int) {}
void DamageCharacter(int, int) {}
void SetCharacterHitCounters(int, int) {}
void PutOutCharacterFire(int) {}
void SetCharacterOnFire(int, int, float) {}
float HeroDamageFactor = 1.0f;
void UpdateCharacterFire(int) {}
void HealCharacter(int slot, int amount) {
    // Invalid slots and characters with Life at 1 or below are not healed. For the rest the sum
    // stops at 100: 95 and 10 give 100.
    if (slot < 0 || slot >= MAX_PERSO || TabPerso[slot].Life <= 1) return;
    TabPerso[slot].Life = std::min(100, TabPerso[slot].Life + amount);
}
void FreeBulletsOf(int, int) {}
int HitWithHand(int) {
    return 0;
}

// Plain magic: no option, no line, no gauge.
void SpendHeroMagic(float amount) {
    float& magic = HeroRecords[1].Magic;
    // With option bit 0x400 set, magic costs nothing.
    if ((OptionFlags & 0x400) || magic == 0.0f) return;
    // Stops at 0, so spending 5 out of 3 leaves 0 rather than a negative amount.
    magic = std::max(0.0f, magic - amount);
    HeroRecords[0].Magic = magic;
}
void AddHeroMagic(float amount) {
    float& magic = HeroRecords[1].Magic;
    magic = std::min(100.0f, magic + amount);
    HeroRecords[0].Magic = magic;
}

} // namespace Brask
