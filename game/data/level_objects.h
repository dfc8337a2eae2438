// Character models, object animations, trajectories and the level's data.
#pragma once

namespace Brask {

void InitAllObjAnims(int level);
void InitAllTraject();
void FreeLevelData();
void FreeAllTraject();
void FreeAllObjAnims();
void FreeAllCharacters();
// The number of trajectories the level loaded.
int LoadedTrajectoryCount();

} // namespace Brask
