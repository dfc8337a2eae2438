// Menu page titles and the back button.
#include "frontend/menu/menu_title.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_state.h"
#include "game/session/game_session.h"

namespace Brask {

// Draws and animates a page's title, as rendered text with glows or as the logo with flickering
// copies, over a scrolling band, and also the back button. An opening or closing call sets a fade
// rate and a time; each Draw shows the present values and then ages them by FrameTime, so Draw has
// to run once a frame. The band's scroll position is one global, carried on from title to title.
// Skin pictures are looked up by index, and a missing one is not drawn.
float BandScroll = 0.0f;

namespace {

constexpr float LOGO_SCALE_Y = 0.8f;

float Dt() {
    return static_cast<float>(FrameTime);
}

} // namespace

// Depends on its two clock values alone. The jolt acts only while a is below 0.5, so its size
// stays under 1.5, and its sign follows the cosine.
LogoInterference LogoInterferenceAt(double t, double tg) {
    LogoInterference r{};
    const double a = std::fmod(t + 0.57, 1.3 + 0.3 * std::sin(0.7 * t));
    r.jolt = a < 0.5 ? static_cast<float>(3.0 * a * std::cos(0.7 * t)) : 0.0f;
    r.roll = static_cast<float>(std::fmod(t + 0.775, 4.0));
    // c climbs for 0.8 seconds out of every 3 and then holds, so the spread falls from 1.8 to 0.8
    // and rests there.
    const double c = std::min(std::fmod(t + 0.0975, 3.0), 0.8);
    r.spread = static_cast<float>(1.8 - 1.25 * c);
    r.n = static_cast<float>(5.0 * (std::sin(3.0 * tg) + 1.0)) + r.jolt;
    // An n of 2.6 gives 5 copies. Below 1 there are none, which also keeps DrawLogoCopies from
    // dividing by a floor(n) of 0.
    r.copies = r.n >= 1.0f ? static_cast<int>(std::floor(2.0f * r.n)) : 0;
    return r;
}

MenuTitle::MenuTitle(const std::string& title, int logo) : logoFlag(logo) {
    if (logoFlag) {
        if (Picture* p = SkinPicture(SKIN_LOGO)) {
            width = p->GetWidthFraction();
            height = p->GetHeightFraction() * LOGO_SCALE_Y;
            for (Sprite& s : sprites)
                s.SetPicture(p);
        }
    } else {
        text.Create(title, MENU_FONT_TITLE, MENU_TITLE_COLOUR, MENU_TITLE_SIZE);
        width = text.width;
        height = text.height;
        // The sprites borrow the text's material and surface, so rendering the text again would
        // call for setting them again. An empty title leaves the material null, and Draw then
        // skips the glows.
        for (Sprite& s : sprites) {
            s.SetTexture(text.Material(), text.Surface());
            s.SetTextureRect(text.uMin, text.vMin, text.uMax, text.vMax);
        }
    }
}

void MenuTitle::Reset() {
    x = baseX;
    y = baseY;
    scaleX = scaleY = 1.5f;
    rateX = rateY = scaleRateX = scaleRateY = 0.0f;
    // State 0 is opening, 1 at rest, 2 closing.
    state = 1;
    fade = 1.0f;
    fadeRate = 0.0f;
}

void MenuTitle::GetSize(float& w, float& h) const {
    w = width * scaleX;
    h = height * scaleY;
}

void MenuTitle::SetPosition(float px, float py) {
    x = baseX = px;
    y = baseY = py;
}

// t must be above 0, as it divides: 0.5 gives a rate of 2, a full fade in half a second. The
// movement and scale rates are zeroed, so only the fade changes until something sets them.
void MenuTitle::StartOpenAnimation(float t) {
    animatedScaleX = scaleX;
    animatedScaleY = scaleY;
    rateX = rateY = scaleRateX = scaleRateY = 0.0f;
    state = 0;
    time = t;
    fade = 0.0f;
    fadeRate = 1.0f / t;
}

void MenuTitle::StartCloseAnimation(float t) {
    // A repeated call must not start the fade again from full brightness.
    if (state == 2) return;
    animatedScaleX = scaleX;
    animatedScaleY = scaleY;
    rateX = rateY = scaleRateX = scaleRateY = 0.0f;
    state = 2;
    fade = 1.0f;
    fadeRate = -1.0f / t;
    time = t;
}

// Three quads side by side across the screen. The outer ones run between black and white, the
// middle one is white throughout. The band is 1.4 hh high around baseY, so it stays put when the
// title moves: baseY 0.1, hh 0.05 and 600 lines give 39 to 81.
void MenuTitle::DrawBand(float hh) const {
    Picture* band = SkinPicture(SKIN_BAND);
    if (!band) return;
    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    const float top = H * (baseY - 0.7f * hh);
    const float bottom = H * (baseY + 0.7f * hh);
    const float xs[4] = {0.0f, 0.33f, 0.66f, 1.0f};
    const float us[4] = {BandScroll, BandScroll + 0.33f, BandScroll + 0.66f, BandScroll + 1.0f};
    const std::uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
    const std::uint32_t edge[4] = {black, white, white, black};
    for (int q = 0; q < 3; ++q) {
        const float corners[4][2] = {
            {W * xs[q], top}, {W * xs[q + 1], top}, {W * xs[q + 1], bottom}, {W * xs[q], bottom}};
        const std::uint32_t colours[4] = {edge[q], edge[q + 1], edge[q + 1], edge[q]};
        const float uv[4][2] = {{us[q], 0.0f}, {us[q + 1], 0.0f}, {us[q + 1], 1.0f}, {us[q], 1.0f}};
        DrawMenuQuad(&band->material, MENU_BLEND_DARKEN, corners, colours, uv);
    }
}

void MenuTitle::DrawLogoCopies(double t) {
    const LogoInterference li = LogoInterferenceAt(t, GameClockNow());
    if (li.copies == 0) return;
    const float m = std::floor(li.n);
    // With n 2.5, m is 2 and the strength 0.2.
    const float a0 = std::max(m / (4.0f * li.n), 0.05f);
    const bool rolling = li.roll < 1.0f;
    Sprite& s = sprites[0];
    for (int i = 0; i < li.copies; ++i) {
        // Copies come in pairs, even ones to the right and odd ones to the left, each pair further
        // out. With n 2.5 and spread 0.8 the offsets are 0.002, -0.002, then 0.0045.
        float o = (1.0f + static_cast<float>(i / 2) * li.n / m) * li.spread * 0.0025f;
        if (i % 2) o = -o;
        s.centerX = LOGO_X + o;
        s.centerY = y;
        s.scaleX = 1.0f;
        s.scaleY = LOGO_SCALE_Y;
        s.fade = a0 * fade;
        s.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
        if (rolling) {
            s.centerX = LOGO_X;
            s.centerY = y + o / 2.0f;
            s.scaleY = LOGO_SCALE_Y + li.roll / 2.0f;
            const float pi = std::numbers::pi_v<float>;
            // The sine term goes from 0 at roll 0 to 1 at 0.5 and back to 0 at 1, so the stretched
            // copies appear and vanish without a jump.
            s.fade = (std::sin(2.0f * pi * li.roll - pi / 2.0f) + 1.0f) / 2.0f * fade * a0;
            s.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
        }
    }
}

void MenuTitle::Draw() {
    const float dt = Dt();
    const bool rest = state == 1;
    // At rest the set scale is used directly; the animated one counts only while opening or
    // closing.
    const float sx = rest ? scaleX : animatedScaleX;
    const float sy = rest ? scaleY : animatedScaleY;
    const float hw = width * sx / 2.0f;
    const float hh = height * sy / 2.0f;

    BandScroll += 0.1f * dt;
    if (BandScroll > BAND_SCROLL_WRAP) BandScroll -= BAND_SCROLL_WRAP;
    DrawBand(hh);

    Sprite& first = sprites[0];
    if (logoFlag) {
        // Set afresh each frame, because DrawLogoCopies leaves its own position, scale and fade in
        // this same sprite.
        first.centerX = LOGO_X;
        first.centerY = y;
        first.scaleX = 1.0f;
        first.scaleY = LOGO_SCALE_Y;
        first.fade = fade;
        if (first.material) first.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    } else {
        const float m = fade * 255.0f;
        text.Draw(MENU_BLEND_MATERIAL, x, y, hw, hh, MenuColour(255, m, m, m));
    }

    const double t = MenuPulseClock();
    if (logoFlag) {
        if (first.material) DrawLogoCopies(t);
    } else if (text.Material()) {
        for (int k = 0; k < TITLE_GLOWS; ++k) {
            Sprite& s = sprites[static_cast<std::size_t>(k)];
            // Higher glows are larger and circle further out, lagging by e. The factors 0.01 and
            // 0.0133333 are both 8 pixels on the 800 x 600 screen, so the path is round. The first
            // glow's strength swings between 0.15 and 0.33 times the fade.
            const float e = 0.1f * static_cast<float>(k);
            const float tf = static_cast<float>(t);
            s.centerX = x + 0.01f * e * std::sin(1.5f * tf - e);
            s.centerY = y + 0.0133333f * e * std::cos(1.5f * tf - e);
            s.scaleX = sx + 0.0333333f * static_cast<float>(k);
            s.scaleY = sy + 0.0333333f * static_cast<float>(k);
            s.fade = ((std::sin(tf) + 1.0f) / 2.0f * static_cast<float>(9 - k) * 0.02f + 0.15f) * fade;
            s.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
        }
    }

    if (rest)
        fade = 1.0f;
    else
        fade = std::clamp(fade + dt * fadeRate, 0.0f, 1.0f);
    if (time > 0.0f) {
        x += rateX * dt;
        y += rateY * dt;
        animatedScaleX += scaleRateX * dt;
        animatedScaleY += scaleRateY * dt;
    } else if (state != 2) {
        state = 1;
    }
    time -= dt;
}

void BackButton::Reset() {
    fade = 1.0f;
    fadeRate = 0.0f;
    hovered = 0;
}

void BackButton::GetSize(float& w, float& h) const {
    // Zero is the answer when the skin has no back picture.
    w = h = 0.0f;
    if (Picture* p = SkinPicture(SKIN_BACK)) {
        w = p->GetWidthFraction() * scaleX;
        h = p->GetHeightFraction() * scaleY;
    }
}

bool BackButton::HitTest(float px, float py) const {
    float w, h;
    GetSize(w, h);
    // Edges count as inside: x 0.5 and width 0.25 accept 0.375 to 0.625.
    return std::fabs(px - x) <= w / 2.0f && std::fabs(py - y) <= h / 2.0f;
}

// t divides here too and must be above 0.
void BackButton::StartOpenAnimation(float t) {
    fade = 0.0f;
    fadeRate = 1.0f / t;
    time = t;
}

void BackButton::StartCloseAnimation(float t) {
    fade = 1.0f;
    fadeRate = -1.0f / t;
    time = t;
}

// The highlight is drawn second, over the button at the same place and scale. Both use the fade as
// it stood before this frame's ageing.
void BackButton::Draw() {
    const auto place = [&](Sprite& s, Picture* p, float f) {
        s.SetPicture(p);
        s.centerX = x;
        s.centerY = y;
        s.scaleX = scaleX;
        s.scaleY = scaleY;
        s.fade = f;
        s.Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
    };
    if (Picture* p = SkinPicture(SKIN_BACK)) place(button, p, fade);
    if (hovered)
        if (Picture* p = SkinPicture(SKIN_BACK_HIGHLIGHT))
            place(highlight, p, static_cast<float>(std::sin(2.0 * MenuPulseClock())) * fade);
    const float dt = Dt();
    if (time > 0.0f)
        fade = std::clamp(fade + dt * fadeRate, 0.0f, 1.0f);
    else
        fade = 1.0f;
    time -= dt;
}

} // namespace Brask
