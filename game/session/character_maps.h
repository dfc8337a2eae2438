// The characters' map containers.
#pragma once

namespace Brask {

// Empties the characters' map containers (level release).
void ClearCharacterMaps();

} // namespace Brask
