// Stand-in until the characters land: no map containers to empty.
#include "game/session/character_maps.h"

namespace Brask {

void ClearCharacterMaps() {}

} // namespace Brask
