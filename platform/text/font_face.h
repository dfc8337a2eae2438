// Inside the text layer: realised fonts and their glyph caches.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/device_text.h"
#include "platform/text/font.h"

namespace platform::text_internal {

// A font file's bytes, shared by the registry and the fonts realised from it.
struct FontFileData {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// One glyph at the realised size: advance, ABC widths and 8-bit coverage.
struct Glyph {
    bool ready = false;
    std::int32_t advance = 0;
    AbcWidth abc;
    std::int32_t left = 0; // from the pen position
    std::int32_t top = 0;  // rows above the baseline
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> coverage;
};

struct RealizedFont {
    ~RealizedFont();
    std::shared_ptr<const FontFileData> file;
    FT_Face face = nullptr;
    RealizedFontInfo info;
    TextMetrics metrics;
    std::uint32_t codePage = 1252;
    std::int32_t boldExtra = 0;
    bool underline = false;
    std::int32_t underlineTop = 0; // rows below the cell top
    std::int32_t underlineThickness = 1;
    std::int32_t maxGlyphSide = 1 << 14; // pixels; larger glyph bitmaps stay blank
    std::array<Glyph, 256> bytes;
    std::unordered_map<char32_t, Glyph> wide;

    // The glyph of a single byte of the font's code page.
    const Glyph& ByteGlyph(std::uint8_t byte);
    // The glyph of a Unicode character.
    const Glyph& CharGlyph(char32_t code);

  private:
    void Load(char32_t code, Glyph& glyph);
};

// The realisation of a font (realised on first use).
RealizedFont& Realize(Font* font);

// True for a font created and not yet deleted.
bool IsLiveFont(const Font* font);

// One trace line through the sink.
void Trace(const std::string& line);

} // namespace platform::text_internal
