// Shadowed labels: a text map bound to a sprite, drawn with a drop shadow.
#include "frontend/inventory/shadowed_label.h"

#include "engine/core/dx_registry.h"

namespace Brask {

namespace {

// Renders a text once into a texture and draws it as a sprite above a darkened copy of itself.
// BindTextSprite fills the map and points the sprite at the map's first chunk; Draw then builds
// the shadow anew from the sprite's current state, so it follows moves and fades.
constexpr std::uint32_t LABEL_COLOUR = 0xFFFFFF;
constexpr int LABEL_SIZE = 42;
constexpr float SHADOW_DX = 0.00625f;
constexpr float SHADOW_DY = 0.008333334f;

} // namespace

void BindTextSprite(TextMap& map, Sprite& sprite, const std::string& text, platform::Font* font,
                    std::uint32_t colour, int size) {
    // Without a display there is nothing to render the text into.
    if (!Zarngen::DirectXRegistry.device) {
        sprite.SetTexture(nullptr, nullptr);
        return;
    }
    map.Create(text, font, colour, size);
    if (map.chunks.empty()) {
        sprite.SetTexture(nullptr, nullptr);
        return;
    }
    // The sprite gets pointers into this chunk, so the map has to outlive it.
    TextMapChunk& chunk = *map.chunks.front();
    sprite.SetTexture(&chunk.material, &chunk.texture.surface);
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    map.GetHorizontalExtent(&left, &right);
    map.GetVerticalExtent(&top, &bottom);
    const float cw = static_cast<float>(chunk.texture.surface.width);
    const float ch = static_cast<float>(chunk.texture.surface.height);
    // Turns texel extents into texture fractions: 2 to 98 on a 128 wide texture gives 0.0156 to
    // 0.7656.
    if (cw > 0.0f && ch > 0.0f) sprite.SetTextureRect(left / cw, top / ch, right / cw, bottom / ch);
}

ShadowedLabel::ShadowedLabel(const std::string& t, platform::Font* font) : text(t) {
    BindTextSprite(map, sprite, text, font, LABEL_COLOUR, LABEL_SIZE);
}

void ShadowedLabel::Draw() {
    if (!sprite.material) return;
    Sprite shadow;
    shadow.SetTexture(sprite.material, sprite.texture);
    shadow.CopyFrame(sprite);
    shadow.scaleX = sprite.scaleX;
    shadow.scaleY = sprite.scaleY;
    shadow.centerX = sprite.centerX + SHADOW_DX;
    shadow.centerY = sprite.centerY + SHADOW_DY;
    // The shadow's fade is held at 0 or above; the text keeps its own value.
    shadow.fade = sprite.fade < 0.0f ? 0.0f : sprite.fade;
    shadow.Draw(SPRITE_DARKEN, 1.0f, 1.0f, 1.0f);
    sprite.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
}

} // namespace Brask
