// Stand-in until the bullets land: a plain table.
#include "game/combat/bullets.h"

namespace Brask {

Bullet TabBullet[MAX_BULLETS];

void FreeBullet(int slot) {
    if (slot >= 0 && slot < MAX_BULLETS) TabBullet[slot].state = 0;
}

void FreeStuckBullets() {}

} // namespace Brask
