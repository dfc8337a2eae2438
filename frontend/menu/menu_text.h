// A menu text: a line rendered once into a text map in one of the menu
// fonts, with its size in screen fractions and its texture rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/direct_draw_surface.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_state.h"

namespace Brask {

class TextMap;

struct MenuText {
    MenuText();
    ~MenuText();
    MenuText(const MenuText&) = delete;
    MenuText& operator=(const MenuText&) = delete;

    // Renders the text (the previous one is dropped); an empty text keeps no map.
    void Create(const std::string& text, MenuFont font, std::uint32_t colour, int size);
    void Clear();
    bool Empty() const { return !Material(); }
    // The first chunk's material and surface (none while empty).
    Zarngen::MaterialDesc* Material() const;
    Zarngen::CDirectDrawSurface* Surface() const;
    // Draws the text's rectangle centred at (cx, cy) with half sizes hw, hh.
    void Draw(MenuBlend blend, float cx, float cy, float hw, float hh, std::uint32_t colour) const;

    std::unique_ptr<TextMap> map;
    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    float width = 0.0f;  // pixels x 0.00125
    float height = 0.0f; // pixels x 0.0016666667
    float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
};

} // namespace Brask
