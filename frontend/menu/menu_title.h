// The title at the top of a menu page: the title text or the show's logo
// over a dark scrolling band, with glowing copies; and the back button of
// the sub-pages.
#pragma once

#include <array>
#include <string>

#include "frontend/menu/menu_text.h"
#include "frontend/sprites/sprite.h"

namespace Brask {

constexpr int TITLE_GLOWS = 10;
constexpr float LOGO_X = 0.49f;
constexpr float BAND_SCROLL_WRAP = 1000.0f;

// The band's texture offset, shared by every title.
extern float BandScroll;

// The interference of the logo at free-running time t and game time tg.
struct LogoInterference {
    float jolt;   // g
    float roll;   // b, the roll runs while b < 1
    float spread; // s
    float n;      // N
    int copies;   // floor(2 N) when N >= 1, else 0
};
LogoInterference LogoInterferenceAt(double t, double tg);

class MenuTitle {
  public:
    MenuTitle(const std::string& text, int logo);
    void Reset();
    void GetSize(float& w, float& h) const;
    void SetPosition(float px, float py);
    void StartOpenAnimation(float t);
    // Nothing when already closing.
    void StartCloseAnimation(float t);
    void Draw();

    MenuText text;
    std::array<Sprite, TITLE_GLOWS> sprites;
    int logoFlag;
    float x = 0.5f, y = 0.5f;
    float baseX = 0.5f, baseY = 0.5f;
    float scaleX = 1.5f, scaleY = 1.5f;
    float animatedScaleX = 1.5f, animatedScaleY = 1.5f;
    float width = 0.0f, height = 0.0f;
    float rateX = 0.0f, rateY = 0.0f, scaleRateX = 0.0f, scaleRateY = 0.0f;
    float time = 0.0f;
    float fade = 1.0f;
    float fadeRate = 0.0f;
    int state = 1;

  private:
    void DrawBand(float hh) const;
    void DrawLogoCopies(double t);
};

class BackButton {
  public:
    void Reset();
    void GetSize(float& w, float& h) const;
    bool HitTest(float px, float py) const;
    void StartOpenAnimation(float t);
    void StartCloseAnimation(float t);
    void Draw();

    float x = 0.5f, y = 0.5f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float fade = 1.0f;
    float fadeRate = 0.0f;
    float time = 0.0f;
    int hovered = 0;
    Sprite button;
    Sprite highlight;
};

} // namespace Brask
