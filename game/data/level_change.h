// Level change, the level temporary files and the save system's load time.
#pragma once

#include <string>

#include "game/data/level_state.h"

namespace Brask {

// Seconds the last load took (the save system's word).
extern double LoadingTime;

// "~Level<n>.qj~": the only name a level temporary file ever has.
std::string LevelTempFileName(int level);

// Writes the current level's temporary file (atomically); raises
// "Unable to save the temporay file (SaveLevel: %d) %s" when it cannot.
void SaveLevel();
// Reads the current level's temporary file and lays it over the level
// built from its data; raises "Unable to load the temporay file (LoadLevel)
// %s" when it cannot be opened.
void LoadLevel();
// The level change the game frame runs while LevelChangePending is 1.
void ChangeLevel();
void CaptureSaveThumbnail();
// Deletes the level temporary files of the entries from the working folder.
void DeleteLevelTempFiles();

} // namespace Brask
