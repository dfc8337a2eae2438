// Texts rendered into textures (declarations the menu uses until the text
// maps land).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/direct_draw_surface.h"
#include "engine/render/material.h"
#include "engine/render/texture_record.h"

namespace platform {
class Font;
}

namespace Brask {

struct TextMapChunk {
    Zarngen::MaterialDesc material;
    Zarngen::TextureRecord texture;
};

class TextMap {
  public:
    TextMap();
    virtual ~TextMap();
    TextMap(const TextMap&) = delete;
    TextMap& operator=(const TextMap&) = delete;
    void Create(const std::string& text, platform::Font* font, std::uint32_t colour, std::int32_t size);
    void GetHorizontalExtent(float* left, float* right) const;
    void GetVerticalExtent(float* top, float* bottom) const;
    std::vector<std::unique_ptr<TextMapChunk>> chunks;
    std::int32_t boxLeft = 0, boxTop = 0, boxRight = 255, boxBottom = 255;
};

} // namespace Brask
