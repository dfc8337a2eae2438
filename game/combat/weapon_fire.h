// The shots themselves: Ruze's weapons, the second form's spells and the
// attacks of the other characters, with their bullets, effects, lights and
// sounds.
#pragma once

#include <cstdint>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
#include "media/sound/sound_system.h"

namespace Brask {

// The sound calls of the weapons (the sound system's; tests record them).
struct WeaponSoundCalls {
    void (*randomPitch)(const char* name, const Zarngen::CVector3& position,
                        const Zarngen::CVector3& orientation, int looping);
    void (*mapped)(std::uint32_t percent, const char* name, const Zarngen::CVector3& position, int loops,
                   int ownerKind, int owner, float inner, float outer, const DistanceMapping& mapping);
    void (*play3D)(std::uint32_t percent, const char* name, const Zarngen::CVector3& position, int loops);
    void (*stop)(const char* name);
};
extern WeaponSoundCalls WeaponSounds;
extern const WeaponSoundCalls SoundSystemWeaponSounds;

// The orientation of the last shot of Ruze's weapons.
extern Zarngen::CQuaternion LastShotOrientation;
// What PlaceAtHeroWeaponMuzzle found: the muzzle, the target point and the
// direction between them.
extern Zarngen::CVector3 MuzzlePoint;
extern Zarngen::CVector3 MuzzleTargetPoint;
extern Zarngen::CVector3 MuzzleDirection;

// The drawn weapon of the active form fires once (nothing without FIRE node).
void HeroFireWeapon();
// The second form's drawn spell leaves her right hand (nothing without it).
void VyraCastSpell();
// Attack i of the character, from its ATK_FRAME node.
void CharacterAttack(int slot, int attack);
// Attacks 0 and 1 at once; nothing without an attack target.
void FireFirstTwoAttacks(int slot);
// Guided flag 1, no target yet, the guidance parameter.
void SetBulletGuided(int bullet, float guidance);

} // namespace Brask
