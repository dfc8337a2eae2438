// Stand-in until character models, object animations and trajectories land.
#include "game/data/level_objects.h"

namespace Brask {

void InitAllObjAnims(int) {}
void InitAllTraject() {}
void FreeLevelData() {}
void FreeAllTraject() {}
void FreeAllObjAnims() {}
void FreeAllCharacters() {}
int LoadedTrajectoryCount() {
    return 0;
}

} // namespace Brask
