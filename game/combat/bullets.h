// Bullets in flight, damage, deaths and the difficulty factors.
#pragma once

#include <cstdint>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"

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

// The node a bullet is drawn at (null for a free or unknown bullet), and the
// link index the bullet keeps to an effect.
Zarngen::CTransform* BulletDisplayNode(int bullet);
void SetBulletLink(int bullet, int link);

// Damage to every character within the radius (source -1: nobody spared).
void AreaDamageAll(int source, const Zarngen::CVector3& centre, float radius, int damage, int flags);
// Damage to the enemies of the side within a vertical cylinder.
void CylinderDamageEnemies(int side, const Zarngen::CVector3& centre, float radius, float height, int damage);
// The hero-side difficulty factor and the hero's magic.
float HeroSideFactor();
void AddHeroMagic(float amount);

} // namespace Brask
