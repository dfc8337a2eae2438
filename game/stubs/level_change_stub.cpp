// Stand-in until level change and save files land: no change is ever asked for.
#include "game/data/level_change.h"

namespace Brask {

int LevelChangePending = 0;
double LoadingTime = 0.0;

void ChangeLevel() {
    LevelChangePending = 0;
}
void CaptureSaveThumbnail() {}
void DeleteLevelTempFiles() {}

} // namespace Brask
