// Text fields of the menu.
#include "frontend/menu/text_field.h"

#include <algorithm>
#include <cmath>

#include "frontend/menu/menu_draw.h"
#include "game/session/game_session.h"

namespace Brask {

namespace {

// Keeps a short line of text as a rendered image and draws it with a shadow, glows and a
// highlight. The editing methods change the strings and then call Render, which rebuilds the
// image, its measures and the glows' texture; code that writes shownText directly has to do the
// same. A masked field edits typedText and shows stars for it, while a plain field edits shownText
// itself. Draw runs down the clocks that the animation and brightness methods set, and Reset
// clears the closing mark so that a closed field can be shown again.
constexpr float SHADOW_X = 0.00625f;
constexpr float SHADOW_Y = 0.0083333f;
constexpr float HIGHLIGHT_MARGIN = 0.01f;
const std::string MASK_BLANKS(MASKED_FIELD_LENGTH, ' ');

} // namespace

TextField::TextField(const std::string& text, int maskedFlag) : sourceText(text), masked(maskedFlag) {
    // A masked field starts out blank whatever text it is given; that text stays in sourceText
    // only.
    shownText = masked ? MASK_BLANKS : text.substr(0, std::min(text.size(), PLAIN_FIELD_LENGTH));
    Render();
}

void TextField::ShowStars() {
    shownText.assign(typedText.size(), '*');
    if (typedText.empty()) shownText = MASK_BLANKS;
}

void TextField::Render() {
    // For a masked field typedText decides, because its shownText then holds eight blanks and
    // never counts as empty.
    const bool blank = masked ? typedText.empty() : shownText.empty();
    if (blank) {
        rendered.Clear();
    } else {
        rendered.Create(shownText, MENU_FONT_FIELD, MENU_WHITE, MENU_FIELD_SIZE);
    }
    textWidth = rendered.width;
    textHeight = rendered.height;
    uMin = rendered.uMin;
    vMin = rendered.vMin;
    uMax = rendered.uMax;
    vMax = rendered.vMax;
    // The glows are drawn with the text's own texture, so each new rendering has to be handed on
    // to them.
    for (Sprite& g : glows) {
        g.SetTexture(rendered.Material(), rendered.Surface());
        if (!rendered.Empty()) g.SetTextureRect(uMin, vMin, uMax, vMax);
    }
}

void TextField::SetText(const std::string& text) {
    if (masked) {
        typedText = text.substr(0, std::min(text.size(), MASKED_FIELD_LENGTH));
        ShowStars();
    } else {
        shownText = text.substr(0, std::min(text.size(), PLAIN_FIELD_LENGTH));
    }
    Render();
}

void TextField::AppendChar(char ch) {
    if (!active) return;
    if (masked) {
        if (typedText.size() >= MASKED_FIELD_LENGTH) return;
        typedText.push_back(ch);
        ShowStars();
    } else {
        if (shownText.size() >= PLAIN_FIELD_LENGTH) return;
        shownText.push_back(ch);
    }
    Render();
}

void TextField::DeleteLastChar() {
    if (!active) return;
    std::string& chars = masked ? typedText : shownText;
    if (chars.empty()) return;
    chars.pop_back();
    if (masked) ShowStars();
    Render();
}

void TextField::Reset() {
    closing = 0;
    time = length = 0.0f;
    if (masked) {
        typedText.clear();
        shownText = MASK_BLANKS;
        Render();
    }
}

void TextField::GetSize(float& w, float& h) const {
    w = Menu.fieldBoxWidth * scaleX;
    h = Menu.fieldBoxHeight * scaleY;
}

void TextField::SetPosition(float left, float centreY) {
    // x is the centre, so the scale has to be set before this call. A left edge of 0.3 with a
    // scaled width of 0.2 gives x = 0.4.
    float w, h;
    GetSize(w, h);
    x = left + w / 2.0f;
    y = centreY;
}

void TextField::StartOpenAnimation(float t) {
    for (int i = 0; i < FIELD_GLOWS; ++i) {
        Sprite& g = glows[static_cast<std::size_t>(i)];
        const float fi = static_cast<float>(i);
        // The ten glows end one after another: with t = 1.3 the first needs 0.3 s and the last 0.3
        // + 9 * 1.0 * 0.1 = 1.2 s, just before the text appears.
        const float e = 0.3f + fi * (t - 0.3f) * 0.1f;
        g.centerX = x;
        g.centerY = y;
        g.scaleX = scaleX;
        g.scaleY = scaleY + 0.3f + 0.2f * fi;
        g.fade = 0.0f;
        g.ScaleTo(scaleX, scaleY, e);
        g.FadeTo(0.5f, e);
    }
    time = length = t;
}

void TextField::StartCloseAnimation(float t) {
    // A second call would restart the glows from full size; only Reset lifts this mark.
    if (closing) return;
    for (int i = 0; i < FIELD_GLOWS; ++i) {
        Sprite& g = glows[static_cast<std::size_t>(i)];
        const float fi = static_cast<float>(i);
        const float e = 0.3f + fi * (t - 0.3f) * 0.1f;
        g.centerX = x;
        g.centerY = y;
        g.scaleX = scaleX;
        g.scaleY = scaleY;
        g.fade = 0.5f;
        g.ScaleTo(0.1f, scaleY + 0.5f + 0.1f * fi, e);
        g.FadeTo(0.0f, e);
    }
    closing = 1;
}

void TextField::BrightnessTo(float target, float t) {
    if (t > 0.0f) {
        // Draw adds this rate until brightnessTime runs out: from 1.0 to 0.5 in 0.25 s is -2 per
        // second.
        brightnessRate = (target - brightness) / t;
        brightnessTime = t;
    } else {
        brightness = target;
        brightnessTime = 0.0f;
    }
}

void TextField::Dim(float t) {
    BrightnessTo(0.5f, t);
}

void TextField::Undim(float t) {
    BrightnessTo(1.0f, t);
}

void TextField::Draw() {
    const float dt = static_cast<float>(FrameTime);
    time -= dt;
    if (brightnessTime > 0.0f) {
        brightness = std::clamp(brightness + dt * brightnessRate, 0.0f, 1.0f);
        brightnessTime -= dt;
    }

    const float hw = textWidth * scaleX / 2.0f;
    const float hh = textHeight * scaleY / 2.0f;
    if (highlight > 0.0f) {
        const float p = std::fabs(std::sin(4.0f * static_cast<float>(MenuPulseClock()))) * 120.0f;
        const float W = static_cast<float>(DisplayWidth);
        const float H = static_cast<float>(DisplayHeight);
        const float corners[4][2] = {{W * (x - hw), H * (y - hh)},
                                     {W * (x + hw + HIGHLIGHT_MARGIN), H * (y - hh)},
                                     {W * (x + hw + HIGHLIGHT_MARGIN), H * (y + hh + HIGHLIGHT_MARGIN)},
                                     {W * (x - hw), H * (y + hh + HIGHLIGHT_MARGIN)}};
        const std::uint32_t c = MenuColour(highlight * colourFactor * 128.0f, 55.0f + p, 155.0f, 25.0f + p);
        const std::uint32_t colours[4] = {c, c, c, c};
        DrawMenuQuad(nullptr, MENU_BLEND_ALPHA, corners, colours, nullptr);
    }
    // Full strength is reached or lost in 2/3 s, and closing makes it sink even while the field is
    // active.
    highlight = std::clamp(highlight + (active && !closing ? 1.5f : -1.5f) * dt, 0.0f, 1.0f);

    if (!rendered.Empty()) {
        if (!closing) {
            // The shadow's colour rises as the opening runs, and the text itself follows once time
            // is used up. With length 1 and time 0.25, f is 0.75 and g about 116.
            const float f = length > 0.0f ? 1.0f - std::max(time, 0.0f) / length : 1.0f;
            const float g = std::min(f * brightness * colourFactor * 155.0f, 155.0f);
            rendered.Draw(MENU_BLEND_DARKEN, x + SHADOW_X, y + SHADOW_Y, hw, hh, MenuColour(255, g, g, g));
            if (!(time > 0.0f)) {
                const float m = brightness * colourFactor * 255.0f;
                rendered.Draw(MENU_BLEND_MATERIAL, x, y, hw, hh, MenuColour(255, m, m, m));
            }
        }
        const float f = colourFactor;
        for (Sprite& gl : glows)
            if (gl.scaleTime > 0.0f) gl.Draw(SPRITE_ADDITIVE, 4.0f * f, 0.9f * f, 0.2f * f);
    }
}

} // namespace Brask
