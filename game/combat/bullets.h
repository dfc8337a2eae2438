// Bullets in flight, damage, deaths and the difficulty factors.
#pragma once

#include <cstdint>

namespace Brask {

constexpr int MAX_BULLETS = 100;

struct Bullet {
    std::int32_t state = 0; // 0 free
};

extern Bullet TabBullet[MAX_BULLETS];

// Frees a bullet with its effects and lights.
void FreeBullet(int slot);
// Frees every bullet in flight.
void FreeAllBulletsInFlight();
// The damage of an attack of the character's slot at the current difficulty.
int ScaleDamageByDifficulty(int slot, int damage);

// Frees the bullets stuck in scene objects (level release).
void FreeStuckBullets();
void UpdateBullets();
void UpdateCharacterDeaths();
void SetDifficultyFactors(int difficulty);

// Frees the bullets stuck to an owner (kind 1 a level object, 2 a character).
void FreeBulletsOf(int ownerKind, int owner);

void ResetBullets();
} // namespace Brask
