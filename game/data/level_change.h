// Level change, the level-state stream and save files.
#pragma once

namespace Brask {

// 1 while a level change is asked for.
extern int LevelChangePending;
// Seconds the last load took (the save system's word).
extern double LoadingTime;

void ChangeLevel();
void CaptureSaveThumbnail();
void DeleteLevelTempFiles();

} // namespace Brask
