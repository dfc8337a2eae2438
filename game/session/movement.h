// Movement with collision and the hero's ground probes.
#pragma once

namespace Brask {

void MoveCharacters();
void UpdateHeroProbesRuze();
void UpdateHeroProbesVyra();

} // namespace Brask
