// Immediate quads of the menu's parts: one polygon of four screen vertices
// drawn at once with a material and a blending.
#pragma once

#include <cstdint>

#include "engine/render/material.h"

namespace Brask {

// The blendings of the menu's quads; MENU_BLEND_MATERIAL keeps the
// material's own states.
enum MenuBlend : int {
    MENU_BLEND_MATERIAL = -1,
    MENU_BLEND_ADDITIVE = 0, // source alpha, one
    MENU_BLEND_DARKEN = 1,   // zero, inverse source colour
    MENU_BLEND_ALPHA = 3,    // source alpha, inverse source alpha
};

// Corners in pixels (A, B, C, D); uv none: untextured.
void DrawMenuQuad(const Zarngen::MaterialDesc* material, MenuBlend blend, const float corners[4][2],
                  const std::uint32_t colours[4], const float (*uv)[2]);

// A quad of the centre and half sizes given in screen fractions.
void DrawMenuRect(const Zarngen::MaterialDesc* material, MenuBlend blend, float cx, float cy, float hw,
                  float hh, std::uint32_t colour, float u0, float v0, float u1, float v1);

// 0xAARRGGBB of channel values, each clamped to 0..255.
std::uint32_t MenuColour(float a, float r, float g, float b);

// The menu's free-running clock: ClockNow less its value at the first call.
double MenuPulseClock();
// The next reading starts the clock again at 0.
void ResetMenuPulseClock();

} // namespace Brask
