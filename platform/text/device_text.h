// Text on a device context over a surface: font selection, metrics,
// measuring and drawing. Colours are 0x00BBGGRR; bytes are Windows-1252 (or
// the double-byte code page of the font's character set); drawing blends
// anti-aliased coverage in the text colour through the surface's format and
// leaves its alpha bits alone.
#pragma once

#include <cstdint>

#include "platform/display/surface.h"
#include "platform/text/font.h"

namespace platform {

struct TextMetrics {
    std::int32_t height = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t internalLeading = 0;
    std::int32_t externalLeading = 0;
    std::int32_t aveCharWidth = 0;
    std::int32_t maxCharWidth = 0;
    std::int32_t weight = 0;
    std::int32_t overhang = 0;
    std::int32_t digitizedAspectX = 96;
    std::int32_t digitizedAspectY = 96;
    std::uint8_t firstChar = 32;
    std::uint8_t lastChar = 255;
    std::uint8_t defaultChar = 31;
    std::uint8_t breakChar = 32;
    std::uint8_t italic = 0;
    std::uint8_t underlined = 0;
    std::uint8_t struckOut = 0;
    std::uint8_t pitchAndFamily = 0;
    std::uint8_t charSet = 0;
};

struct TextSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

// A + B + C is the character's advance.
struct AbcWidth {
    std::int32_t a = 0;
    std::uint32_t b = 0;
    std::int32_t c = 0;
};

namespace text_align {
constexpr std::uint32_t Left = 0;
constexpr std::uint32_t Top = 0;
constexpr std::uint32_t UpdateCp = 1;
constexpr std::uint32_t Right = 2;
constexpr std::uint32_t Center = 6;
constexpr std::uint32_t Bottom = 8;
constexpr std::uint32_t Baseline = 24;
} // namespace text_align

namespace bk_mode {
constexpr std::int32_t Transparent = 1;
constexpr std::int32_t Opaque = 2;
} // namespace bk_mode

namespace map_mode {
constexpr std::int32_t Text = 1; // one logical unit is one pixel
} // namespace map_mode

// Selects a font (null: the stock font); answers the font selected before.
// Realises the font when it is first selected.
Font* SelectFont(DeviceContext* dc, Font* font);
// The font in use (the stock font when none or a deleted one is selected).
Font* CurrentFont(const DeviceContext* dc);

bool GetTextMetrics(DeviceContext* dc, TextMetrics* metrics);
// Sum of the characters' rounded advances (no kerning), with the bold extra
// and the justification share of each break character; cy is the cell
// height. Fails only for a missing device context or output.
bool GetTextExtent(DeviceContext* dc, const char* text, std::int32_t count, TextSize* size);
// ABC widths of the bytes first to last.
bool GetCharAbcWidths(DeviceContext* dc, std::uint32_t first, std::uint32_t last, AbcWidth* widths);
// The next drawing and measuring give extra pixels to the next count break
// characters: extra / count each, one more to the first extra mod count of
// them. (0, 0) resets.
bool SetTextJustification(DeviceContext* dc, std::int32_t extra, std::int32_t count);

// Each setter answers the previous value.
std::uint32_t SetTextColor(DeviceContext* dc, std::uint32_t color);
std::uint32_t GetTextColor(const DeviceContext* dc);
std::uint32_t SetBkColor(DeviceContext* dc, std::uint32_t color);
std::uint32_t GetBkColor(const DeviceContext* dc);
std::int32_t SetBkMode(DeviceContext* dc, std::int32_t mode);
std::int32_t GetBkMode(const DeviceContext* dc);
// Kept and answered; drawing always places the cell's top-left at (x, y).
std::uint32_t SetTextAlign(DeviceContext* dc, std::uint32_t align);
std::uint32_t GetTextAlign(const DeviceContext* dc);
// Only pixels are supported; other modes are kept, traced and drawn as pixels.
std::int32_t SetMapMode(DeviceContext* dc, std::int32_t mode);
std::int32_t GetMapMode(const DeviceContext* dc);

// Draws count bytes with the cell's top-left at (x, y): an opaque background
// first fills the run's cell; glyph coverage is blended in the text colour;
// an underlined font draws its underline under the run. Clipped to the surface.
bool TextOut(DeviceContext* dc, std::int32_t x, std::int32_t y, const char* text, std::int32_t count);

} // namespace platform
