// The slider a menu entry shows beside its caption: a bar, a fill up to
// the value and a knob.
#pragma once

#include "frontend/sprites/sprite.h"

namespace Brask {

// Animation states of the parts.
enum PartState : int {
    PART_OPENING = 0,
    PART_AT_REST = 1,
    PART_CLOSING = 2,
    PART_SWITCHING_ON = 3,
    PART_SWITCHING_OFF = 4
};

class SliderField {
  public:
    static constexpr float STEP = 0.02f;
    static constexpr float KNOB_MIN = 0.05f;
    static constexpr float KNOB_MAX = 0.95f;

    void SetValue(float v);
    float Value() const { return min + (max - min) * position; }
    void StepUp();
    void StepDown();
    // Follows the pointer while x lies within the bar.
    void SetFromPointer(float px, float py);
    void GetSize(float& w, float& h) const;
    // Left edge, centre height.
    void SetPosition(float left, float centreY);
    void StartOpenAnimation(float t);
    void StartCloseAnimation(float t);
    void Draw();

    float x = 0.5f, y = 0.5f;
    float animatedX = 0.5f, animatedY = 0.5f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float width = 0.25f, height = 0.033333335f;
    float min = 0.0f, max = 1.0f;
    float position = 0.5f;
    float fade = 0.5f;
    float fadeRate = 0.0f;
    float rateX = 0.0f, rateY = 0.0f;
    float time = 0.0f;
    int state = PART_AT_REST;
    Sprite knob;
};

} // namespace Brask
