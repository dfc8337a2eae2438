// The loading screen: the title picture over a progress bar at start-up, or
// four quarter pictures over the bar with a TV jingle before a level (a fixed
// guide set for the book viewer), drawn one frame at a time with a fade in or
// out by the loading code's own frame loop.
#pragma once

#include <memory>
#include <string_view>

#include "engine/render/material.h"
#include "frontend/sprites/picture.h"
#include "frontend/sprites/sprite.h"

namespace Brask {

// The level-mode picture set for a game random number r (0..32767): the
// integer part of r x 5 / 32767, any value above 3 taking set 4.
int LoadingSetForRandom(int r);
// Guide set: what the book viewer asks for.
constexpr int LOADING_GUIDE_SET = -1;

class LoadingScreen {
  public:
    // Level mode stops the CD music and every channel, then takes the guide
    // set (silent) or a set drawn by chance with its jingle; start-up mode
    // shows the title.
    LoadingScreen(bool levelMode, bool guideMode);
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    Picture* AddPicture(std::string_view name, std::string_view file);
    Picture* FindPicture(std::string_view name) const { return pictures_.Find(name); }

    void FadeIn(float seconds);
    void FadeOut(float seconds);
    // Draws one frame at the percentage into the current scene and advances
    // the fade by the frame time; true once no fade runs any more.
    bool Draw(int percent);

    bool levelMode = false;
    bool guideMode = false;
    int pictureSet = LOADING_GUIDE_SET; // level mode: the set shown
    std::unique_ptr<Sprite> title;      // start-up mode only
    float fadeTimeLeft = 0.0f;
    float fadeDuration = 0.0f;
    int fadeDirection = 0; // 0 fading in, 1 fading out
    int framesDrawn = 0;
    int lastPercent = 0;

  private:
    void DrawBar(float y0, float halfThickness, int percent, std::uint32_t alpha);

    PictureList pictures_;
    // Rebound to each quarter in turn, then the veil; made at the first level
    // frame, so that the set is the construction's first random draw.
    std::unique_ptr<Sprite> quarter_;
    Zarngen::MaterialDesc fillMaterial_;
};

} // namespace Brask
