// Doors: the door table and their motion.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

void BuildDoorTable();
void UpdateAllDoors();
// The door in front of the character at the offset of its frame, or -1.
int FindDoorAhead(int slot, const Zarngen::CVector3& offset);
// Opens the door when it is closed and free.
void OpenDoorIfFree(int slot, int door);

// The hero opens or uses the door in front of it.
void HeroUseDoor();
// The hero uses an object (a door, an item put down) and its timer.
extern int HeroUsingObject;
extern float HeroUseObjectTimer;
} // namespace Brask
