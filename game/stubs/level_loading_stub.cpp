// Stand-in until the level scene and the loading screen land: nothing loads.
#include "game/data/level_loading.h"

namespace Brask {

void BeginLoading(bool) {}
void SetLoadingProgress(int) {}
void EndLoading() {}
void LoadLevelScene(int, int, int) {}
void ReleaseLevel() {}
void RefitLevelInstanceTree() {}

} // namespace Brask
