// A one-line text box of fixed width in the field font: a key name, typed
// text (masked as stars) or a slot text, with a pulsing highlight while
// active.
#pragma once

#include <array>
#include <string>

#include "frontend/menu/menu_text.h"
#include "frontend/sprites/sprite.h"

namespace Brask {

constexpr int FIELD_GLOWS = 10;
constexpr std::size_t MASKED_FIELD_LENGTH = 8;
constexpr std::size_t PLAIN_FIELD_LENGTH = 12;

class TextField {
  public:
    TextField(const std::string& text, int masked);
    void Reset();
    // The field box times the scale.
    void GetSize(float& w, float& h) const;
    // Left edge, centre height.
    void SetPosition(float left, float centreY);
    void SetText(const std::string& text);
    // Only while active; refused when the field is full.
    void AppendChar(char ch);
    void DeleteLastChar();
    void Render();
    void StartOpenAnimation(float t);
    // Once.
    void StartCloseAnimation(float t);
    void Dim(float t);
    void Undim(float t);
    void Draw();

    std::string sourceText;
    std::string shownText;
    std::string typedText;
    MenuText rendered;
    std::array<Sprite, FIELD_GLOWS> glows;
    float x = 0.5f, y = 0.5f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float textWidth = 0.0f, textHeight = 0.0f;
    float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
    int active = 0;
    float colourFactor = 1.0f;
    float brightness = 1.0f;
    float brightnessRate = 0.0f;
    float brightnessTime = 0.0f;
    float highlight = 0.0f;
    int masked;
    int closing = 0;
    float time = 0.0f;
    float length = 0.0f;

  private:
    void ShowStars();
    void BrightnessTo(float target, float t);
};

} // namespace Brask
