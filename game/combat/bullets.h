// Bullets in flight, damage, deaths and the difficulty factors.
#pragma once

#include <cstdint>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

constexpr int MAX_BULLETS = 100;

struct Bullet {
    std::int32_t state = 0; // 0 free
    // Fields the weapon code writes or reads.
    std::int32_t shooter = -1;
    std::int32_t linkKind = 0; // 5 an effect emitter, 7 a real-time light
    std::int32_t linkIndex = -1;
    Zarngen::CVector3 position{};
    Zarngen::CQuaternion orientation{};
    std::int32_t damage = 0;
    std::int32_t kind = 0;
    std::int32_t bounces = 0;
    std::int32_t guided = 0;
    std::int32_t guidedTarget = -1;
    float guidance = 0.0f;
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

// A bullet of the kind at the node's world pose (damage 0: the kind's own);
// the slot, or -1 when every slot is in use.
int SpawnBullet(int shooter, int kind, int damage, const Zarngen::CTransform& origin);
// SpawnBullet with the kind's damage, scaled for the hero classes, else 0.
int FireBullet(int shooter, int kind, const Zarngen::CTransform& origin);
// The direction reflected on the plane of the unit normal.
Zarngen::CVector3 ReflectVector(const Zarngen::CVector3& direction, const Zarngen::CVector3& normal);

// The character a guided bullet of the shooter would seek from the node, or -1.
int ChooseBulletTarget(int shooter, const Zarngen::CTransform& node);

} // namespace Brask
