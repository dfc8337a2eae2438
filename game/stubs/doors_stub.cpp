// Stand-in until the doors land: no door.
#include "game/combat/doors.h"

namespace Brask {

void BuildDoorTable() {}
void UpdateAllDoors() {}

} // namespace Brask
