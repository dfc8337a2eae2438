// The TV-show HUD's pictures and surfaces: the named HUD pictures, the corner sprites, and the six
// textures the noise layers draw with (two generated here, four loaded).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/render/material.h"
#include "engine/render/texture_record.h"
#include "frontend/sprites/picture.h"
#include "frontend/sprites/sprite.h"

namespace platform {
struct DeviceContext;
}

namespace Brask {

// The six textures of the noise layers, each with its own material (white, flags 0x2002).
enum HudTextureId : int {
    HUD_NOISE = 0,      // "grezille": 128 x 128 grey noise
    HUD_BAND = 1,       // "TraitDefaut": 2 x 16 roll-band profile
    HUD_SCRATCH_1 = 2,  // "LBruit01" from "neige1.tga"
    HUD_SCRATCH_2 = 3,  // "LBruit02" from "neige2.tga"
    HUD_SCRATCH_3 = 4,  // "LBruit03" from "neige3.tga"
    HUD_SCAN_LINES = 5, // "ligne.tga"
    HUD_TEXTURES = 6,
};

constexpr int NOISE_TEXTURE_SIZE = 128;
constexpr int BAND_TEXTURE_WIDTH = 2;
constexpr int BAND_TEXTURE_HEIGHT = 16;
constexpr std::uint32_t HUD_TEXTURE_FLAGS = 0x2002;
constexpr std::uint32_t HUD_SURFACE_FLAGS = 0x11;

struct HudTexture {
    Zarngen::MaterialDesc material;
    Zarngen::TextureRecord texture;
};

// The HUD pictures, newest first.
extern PictureList HudPictures;
extern std::int32_t HudPicturesLoaded;
// Top left, top right, bottom right, bottom left; none until loaded.
extern Sprite* CornerSprites[4];
extern HudTexture HudTextures[HUD_TEXTURES];

// A new picture (name, file) at the head of the list.
Picture* AddHudPicture(std::string_view name, std::string_view file);
// The first picture whose name equals the text exactly (case matters), or none.
Picture* FindHudPicture(std::string_view name);

// Every pixel, row by row, a grey g of one generator draw (0..255) as (g >> 3) in each 5-bit field.
void FillNoiseSurface(platform::DeviceContext* dc, int width, int height);
// The roll-band profile: white at the edges, dark yellowish brown over the middle rows.
void FillBandSurface(platform::DeviceContext* dc, int width, int height);
// Builds the two generated textures and loads the three scratch pictures.
void CameraNoise();

// At start-up: the list emptied, the objects archive and "datas/objects/" current, then the
// textures, pictures and corner sprites.
void LoadHudPictures();
// Releases the HUD surfaces; with deleteSprites 1 (exit) the sprites and pictures too.
void FreeHudPictures(int deleteSprites);
// After a display change: restore lost surfaces, or load them again (nothing unless loaded).
void RestoreHudPictures();
void ReloadHudPictures();

} // namespace Brask
