#include "game/data/loading_progress.h"

#include "game/session/game_clock.h"

namespace Brask {

std::unique_ptr<LoadingScreen> CurrentLoadingScreen;
int LoadingPercent = 0;

void BeginLoading(bool startUp) {
    CurrentLoadingScreen = std::make_unique<LoadingScreen>(!startUp, false);
    CurrentLoadingScreen->FadeIn(1.0f);
    LoadingPercent = 0;
    FrameStartStamp = GameClockNow();
}

void SetLoadingProgress(int percent) {
    LoadingPercent = percent;
    LoadingProgressLoop();
}

void EndLoading() {
    if (!CurrentLoadingScreen) return;
    CurrentLoadingScreen->FadeOut(1.0f);
    LoadingProgressLoop();
    CurrentLoadingScreen.reset();
}

void LoadingProgressLoop() {
    if (CurrentLoadingScreen) RunLoadingFrames(*CurrentLoadingScreen, LoadingPercent);
}

void RunLoadingFrames(LoadingScreen& screen, int percent) {
    for (;;) {
        const double now = GameClockNow();
        FrameTime = now - FrameStartStamp;
        FrameStartStamp = now;
        ClearGameWindowBlack();
        const bool faded = screen.Draw(percent);
        FlipGameWindow();
        if (faded) return;
    }
}

} // namespace Brask
