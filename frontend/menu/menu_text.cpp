// Menu texts rendered into text maps.
#include "frontend/menu/menu_text.h"

#include "frontend/text/text_map.h"

namespace Brask {

// Renders a line of text once into a text map and draws it as a single textured rectangle. Create
// measures the text's extent and derives its screen size and texture rectangle; Material, Surface
// and Draw use the map's first chunk, giving null or drawing nothing when there is none.
MenuText::MenuText() = default;
MenuText::~MenuText() = default;

void MenuText::Clear() {
    map.reset();
    pixelWidth = pixelHeight = width = height = 0.0f;
    uMin = vMin = 0.0f;
    uMax = vMax = 1.0f;
}

void MenuText::Create(const std::string& text, MenuFont font, std::uint32_t colour, int size) {
    // Clearing first leaves zero sizes and no material if the text is empty or yields no chunks.
    Clear();
    if (text.empty()) return;
    map = std::make_unique<TextMap>();
    map->Create(text, MenuFontOf(font), colour, size);
    if (map->chunks.empty()) return;
    float left = 0, right = 0, top = 0, bottom = 0;
    map->GetHorizontalExtent(&left, &right);
    map->GetVerticalExtent(&top, &bottom);
    pixelWidth = right - left;
    pixelHeight = bottom - top;
    width = pixelWidth * PIXEL_WIDTH;
    height = pixelHeight * PIXEL_HEIGHT;
    // The box edges count from 0, hence the + 1: with boxRight 255, a text reaching from 0 to 128
    // gets uMax 0.5.
    const float cw = static_cast<float>(map->boxRight + 1);
    const float ch = static_cast<float>(map->boxBottom + 1);
    uMin = left / cw;
    uMax = right / cw;
    vMin = top / ch;
    vMax = bottom / ch;
}

Zarngen::MaterialDesc* MenuText::Material() const {
    return map && !map->chunks.empty() ? &map->chunks.front()->material : nullptr;
}

Zarngen::CDirectDrawSurface* MenuText::Surface() const {
    return map && !map->chunks.empty() ? &map->chunks.front()->texture.surface : nullptr;
}

void MenuText::Draw(MenuBlend blend, float cx, float cy, float hw, float hh, std::uint32_t colour) const {
    Zarngen::MaterialDesc* material = Material();
    if (!material) return;
    DrawMenuRect(material, blend, cx, cy, hw, hh, colour, uMin, vMin, uMax, vMax);
}

} // namespace Brask
