// Saved games: "Slot%d.kvx" files in the working folder.
#pragma once

#include <string>

namespace Brask {

// The file the load screen chose, read by RunPendingGameLoad.
extern std::string PendingLoadName;

// Reads the saved game of the file; raises "Unable to read the saved game
// %s" when it cannot be read. Returns 1.
int LoadGameFile(const std::string& name);
// The load screen's follow-up: loads PendingLoadName and goes on playing it.
void RunPendingGameLoad();

} // namespace Brask
