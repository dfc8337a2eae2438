// Hero weapons, shots and spells, aim and frame actions.
#pragma once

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
// The second form's line when her magic runs out.
void SayMagicEmptyLine();
// The four look angles of the hero aim, 0.
void ResetHeroAimLook();
} // namespace Brask
