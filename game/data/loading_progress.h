// The loading screen kept alive during long loads.
#pragma once

#include <memory>

#include "frontend/screens/loading_screen.h"

namespace Brask {

// Frames in a row without clock time after which the loop stops waiting.
constexpr int LOADING_STALLED_FRAMES = 100;

extern std::unique_ptr<LoadingScreen> CurrentLoadingScreen;
extern int LoadingPercent;

// Creates the screen (startUp: the title picture, else the progress frame)
// with a one-second fade-in; nothing is drawn yet.
void BeginLoading(bool startUp);
// Stores the percentage, then runs the loop.
void SetLoadingProgress(int percent);
// Fades the screen out over one second, then deletes it.
void EndLoading();
// Draws frames of the current screen until its fade has run out; nothing
// without a screen.
void LoadingProgressLoop();
// The same loop over any loading screen.
void RunLoadingFrames(LoadingScreen& screen, int percent);

} // namespace Brask
