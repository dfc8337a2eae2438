// Doors: the door table and their motion.
#pragma once

namespace Brask {

void BuildDoorTable();
void UpdateAllDoors();

} // namespace Brask
