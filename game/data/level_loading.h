// The loading screen and the level scene's load and release.
#pragma once

namespace Brask {

void BeginLoading(bool show);
void SetLoadingProgress(int percent);
void EndLoading();
// Loads the level's scene; the progress runs from first to last.
void LoadLevelScene(int level, int firstProgress, int lastProgress);
void ReleaseLevel();
// Refits the level's instance box tree to the moved instance boxes.
void RefitLevelInstanceTree();

} // namespace Brask
