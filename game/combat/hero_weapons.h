// Hero weapons, shots and spells, aim and frame actions.
#pragma once

#include <cstdint>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

void UpdateAnimFrameActions();
void UpdateHeroWeaponAim();
void UpdateHeroHeadAim();
void UpdateWeaponFiring();

// The first form's drawn weapon put away; the second form's weapon emitters stopped and no weapon.
void PutAwayHeroWeapon();
void ClearHeroWeapon();
// Signed: the side of the node's forward direction on which the point lies.
float SideOfPoint(const Zarngen::CTransform& node, const Zarngen::CVector3& point);

// The character under the hero's aim, else the target candidate nearest the
// screen centre; -1 when none.
int ChooseHeroTarget();
// Puts the node at the muzzle of the hero's weapon; 0 without a weapon.
int PlaceAtHeroWeaponMuzzle(Zarngen::CTransform& node);
void PlayWeaponClink();
// One of the hero's fixed lines, unless the current form speaks.
void SayRandomHeroLine();
void AttachWeaponToNode(int slot, int weapon, const char* nodeName);
// The second form's magic, copied to both records; spending stops at 0.
void SpendHeroMagic(float amount);
// The four look angles of the hero aim, 0.
void ResetHeroAimLook();

// The noise radius of Ruze's weapon slots 0 to 11 (0 for any other).
float WeaponNoiseRadius(int weapon);
// The attack states: A_SHOOT, A_SHOOT_1 to 3 and A_SHOOT_4 to 9.
bool IsAttackAnim(int anim);
// The weapon of the slot onto "arme" or "attache colt" after a load.
void PlaceHeroWeaponModel();
// The draw moments of the two forms.
void DrawRuzeWeapon();
void DrawVyraSpell();
// Ruze's attack start: ammunition, alert, the flame and sander sounds.
void StartRuzeAttack();
// The hero-form and character attacks of one frame.
void UpdateRuzeFiring();
void UpdateVyraCasting();
void UpdateCharacterAttack(int slot);
// The spell colour of the drawn spell (0x00RRGGBB).
extern std::uint32_t SpellColour;
// The free node the muzzle smoke of groups 2 to 5 sits on.
extern Zarngen::CTransform WeaponMuzzle;
// Where the draw and holster sounds play.
extern Zarngen::CVector3 WeaponSoundPoint;
// Module state and aim back to start (tests, new game).
void ResetHeroWeapons();
} // namespace Brask
