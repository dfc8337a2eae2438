// Stand-in until the doors land: no door.
#include "game/combat/doors.h"

namespace Brask {

void BuildDoorTable() {}
void UpdateAllDoors() {}
int FindDoorAhead(int, const Zarngen::CVector3&) {
    return -1;
}
void OpenDoorIfFree(int, int) {}

} // namespace Brask
