// Stand-in until the loading screen lands: it only counts frames and runs its fades.
#include "frontend/screens/loading_screen.h"
#include "game/session/game_session.h"

namespace Brask {

LoadingScreen::LoadingScreen(bool level, bool guide) : levelMode(level), guideMode(guide) {}
LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::FadeIn(float seconds) {
    fadeTime = seconds;
}
void LoadingScreen::FadeOut(float seconds) {
    fadeTime = seconds;
}
bool LoadingScreen::Draw(int percent) {
    ++framesDrawn;
    lastPercent = percent;
    fadeTime -= static_cast<float>(FrameTime);
    return fadeTime <= 0.0f;
}

} // namespace Brask
