// Procedural textures of the show, drawn from a pattern, a colour and a seed
// and written as TGA files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace BraskShow {

// LightPool: bright in the middle, darker toward the edges (a lightmap).
enum class TexturePattern { Tiles, Bricks, Panels, Wood, Metal, Mirror, Plaster, LightPool };

struct TextureSpec {
    std::string fileName; // as the materials name it
    TexturePattern pattern;
    std::uint32_t colour; // 0xRRGGBB
    std::uint32_t seed;
    std::uint32_t size = 64; // width and height
};

// The TGA file of the texture; the same texture always gives the same bytes.
std::vector<std::uint8_t> DrawTexture(const TextureSpec& texture);

} // namespace BraskShow
