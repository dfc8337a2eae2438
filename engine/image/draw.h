// Software drawing into locked images: pixels, filled rectangles, clipped lines, outlines,
// text in the built-in 8x16 font and checkerboards. Every routine has a clip-rectangle form and
// a Full form that clips to the whole image; clip rectangles are also held inside the image.
// Colours are 0xAARRGGBB words packed with ColorToPixel; alpha is not used.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/image/clip_rect.h"
#include "engine/image/image.h"

namespace Zarngen {

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0; // rows in memory order
    ScreenPoint() = default;
    ScreenPoint(int32_t px, int32_t py) : x(px), y(py) {}
};

constexpr uint32_t DEBUG_FONT_BYTES = 4096;

// 256 glyphs of 16 row bytes in code page 437 order; row r of glyph g is byte g x 16 + r and
// bit 7 of a row is the leftmost column.
using DebugFontBitmap = std::array<uint8_t, DEBUG_FONT_BYTES>;

struct DebugFont {
    int32_t advance;
    int32_t rows; // at most 16
    DebugFontBitmap bitmap;
};
// The font text is drawn with; starts as the built-in glyphs, advance 10, 16 rows.
extern DebugFont DebugFont8x16;
// The built-in glyphs.
extern const DebugFontBitmap DebugFontGlyphs;

// The rectangle (top 0, bottom height - 1, right width - 1, left 0).
ClipRect ImageBounds(const CImage& image);

void PutImagePixel(CImage& image, ScreenPoint point, const ClipRect& clip, const uint32_t& color);
void PutImagePixelFull(CImage& image, ScreenPoint point, const uint32_t& color);
// Fill the rectangle (clipped to the image), locking the image for writing when it is not locked.
void FillImageRect(CImage& image, const ClipRect& rect, const uint32_t& color);
void FillImage(CImage& image, const uint32_t& color);
void FillImageRect32(CImage& image, const ClipRect& rect, uint32_t pixel);

// Moves the ends of a line onto the clip rectangle; false when nothing of it remains.
bool ClipLine(const ClipRect& clip, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

// Clipped Bresenham lines, both ends included.
void DrawImageLine(CImage& image, ScreenPoint from, ScreenPoint to, const ClipRect& clip,
                   const uint32_t& color);
void DrawImageLineFull(CImage& image, ScreenPoint from, ScreenPoint to, const uint32_t& color);
void DrawImageLine8(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
                    uint32_t pixel);
void DrawImageLine16(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
                     uint32_t pixel);
void DrawImageLine24(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
                     uint32_t pixel);
void DrawImageLine32(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
                     uint32_t pixel);

// The outline as four lines: bottom, right, top, left.
void DrawImageRect(CImage& image, const ClipRect& rect, const ClipRect& clip, const uint32_t& color);
void DrawImageRectFull(CImage& image, const ClipRect& rect, const uint32_t& color);

// Text on one line in DebugFont8x16, background untouched; every byte is drawn as its glyph.
void DrawImageText(CImage& image, ScreenPoint position, const char* text, const ClipRect& clip,
                   const uint32_t& color);
void DrawImageTextFull(CImage& image, ScreenPoint position, const char* text, const uint32_t& color);
// Embolden sets each lit pixel's left neighbour as well.
void DrawImageText16(CImage& image, int32_t x, int32_t y, const char* text, const ClipRect& clip,
                     uint32_t pixel, bool embolden, int32_t advance, int32_t rows);
void DrawImageText24(CImage& image, int32_t x, int32_t y, const char* text, const ClipRect& clip,
                     uint32_t pixel, bool embolden, int32_t advance, int32_t rows);
void DrawImageText32(CImage& image, int32_t x, int32_t y, const char* text, const ClipRect& clip,
                     uint32_t pixel, bool embolden, int32_t advance, int32_t rows);

// Black and white cells over the whole image, the top-left cell white; a cell of 0 draws nothing.
void DrawCheckerboard(CImage& image, uint32_t cell);
// A checkerboard of the rectangle's size drawn from the image's top-left corner.
void DrawCheckerboardRect(CImage& image, uint32_t cell, const ClipRect& rect);

// Installs a glyph bitmap of 4096 bytes; rows are held to 0..16.
void SetDebugFont(const uint8_t* bitmap, int32_t advance, int32_t rows);
// Reads up to 4096 bytes of a font file into the buffer; a missing file reads nothing.
void LoadDebugFont(const std::string& fileName, uint8_t* buffer);

} // namespace Zarngen
