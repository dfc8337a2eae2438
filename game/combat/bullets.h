// Bullets in flight, damage, deaths and the difficulty factors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

constexpr int MAX_BULLETS = 100;
constexpr std::size_t BULLET_IMAGE_SIZE = 324;
constexpr std::size_t BULLET_HIT_NAME_SIZE = 32;
constexpr std::size_t BULLET_NODE_NAME_SIZE = 64;
constexpr float BULLET_LIFE = 10.0f;

// Bullet states.
constexpr std::int32_t BULLET_FREE = 0;
constexpr std::int32_t BULLET_STUCK = 1;
constexpr std::int32_t BULLET_FLYING = 2;

// Link kinds.
constexpr std::int32_t BULLET_LINK_NONE = 0;
constexpr std::int32_t BULLET_LINK_CHARACTER = 2;
constexpr std::int32_t BULLET_LINK_OBJECT = 3;
constexpr std::int32_t BULLET_LINK_EMITTER = 5;
constexpr std::int32_t BULLET_LINK_LIGHT = 7;

// Bullet kinds (BulletDef rows).
enum BulletKind : std::int32_t {
    B_COLT = 0,
    B_COLT_MATRIX = 1,
    B_COLT_LIGHT = 2,
    B_FLECHE = 3,
    B_FIREGUN = 4,
    B_GRENAILLE = 5,
    B_FIREBALL = 6,
    B_FIRETORN = 7,
    B_GRENADE = 8,
    B_FIREGUN_PHYS = 9,
    B_FLECHE1 = 10,
    B_SPELL_1 = 11,
    B_SPELL_2 = 12,
    B_SPELL_3 = 13,
    B_SPELL_4 = 14,
    B_SPELL_5 = 15,
    B_SPELL_5B = 16,
    B_UZI = 17,
    B_ROCKET = 18,
};

struct Bullet {
    // --- the saved image, in offset order ---
    std::int32_t owner = -1;   // the shooter until the first ricochet, then -1
    std::int32_t shooter = -1; // never changes
    std::int32_t state = BULLET_FREE;
    std::int32_t linkKind = BULLET_LINK_NONE;
    std::int32_t linkIndex = -1;
    Zarngen::CVector3 last{};
    Zarngen::CVector3 position{}; // the current position
    Zarngen::CVector3 origin{};
    Zarngen::CQuaternion orientation;
    std::int32_t damage = 0;
    std::int32_t kind = 0;
    float speed = 0.0f;
    float radius = 0.0f;
    float maxDistance = 0.0f;
    std::int32_t bounces = 0;
    float fuse = 0.0f;
    std::int32_t guided = 0;
    std::int32_t guidedTarget = -1;
    float guidance = 0.0f;
    Zarngen::CVector3 aim{};
    std::int32_t physics = 0;
    Zarngen::CVector3 ballistic{};
    Zarngen::CVector3 velocity{};
    Zarngen::CVector3 gravity{};
    Zarngen::CVector3 drag{};
    Zarngen::CVector3 force{};
    float mass = 0.0f;
    std::int32_t hitKind = 0;
    Zarngen::CVector3 hitPoint{};
    std::int32_t hitIndex = 0;
    std::int32_t hitSub = 0;
    float hitDistance = 0.0f;
    char hitName[BULLET_HIT_NAME_SIZE] = {};
    std::int32_t hitNode = -1;
    char stuckNode[BULLET_NODE_NAME_SIZE] = {};
    float life = 0.0f;

    // --- in memory only ---
    Zarngen::CTransform node;    // carries the bullet's mesh
    Zarngen::CTransform display; // where the bullet is drawn
};

extern Bullet TabBullet[MAX_BULLETS];

// State 0 and unguided in every slot.
void ResetBullets();
// The first free slot with the shot from the node; -1 when all are in use.
// A damage of 0 takes the definition's.
int SpawnBullet(int shooter, int kind, int damage, const Zarngen::CTransform& originNode);
// The definition's damage, scaled for a hero-side shooter; -1 for a full table.
int FireBullet(int shooter, int kind, const Zarngen::CTransform& originNode);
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

// The node a bullet is drawn at (null for a free or unknown bullet); an
// emitter put on a bullet becomes its link index (the caller sets the kind).
Zarngen::CTransform* BulletDisplayNode(int bullet);
void SetBulletLink(int bullet, int link);

// Flight steps of one bullet.
void StepBallisticBullet(Bullet& bullet, float dt);
void SeekBulletTarget(int slot);
void FollowBulletTarget(int slot);
void SteerBullet(int slot);
// 1 when the segment hit a character (RayHit filled); spell paths deal area
// damage along it and never hit.
int TestBulletCollision(int slot, const Zarngen::CVector3& from, const Zarngen::CVector3& to);
// The hit record against RayHit.
void RecordBulletHit(int slot);
void RestoreBulletHit(int slot);
void ApplyBulletHit(int slot);
// Seconds a character is warned of a homing bullet (0.25 while one follows it).
extern float HomingWarning[64];

// Guided-bullet targeting through work camera 15.
int ChooseBulletTarget(int shooter, const Zarngen::CTransform& node);
int BulletSeesTarget(int slot);

// The saved image of a record: 324 bytes at fixed offsets.
void WriteBulletImage(const Bullet& bullet, std::uint8_t out[BULLET_IMAGE_SIZE]);
// Empty when the image can be restored, else the first bad field.
std::string CheckBulletImage(const std::uint8_t in[BULLET_IMAGE_SIZE]);
// Frees the slot, then restores the image into it; false (slot left free)
// when the check refuses it.
bool ReadBulletImage(int slot, const std::uint8_t in[BULLET_IMAGE_SIZE]);

// Damage to every character within the radius (source -1: nobody spared).
void AreaDamageAll(int source, const Zarngen::CVector3& centre, float radius, int damage, int flags);
// Damage to the enemies of the side within a vertical cylinder.
void CylinderDamageEnemies(int side, const Zarngen::CVector3& centre, float radius, float height, int damage);
// The hero-side difficulty factor and the hero's magic.
float HeroSideFactor();
void AddHeroMagic(float amount);

} // namespace Brask
