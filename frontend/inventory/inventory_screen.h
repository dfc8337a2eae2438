// The inventory screen opened from play.
#pragma once

namespace Brask {

void InitInventoryScreen(int mode);
// Starts the inventory task over the initialised screen.
void StartInventoryScreen();

} // namespace Brask
