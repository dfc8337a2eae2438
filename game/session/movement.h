// Movement with collision and the hero's ground probes.
#pragma once

namespace Brask {

void MoveCharacters();
void UpdateHeroProbesRuze();
void UpdateHeroProbesVyra();

// Pushes the character out of the characters it overlaps.
void SeparateFromCharacters(int slot);

} // namespace Brask
