// The toggle a menu entry shows beside its caption: a box with a cross.
#pragma once

#include "frontend/menu/slider_field.h"

namespace Brask {

class ToggleField {
  public:
    static constexpr float SIZE = 0.045f;
    static constexpr float SWITCH_TIME = 0.5f;

    // Ignored while an animation runs.
    void Set(int s);
    // Switches when the point lies in the box.
    void OnClick(float px, float py);
    void GetSize(float& w, float& h) const;
    void SetPosition(float left, float centreY);
    void StartOpenAnimation(float t);
    void StartCloseAnimation(float t);
    void Draw();

    float x = 0.5f, y = 0.5f;
    float animatedX = 0.5f, animatedY = 0.5f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float width = SIZE, height = SIZE;
    int state = 0;
    float fade = 1.0f;
    float fadeRate = 0.0f;
    float rateX = 0.0f, rateY = 0.0f;
    float time = 0.0f;
    int mode = PART_AT_REST;
    Sprite box;
    Sprite cross;
};

} // namespace Brask
