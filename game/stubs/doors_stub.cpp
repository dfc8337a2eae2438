// Stand-in until the doors land: no door.
#include "game/combat/doors.h"

namespace Brask {

void BuildDoorTable() {}
void UpdateAllDoors() {}
void HeroUseDoor() {}
int HeroUsingObject = 0;
float HeroUseObjectTimer = 0.0f;
int FindDoorAhead(int, const Zarngen::CVector3&) {
    return -1;
}
void OpenDoorIfFree(int, int) {}

} // namespace Brask
