// Stand-in until the level scene and the loading screen land: the level
// archive opens, nothing else loads.
#include "game/data/level_loading.h"

#include <string>

#include "game/data/archive_set.h"

namespace Brask {

void BeginLoading(bool) {}
void SetLoadingProgress(int) {}
void EndLoading() {}
void LoadLevelScene(int level, int, int) {
    SelectArchive(nullptr);
    OpenArchive(ArchiveId::Level, "Datas/Level" + std::to_string(level) + ".gtz");
}
void ReleaseLevel() {}
void RefitLevelInstanceTree() {}

} // namespace Brask
