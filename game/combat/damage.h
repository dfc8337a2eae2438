// Difficulty, damage by body zone, cuts, area damage, explosions, fire,
// the hero's magic, deaths and the game over.
#pragma once

#include <cstdint>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "game/combat/character_combat.h"

namespace Brask {

// The other half of the difficulty pair (the hero side is HeroDamageFactor).
extern float EnemyDamageFactor;

// Burn bits of Perso::BurnState.
constexpr std::uint8_t BURN_CUT = 0x1;     // a body part was cut: the mesh mask is honoured
constexpr std::uint8_t BURN_BURNING = 0x8; // the fire runs
constexpr std::uint8_t BURN_ALIGHT = 0x10; // set alight as a whole
constexpr std::int32_t HEAD_CUT_DAMAGE = 100000;

// Death kinds (Perso::LastHitKind).
constexpr std::int32_t DEATH_FADE = 0;
constexpr std::int32_t DEATH_BURN = 1;
constexpr std::int32_t DEATH_EXPLODE = 2;

// Set while the hero lies dead; the game over's "GAMEOV" has not played
// while GameOverPending is set.
extern int HeroDeadFlag;
extern int GameOverPending;

// Given by a caller that knows where a blow came from; the next
// HitCharacter uses and clears it.
struct BloodDirection {
    int set = 0;
    Zarngen::CQuaternion rotation;
    float speed = 1.0f;
};
extern BloodDirection Blood;

// Where the dead hero's comments go: a message, or a line "st_ripper" says.
struct DeathCommentOutput {
    void (*show)(int text);
    void (*say)(int text, int speaker);
};
extern DeathCommentOutput DeathComments;

// The difficulty pair 1.0 and 1.0, no dead hero, the game over pending, no
// blood direction.
void ResetDamageState();

void OnCharacterKilled(int slot);
void OnHeroDeath();
void PlayDeathEffect(int slot);

// 1 when the hit on the RayHit node counted.
int HitCharacter(int slot, int damage, int sander);
// 1 when the zone's counter ran out (the zone is cut).
int ApplyWeaponHit(int slot, int zone, int damage);
void CutBodyParts(int slot, int zone);
void HideBodyPart(int slot, int zone);
void ShowBodyPart(int slot, int zone);
// The body zone of a model node (its number in the bone list), -1 none.
int NodeZone(int node);
// 1 while some face carried by the node is shown.
int IsNodeHittable(int slot, int node);

int DamageCharacterNodesInRadius(int slot, const Zarngen::CVector3& centre, float radius, int damage,
                                 int sander);
void AreaDamageEnemies(int slot, const Zarngen::CVector3& centre, float radius, int damage, int sander);
int DamageCharacterNodesInCylinder(int slot, const Zarngen::CVector3& centre, float radius, float halfHeight,
                                   int damage);
void Explosion(int slot, const Zarngen::CTransform& node, int full);

// The burn counter of a model node of the character (0 outside the list).
std::int32_t& NodeBurnCounter(int slot, int node);

} // namespace Brask
