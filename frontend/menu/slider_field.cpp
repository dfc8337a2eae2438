// The menu's slider.
#include "frontend/menu/slider_field.h"

#include <algorithm>

#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_state.h"
#include "game/session/game_session.h"

namespace Brask {

// Stores the value as a fraction of the min to max range, which is what the steps, the pointer and
// the drawing work on. With min 0 and max 10, a value of 2.5 gives position 0.25; values outside
// the range land on the nearer end.
void SliderField::SetValue(float v) {
    if (v < min)
        position = 0.0f;
    else if (v > max)
        position = 1.0f;
    else
        position = (v - min) / (max - min);
}

void SliderField::StepUp() {
    position = std::clamp(position + STEP, 0.0f, 1.0f);
}

void SliderField::StepDown() {
    position = std::clamp(position - STEP, 0.0f, 1.0f);
}

// Only the horizontal place counts. A pointer beyond either end leaves position as it was; with
// the left edge at 0.4 and a width of 0.2, px 0.45 gives 0.25.
void SliderField::SetFromPointer(float px, float) {
    const float w = width * scaleX;
    const float left = x - w / 2.0f;
    if (px >= left && px <= left + w) position = (px - left) / w;
}

void SliderField::GetSize(float& w, float& h) const {
    w = width * scaleX;
    h = height * scaleY;
}

// Takes the left edge but keeps the centre in x, so width and scaleX must be set beforehand.
void SliderField::SetPosition(float left, float centreY) {
    x = left + width * scaleX / 2.0f;
    y = centreY;
}

// Starts a fifth of the width to the right and slides back to x while fading in. t is a divisor
// and must be above zero.
void SliderField::StartOpenAnimation(float t) {
    const float w = width * scaleX;
    state = PART_OPENING;
    animatedX = x + 0.2f * w;
    animatedY = y;
    rateX = -0.2f * w / t;
    rateY = 0.0f;
    fade = 0.0f;
    fadeRate = 1.0f / t;
    time = t;
}

void SliderField::StartCloseAnimation(float t) {
    const float w = width * scaleX;
    state = PART_CLOSING;
    animatedX = x;
    animatedY = y;
    rateX = 0.2f * w / t;
    rateY = 0.0f;
    fade = 1.0f;
    fadeRate = -1.0f / t;
    time = t;
}

void SliderField::Draw() {
    const float cx = state == PART_AT_REST ? x : animatedX;
    const float cy = state == PART_AT_REST ? y : animatedY;
    const float hw = width * scaleX / 2.0f;
    const float hh = height * scaleY / 2.0f;
    const float alpha = fade * 255.0f;

    if (Picture* bar = SkinPicture(SKIN_SLIDER_BAR))
        DrawMenuRect(&bar->material, MENU_BLEND_ALPHA, cx, cy, hw, hh, MenuColour(alpha, 255, 255, 255), 0, 0,
                     1, 1);

    if (Picture* fill = SkinPicture(SKIN_SLIDER_FILL)) {
        const float W = static_cast<float>(DisplayWidth);
        const float H = static_cast<float>(DisplayHeight);
        // The last two colour components fall from 255 at position 0 to 128 at position 1, so the
        // fill reddens as it grows.
        const float f = std::min((2.0f - position) * 128.0f, 255.0f);
        const float right = cx - hw + 2.0f * position * hw;
        const float corners[4][2] = {{W * (cx - hw), H * (cy - hh)},
                                     {W * right, H * (cy - hh)},
                                     {W * right, H * (cy + hh)},
                                     {W * (cx - hw), H * (cy + 0.7f * hh)}};
        const std::uint32_t c = MenuColour(alpha, 255, f, f);
        const std::uint32_t colours[4] = {c, c, c, c};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        DrawMenuQuad(&fill->material, MENU_BLEND_ALPHA, corners, colours, uv);
    }

    if (Picture* knobPicture = SkinPicture(SKIN_SLIDER_KNOB)) {
        knob.SetPicture(knobPicture);
        // Only the drawn knob is held between KNOB_MIN and KNOB_MAX; position and the fill keep
        // the full range.
        knob.centerX = cx + (std::clamp(position, KNOB_MIN, KNOB_MAX) - 0.5f) * 2.0f * hw;
        knob.centerY = cy;
        knob.scaleX = 1.0f;
        knob.scaleY = knob.height > 0.0f ? 2.0f * hh / knob.height : 1.0f;
        knob.fade = fade;
        knob.Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
    }

    // The motion advances after drawing, so the first frame shows the start pose.
    if (time > 0.0f) {
        const float dt = static_cast<float>(FrameTime);
        animatedX += rateX * dt;
        animatedY += rateY * dt;
        fade = std::max(0.0f, fade + fadeRate * dt);
        time -= dt;
        if (!(time > 0.0f)) {
            // Fade stays at 0 after closing, which keeps the resting slider invisible until an
            // opening raises it again.
            if (state == PART_CLOSING) fade = 0.0f;
            state = PART_AT_REST;
        }
    }
}

} // namespace Brask
