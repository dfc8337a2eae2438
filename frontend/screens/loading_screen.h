// The loading screen: a title picture (start-up) or the progress frame with
// its quarter pictures (level), drawn with a fade in or out.
#pragma once

namespace Brask {

class LoadingScreen {
  public:
    LoadingScreen(bool levelMode, bool guideMode);
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    void FadeIn(float seconds);
    void FadeOut(float seconds);
    // Draws one frame into the current scene and advances the fade by the
    // frame time; true once no fade runs any more.
    bool Draw(int percent);

    bool levelMode = false;
    bool guideMode = false;
    float fadeTime = 0.0f;
    int framesDrawn = 0;
    int lastPercent = 0;
};

} // namespace Brask
