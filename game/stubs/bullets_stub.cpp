// Stand-in until bullets, damage and deaths land: a plain table.
#include "game/combat/bullets.h"

namespace Brask {

Bullet TabBullet[MAX_BULLETS];

void FreeBullet(int slot) {
    if (slot >= 0 && slot < MAX_BULLETS) TabBullet[slot].state = 0;
}

void FreeAllBulletsInFlight() {
    for (int i = 0; i < MAX_BULLETS; ++i)
        if (TabBullet[i].state != 0) FreeBullet(i);
}

int ScaleDamageByDifficulty(int, int damage) {
    return damage;
}

void FreeStuckBullets() {}
void UpdateBullets() {}
void UpdateCharacterDeaths() {}
void SetDifficultyFactors(int) {}
Zarngen::CTransform* BulletDisplayNode(int) {
    return nullptr;
}
void SetBulletLink(int, int) {}
void AreaDamageAll(int, const Zarngen::CVector3&, float, int, int) {}
void CylinderDamageEnemies(int, const Zarngen::CVector3&, float, float, int) {}
float HeroSideFactor() {
    return 1.0f;
}
void AddHeroMagic(float) {}

} // namespace Brask
