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

} // namespace Brask
