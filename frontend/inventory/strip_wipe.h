// The strip wipe: eight dark strips sliding left across the display with
// black behind them (covering) or ahead of them (uncovering).
#pragma once

#include "frontend/sprites/sprite.h"

namespace Brask {

class Picture;

constexpr int WIPE_STRIPS = 8;

enum WipeDirection : int { WIPE_UNCOVER = 0, WIPE_COVER = 1 };

class StripWipe {
  public:
    explicit StripWipe(int direction);

    // Binds the strips to the picture at random widths, one eighth of the
    // display high each, just right of the display.
    void SetPicture(Picture* picture);
    // The wipe ends after that time.
    void SetDuration(float seconds);
    // Draws the strips and the black area, then moves them by the frame time.
    void Draw();

    int direction;
    float offset = 0.0f; // fraction of the display width
    float speed = 0.0f;  // fractions per second, negative
    float widest = 0.0f;
    Sprite strips[WIPE_STRIPS];
};

} // namespace Brask
