// Small drawing helpers of the HUD: a sprite bound to a named HUD picture, placed and sized in
// fractions of the screen.
#pragma once

#include <string_view>

#include "frontend/sprites/sprite.h"

namespace Brask {

class Picture;

// A sprite on the stack over the HUD picture of the name. A missing picture leaves it not ready:
// nothing is drawn, and the name is traced once.
class HudSprite {
  public:
    explicit HudSprite(std::string_view name);
    bool Ready() const { return picture_ != nullptr && sprite.material != nullptr; }
    // The texture rectangle, the size taken again from the picture.
    HudSprite& Rect(float u0, float v0, float u1, float v1);
    HudSprite& Scale(float x, float y);
    // Scaled to the drawn size (fractions of the screen); SizeX leaves the vertical scale at 1.
    HudSprite& Size(float w, float h);
    HudSprite& SizeX(float w);
    float DrawnWidth() const { return sprite.width * sprite.scaleX; }
    float DrawnHeight() const { return sprite.height * sprite.scaleY; }
    void Draw(float centreX, float centreY, int mode, float red = 1.0f, float green = 1.0f,
              float blue = 1.0f);

    Sprite sprite;

  private:
    Picture* picture_;
};

// Forgets which missing pictures were traced.
void ResetHudTraces();

} // namespace Brask
