// An item of the credits roll: a text rendered into a text map, a picture
// drawn through its sprite, or an empty gap; it glides at a constant
// velocity and smears into blurred copies near the top and bottom edges.
#pragma once

#include <memory>
#include <string>

#include "frontend/sprites/sprite.h"
#include "frontend/text/text_map.h"

namespace platform {
class Font;
}

namespace Brask {

class Picture;

// Horizontal step between two blurred copies, in display widths.
constexpr float OVERLAY_BLUR_STEP = 0.0025f;

// The blur of an item whose centre is at y: copies = 2 x count, fade divisor f.
struct OverlayBlur {
    int count = 0;
    float divisor = 1.0f;
};
OverlayBlur OverlayBlurAt(float y);

class OverlayItem {
  public:
    // A text in white at that line height, centred at (0.5, 0.5).
    OverlayItem(const std::string& text, platform::Font* font, int lineHeight);
    // A picture through a sprite of its own (none: a sprite without material).
    explicit OverlayItem(Picture* picture);
    // An empty gap one display wide and that high.
    explicit OverlayItem(float gapHeight);
    ~OverlayItem();
    OverlayItem(const OverlayItem&) = delete;
    OverlayItem& operator=(const OverlayItem&) = delete;

    // Width x scale x and height x scale y.
    void GetSize(float& w, float& h) const;
    // Also moves the sprite's centre.
    void SetPosition(float x, float y);
    // The velocity that reaches (x, y) in t seconds.
    void MoveTo(float x, float y, float t);
    void SetSize(float w, float h);
    // Draws the item with its blurred copies when it overlaps the display,
    // then moves it by the frame time.
    void Update();
    // Frees the text map and the sprite.
    void Destroy();

    float centerX = 0.5f;
    float centerY = 0.5f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    // Text items: the text's extent as fractions of the text map's texture.
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::unique_ptr<TextMap> textMap;
    std::unique_ptr<Sprite> sprite;
    OverlayItem* next = nullptr;

  private:
    void DrawText(const OverlayBlur& blur);
    void DrawPicture(const OverlayBlur& blur);
};

} // namespace Brask
