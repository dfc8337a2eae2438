// Credits roll items: building, moving and drawing with the edge blur.
#include "frontend/screens/overlay_item.h"

#include "frontend/menu/menu_state.h"
#include "frontend/sprites/picture.h"
#include "game/session/game_session.h"

namespace Brask {

namespace {

// Measures, moves and draws the credits items in display fractions, with (0, 0) at the top left. A
// constructor fixes the item's size, MoveTo turns a target into a velocity, and each Update draws
// the item and then shifts it by FrameTime. Near the top and bottom edges the drawing adds
// sideways copies and dims them together, which gives the smear. An item has a text map, a sprite,
// or neither when it is a gap.
constexpr std::uint32_t WHITE = 0xFFFFFF;
// Bands at the top and bottom edges where an item smears.
constexpr float BLUR_TOP = 0.1f;
constexpr float BLUR_BOTTOM = 0.9f;
constexpr float BLUR_COPIES_PER_BAND = 20.0f;

// Copy i of the 2n: right for even i, left for odd i, one step further every pair.
float CopyOffset(int i) {
    // Integer division pairs the copies: i = 0 and 1 give +0.0025 and -0.0025, i = 2 and 3 give
    // twice that.
    const float k = static_cast<float>(i / 2 + 1) * OVERLAY_BLUR_STEP;
    return i % 2 == 0 ? k : -k;
}

} // namespace

// The factor 10 turns the band depth of 0.1 into 1 and must follow the band limits. At y = 0.9525,
// n is 10.5, so count is 10 (20 copies) and the divisor 14. The count keeps growing while the
// centre is beyond the edge.
OverlayBlur OverlayBlurAt(float y) {
    float n = 0.0f;
    if (y > BLUR_BOTTOM)
        n = (y - BLUR_BOTTOM) * 10.0f * BLUR_COPIES_PER_BAND;
    else if (y < BLUR_TOP)
        n = (y - BLUR_TOP) * -10.0f * BLUR_COPIES_PER_BAND;
    OverlayBlur blur;
    blur.count = static_cast<int>(n);
    blur.divisor = 1.0f + 1.3f * static_cast<float>(blur.count);
    return blur;
}

OverlayItem::OverlayItem(const std::string& text, platform::Font* font, int lineHeight)
    : textMap(std::make_unique<TextMap>()) {
    textMap->Create(text, font, WHITE, lineHeight);
    textMap->GetHorizontalExtent(&left, &right);
    textMap->GetVerticalExtent(&top, &bottom);
    // Taken while the extents are still in texels; below they become fractions of the texture.
    width = (right - left) * PIXEL_WIDTH;
    height = (bottom - top) * PIXEL_HEIGHT;
    // A text without chunks keeps its raw extents, which do no harm because DrawText returns early
    // for it.
    if (textMap->chunks.empty()) return;
    const Zarngen::CDirectDrawSurface& texture = textMap->chunks.front()->texture.surface;
    if (texture.width == 0 || texture.height == 0) return;
    const float tw = static_cast<float>(texture.width);
    const float th = static_cast<float>(texture.height);
    left /= tw;
    right /= tw;
    top /= th;
    bottom /= th;
}

OverlayItem::OverlayItem(Picture* picture) : sprite(std::make_unique<Sprite>()) {
    sprite->SetPicture(picture);
    sprite->GetScreenSize(width, height);
    sprite->centerX = centerX;
    sprite->centerY = centerY;
}

OverlayItem::OverlayItem(float gapHeight) : width(1.0f), height(gapHeight) {}

OverlayItem::~OverlayItem() = default;

void OverlayItem::GetSize(float& w, float& h) const {
    w = width * scaleX;
    h = height * scaleY;
}

void OverlayItem::SetPosition(float x, float y) {
    centerX = x;
    centerY = y;
    if (sprite) {
        sprite->centerX = x;
        sprite->centerY = y;
    }
}

// t must not be zero. The velocity stays set after the target is reached, so the item glides on
// past it.
void OverlayItem::MoveTo(float x, float y, float t) {
    velocityX = (x - centerX) / t;
    velocityY = (y - centerY) / t;
}

// A text keeps its measured size and changes its scale; other items store the new size and pass
// the scale to the sprite. GetSize gives w and h either way.
void OverlayItem::SetSize(float w, float h) {
    if (textMap) {
        scaleX = w / width;
        scaleY = h / height;
        return;
    }
    width = w;
    height = h;
    if (sprite) {
        sprite->scaleX = w / sprite->width;
        sprite->scaleY = h / sprite->height;
    }
}

void OverlayItem::DrawText(const OverlayBlur& blur) {
    if (textMap->chunks.empty()) return;
    TextMapChunk& chunk = *textMap->chunks.front();
    Sprite copy;
    copy.SetTexture(&chunk.material, &chunk.texture.surface);
    copy.SetTextureRect(left, top, right, bottom);
    copy.centerX = centerX;
    copy.centerY = centerY;
    copy.scaleX = scaleX;
    copy.scaleY = scaleY;
    // The centre copy has half the strength of the shifted ones.
    copy.fade = 0.5f / blur.divisor;
    copy.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    copy.fade = 1.0f / blur.divisor;
    for (int i = 0; i < 2 * blur.count; ++i) {
        copy.centerX = centerX + CopyOffset(i);
        copy.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    }
}

void OverlayItem::DrawPicture(const OverlayBlur& blur) {
    Sprite& s = *sprite;
    s.centerX = centerX;
    s.centerY = centerY;
    s.fade = 1.0f / blur.divisor;
    s.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 2 * blur.count; ++i) {
        s.centerX = centerX + CopyOffset(i);
        s.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    }
    // Undoes the last copy's shift on the item's own sprite.
    s.centerX = centerX;
}

void OverlayItem::Update() {
    float w, h;
    GetSize(w, h);
    // Tests the vertical overlap alone. Items outside still move below, or those waiting under the
    // bottom edge would never rise into view.
    if (centerY + h / 2.0f > 0.0f && centerY - h / 2.0f < 1.0f) {
        const OverlayBlur blur = OverlayBlurAt(centerY);
        if (textMap)
            DrawText(blur);
        else if (sprite)
            DrawPicture(blur);
    }
    const float dt = static_cast<float>(FrameTime);
    centerX += dt * velocityX;
    centerY += dt * velocityY;
}

void OverlayItem::Destroy() {
    textMap.reset();
    sprite.reset();
}

} // namespace Brask
