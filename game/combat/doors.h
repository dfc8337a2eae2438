// Doors: the door table and their motion.
#pragma once

namespace Brask {

void BuildDoorTable();
void UpdateAllDoors();

// The hero opens or uses the door in front of it.
void HeroUseDoor();
// The hero uses an object (a door, an item put down) and its timer.
extern int HeroUsingObject;
extern float HeroUseObjectTimer;
} // namespace Brask
