// Stand-in until bullets, damage and deaths land: a plain table.
#include "game/combat/bullets.h"

namespace Brask {

Bullet TabBullet[MAX_BULLETS];

void FreeBullet(int slot) {
    if (slot >= 0 && slot < MAX_BULLETS) TabBullet[slot].state = 0;
}

void FreeStuckBullets() {}
void UpdateBullets() {}
void UpdateCharacterDeaths() {}
void SetDifficultyFactors(int) {}
void ResetBullets() {
    for (Bullet& bullet : TabBullet)
        bullet = Bullet{};
}

} // namespace Brask
