// Level change, the level-state stream and save files.
#pragma once

#include "game/data/level_state.h"

namespace Brask {

// Seconds the last load took (the save system's word).
extern double LoadingTime;

void ChangeLevel();
void CaptureSaveThumbnail();
void DeleteLevelTempFiles();

} // namespace Brask
