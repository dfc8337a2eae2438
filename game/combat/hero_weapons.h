// Hero weapons, shots and spells, aim and frame actions.
#pragma once

namespace Brask {

void UpdateAnimFrameActions();
void UpdateHeroWeaponAim();
void UpdateHeroHeadAim();
void UpdateWeaponFiring();

} // namespace Brask
