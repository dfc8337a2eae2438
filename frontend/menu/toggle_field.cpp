// The menu's toggle.
#include "frontend/menu/toggle_field.h"

#include <cmath>

#include "frontend/menu/menu_state.h"
#include "game/session/game_session.h"

namespace Brask {

// Runs a toggle's switching, opening and closing as one timed animation at a time, described by
// mode, time, fade and the two rates. The start methods fill these in, and Draw, called once a
// frame, draws first and then moves them on until time runs out. Set refuses a new state while
// time is left, but the opening and closing methods replace whatever is running.
void ToggleField::Set(int s) {
    if (time > 0.0f) return;
    state = s;
    time = SWITCH_TIME;
    if (s) {
        mode = PART_SWITCHING_ON;
        fade = 0.0f;
        fadeRate = 2.0f;
    } else {
        mode = PART_SWITCHING_OFF;
        fade = 1.0f;
        fadeRate = -2.0f;
    }
}

void ToggleField::OnClick(float px, float py) {
    if (std::fabs(px - x) <= width * scaleX / 2.0f && std::fabs(py - y) <= height * scaleY / 2.0f)
        Set(state ? 0 : 1);
}

void ToggleField::GetSize(float& w, float& h) const {
    w = width * scaleX;
    h = height * scaleY;
}

void ToggleField::SetPosition(float left, float centreY) {
    x = left + width * scaleX / 2.0f;
    y = centreY;
}

void ToggleField::StartOpenAnimation(float t) {
    const float w = width * scaleX;
    mode = PART_OPENING;
    animatedX = x;
    // Starts at y - w and reaches y after t seconds, so SetPosition comes first and t must be
    // above zero.
    animatedY = y - w;
    rateX = 0.0f;
    rateY = w / t;
    fade = 0.0f;
    fadeRate = 1.0f / t;
    time = t;
}

void ToggleField::StartCloseAnimation(float t) {
    const float w = width * scaleX;
    mode = PART_CLOSING;
    animatedX = x;
    animatedY = y;
    rateX = 0.0f;
    rateY = -w / t;
    fade = 1.0f;
    fadeRate = -1.0f / t;
    time = t;
}

void ToggleField::Draw() {
    const bool animated = mode == PART_OPENING || mode == PART_CLOSING;
    const float px = animated ? animatedX : x;
    const float py = animated ? animatedY : y;
    const auto place = [&](Sprite& s, Picture* picture, float f) {
        s.SetPicture(picture);
        s.centerX = px;
        s.centerY = py;
        s.scaleX = s.width > 0.0f ? SIZE / s.width : 1.0f;
        s.scaleY = s.height > 0.0f ? SIZE / s.height : 1.0f;
        s.fade = f;
        s.Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
    };
    // The box keeps full opacity while only the cross fades in or out.
    if (Picture* p = SkinPicture(SKIN_TOGGLE_BOX))
        place(box, p, mode == PART_SWITCHING_ON || mode == PART_SWITCHING_OFF ? 1.0f : fade);
    if (state || mode == PART_SWITCHING_OFF)
        if (Picture* p = SkinPicture(SKIN_TOGGLE_CROSS)) place(cross, p, fade);

    if (time > 0.0f) {
        const float dt = static_cast<float>(FrameTime);
        animatedX += rateX * dt;
        animatedY += rateY * dt;
        fade += fadeRate * dt;
        time -= dt;
        if (!(time > 0.0f)) {
            // Switching off ends with fade near 0, which the box would use at rest, so it goes
            // back to 1.
            if (mode == PART_SWITCHING_OFF || mode == PART_OPENING) fade = 1.0f;
            mode = PART_AT_REST;
        }
    }
}

} // namespace Brask
