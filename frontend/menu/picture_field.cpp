// A small picture of a menu entry.
#include "frontend/menu/picture_field.h"

#include <algorithm>

#include "frontend/menu/menu_draw.h"
#include "frontend/menu/slider_field.h"
#include "frontend/sprites/picture.h"
#include "game/session/game_session.h"

namespace Brask {

// Draws one picture centred on x and y and fades it in or out over a given time. Draw shows the
// current fade first and then advances it by FrameTime. Setting a picture restores the default
// size, so a caller wanting another size sets it afterwards.
void PictureField::SetPicture(Picture* p) {
    picture = p;
    width = 0.04f;
    height = 0.053333335f;
}

void PictureField::GetSize(float& w, float& h) const {
    w = width * scaleX;
    h = height * scaleY;
}

void PictureField::SetPosition(float right, float centreY) {
    // With width 0.04 and scale 1, a right edge at 0.5 puts the centre at 0.48.
    x = right - width * scaleX / 2.0f;
    animatedX = x;
    y = centreY;
}

void PictureField::StartOpenAnimation(float t) {
    mode = PART_OPENING;
    animationFade = 0.0f;
    fadeRate = 1.0f / t;
    time = t;
}

void PictureField::StartCloseAnimation(float t) {
    mode = PART_CLOSING;
    animationFade = 1.0f;
    fadeRate = -1.0f / t;
    time = t;
}

void PictureField::Draw() {
    const float a = mode == PART_AT_REST ? opacity * 255.0f : opacity * animationFade * 255.0f;
    if (picture)
        DrawMenuRect(&picture->material, MENU_BLEND_ALPHA, x, y, width * scaleX / 2.0f,
                     height * scaleY / 2.0f, MenuColour(a, 255, 255, 255), 0, 0, 1, 1);
    if (time > 0.0f) {
        const float dt = static_cast<float>(FrameTime);
        animationFade = std::clamp(animationFade + fadeRate * dt, 0.0f, 1.0f);
        time -= dt;
        // A closed picture stays in PART_CLOSING: at rest the fade is ignored and it would
        // reappear at full opacity.
        if (!(time > 0.0f) && mode != PART_CLOSING) mode = PART_AT_REST;
    }
}

} // namespace Brask
