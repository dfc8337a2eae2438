// A text of the inventory screen: rendered once into a texture and drawn as
// a sprite over a dark drop shadow.
#pragma once

#include <string>

#include "frontend/sprites/sprite.h"
#include "frontend/text/text_map.h"

namespace platform {
class Font;
}

namespace Brask {

// Renders the text into the map and binds the sprite to its first chunk
// with the text's own extent; the sprite keeps no material for an empty map
// or when no display is open.
void BindTextSprite(TextMap& map, Sprite& sprite, const std::string& text, platform::Font* font,
                    std::uint32_t colour, int size);

class ShadowedLabel {
  public:
    ShadowedLabel(const std::string& text, platform::Font* font);
    ShadowedLabel(const ShadowedLabel&) = delete;
    ShadowedLabel& operator=(const ShadowedLabel&) = delete;

    void GetScreenSize(float& w, float& h) const { sprite.GetScreenSize(w, h); }
    void SetFade(float fade) { sprite.fade = fade; }
    void SetCentre(float x, float y) {
        sprite.centerX = x;
        sprite.centerY = y;
    }
    void MoveTo(float x, float y, float seconds) { sprite.MoveTo(x, y, seconds); }
    void FadeTo(float fade, float seconds) { sprite.FadeTo(fade, seconds); }
    // The shadow 5 pixels right and down (on 800 x 600), then the text.
    void Draw();

    std::string text;
    TextMap map;
    Sprite sprite;
    ShadowedLabel* next = nullptr;
};

} // namespace Brask
