// Software drawing primitives over locked images.
#include "engine/image/draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/image/pixel_access.h"

namespace Zarngen {

namespace {

// Bytes per pixel of an image the primitives draw into; 0 for any other format.
uint32_t DrawPixelBytes(const CImage& image) {
    const uint32_t bpp = image.format.bitsPerPixel;
    // Paletted images are accepted only at 8 or 16 bits. Callers treat a result of 0 as an
    // instruction to draw nothing.
    if (image.format.Has(PIXEL_PALETTED)) return bpp == 8 || bpp == 16 ? bpp / 8 : 0;
    return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 ? bpp / 8 : 0;
}

// The pitch is in pixels: with N = 4 and a pitch of 640, pixel (2, 1) is at byte 2568. Nothing is
// checked here, so callers must clip the coordinates to the image first.
template <int N> inline uint8_t* At(const CImage& image, int32_t x, int32_t y) {
    return image.bits + std::ptrdiff_t(y) * image.pitch * N + std::ptrdiff_t(x) * N;
}

// The clip rectangle held inside the image.
ClipRect InsideImage(const ClipRect& clip, const CImage& image) {
    ClipRect c;
    c.top = std::max(clip.top, 0);
    c.left = std::max(clip.left, 0);
    // The subtraction is done in 64 bits so that a height of 0 gives -1 instead of wrapping. The
    // result then has its bottom above its top, and IsEmpty stops the caller.
    c.bottom = int32_t(std::min<int64_t>(clip.bottom, int64_t(image.height) - 1));
    c.right = int32_t(std::min<int64_t>(clip.right, int64_t(image.width) - 1));
    return c;
}

// Turns a pixel size known only at run time into the matching template instance; any other size
// stores nothing.
void StoreByBytes(const CImage& image, uint32_t n, int32_t x, int32_t y, uint32_t v) {
    switch (n) {
    case 1:
        StorePixel<1>(At<1>(image, x, y), v);
        break;
    case 2:
        StorePixel<2>(At<2>(image, x, y), v);
        break;
    case 3:
        StorePixel<3>(At<3>(image, x, y), v);
        break;
    case 4:
        StorePixel<4>(At<4>(image, x, y), v);
        break;
    default:
        break;
    }
}

// Takes a pixel already packed for the image's format. After clipping, every address in the loops
// is inside the image, so the inner loop needs no test.
template <int N> void FillRect(CImage& image, const ClipRect& rect, uint32_t pixel) {
    const ClipRect c = InsideImage(rect, image);
    if (!image.bits || c.IsEmpty()) return;
    for (int32_t y = c.top; y <= c.bottom; ++y) {
        uint8_t* p = At<N>(image, c.left, y);
        for (int32_t x = c.left; x <= c.right; ++x, p += N)
            StorePixel<N>(p, pixel);
    }
}

// Rounds by adding 0.5 and truncating toward zero; values beyond 32 bits are held at the ends.
int32_t RoundCoordinate(float v) {
    // Truncation makes negative values round differently from positive ones: 2.6 gives 3, while
    // -2.7 gives -2.
    const float r = v + 0.5f;
    // Written as a negated comparison so that NaN is caught as well. Converting NaN or an
    // out-of-range float to an integer is undefined.
    if (!(r > -2147483648.0f)) return INT32_MIN;
    if (r >= 2147483648.0f) return INT32_MAX;
    return int32_t(r);
}

// Each side has its own bit: 1 right, 2 left, 4 above, 8 below. 0 means inside, and a point both
// right of and below the rectangle gives 9.
int OutCode(const ClipRect& c, int32_t x, int32_t y) {
    return (x > c.right ? 1 : 0) + (x < c.left ? 2 : 0) + (y < c.top ? 4 : 0) + (y > c.bottom ? 8 : 0);
}

// Moves the point (x, y) onto the rectangle along the line from (ox, oy).
bool ClipEnd(const ClipRect& c, int32_t ox, int32_t oy, int32_t& x, int32_t& y) {
    // Differences are taken in 64 bits, since two distant 32-bit coordinates could overflow.
    const float dx = float(int64_t(x) - ox);
    const float dy = float(int64_t(y) - oy);
    bool moved = false;
    int32_t nx = x, ny = y;
    // Tries the crossing with the left or right edge, and accepts it only if its row is within the
    // rectangle. With columns and rows 0 to 99, a line from (0, 0) to (200, 50) meets column 99 at
    // row 24.75, so the end becomes (99, 25).
    if (dx != 0.0f && (x > c.right || x < c.left)) {
        const int32_t edge = x > c.right ? c.right : c.left;
        const int32_t cy = RoundCoordinate(float(oy) + float(int64_t(edge) - ox) * dy / dx);
        if (c.top <= cy && cy <= c.bottom) {
            nx = edge;
            ny = cy;
            moved = true;
        }
    }
    // Tests the original point, not the result above, so the two attempts are independent. If both
    // succeed, as they can at a corner, this one is kept.
    if (dy != 0.0f && (y > c.bottom || y < c.top)) {
        const int32_t edge = y > c.bottom ? c.bottom : c.top;
        const int32_t cx = RoundCoordinate(float(ox) + float(int64_t(edge) - oy) * dx / dy);
        if (c.left <= cx && cx <= c.right) {
            nx = cx;
            ny = edge;
            moved = true;
        }
    }
    // Neither crossing lies on the rectangle, so the line is reported as missing it and x and y
    // keep their values.
    if (!moved) return false;
    x = nx;
    y = ny;
    return true;
}

template <int N>
void DrawLine(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
              uint32_t pixel) {
    const ClipRect c = InsideImage(clip, image);
    // ClipLine moves both ends into the rectangle, and every plotted pixel lies between them. That
    // is why the loops below store without testing each pixel.
    if (!image.bits || c.IsEmpty() || !ClipLine(c, x0, y0, x1, y1)) return;
    int32_t dx = x1 - x0, dy = y1 - y0;
    // The line advances along its longer axis, one pixel per row here and one per column in the
    // other branch, so it has no gaps. Equal lengths and single points take the other branch.
    if (std::abs(dx) < std::abs(dy)) {
        // Ordering the ends lets the loop only count upwards and makes dy positive.
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        dx = x1 - x0;
        dy = y1 - y0;
        const int32_t step = x1 > x0 ? 1 : -1;
        const int32_t adx = std::abs(dx);
        // Bresenham's decision value, doubled to stay in integers; zero or more means step
        // sideways. From (0, 0) to (1, 3) it starts at -1, then goes to 1, -3 and -1, which plots
        // (0, 1), (1, 2) and (1, 3). For a vertical line it stays negative, so the value of step
        // doesn't matter.
        int32_t error = 2 * adx - dy;
        int32_t x = x0;
        StorePixel<N>(At<N>(image, x0, y0), pixel);
        for (int32_t y = y0 + 1; y <= y1; ++y) {
            if (error < 0) {
                error += 2 * adx;
            } else {
                error += 2 * adx - 2 * dy;
                x += step;
            }
            StorePixel<N>(At<N>(image, x, y), pixel);
        }
    } else {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        dx = x1 - x0;
        dy = y1 - y0;
        const int32_t step = y1 > y0 ? 1 : -1;
        const int32_t ady = std::abs(dy);
        // Same scheme with the axes exchanged. On an exact diagonal the value is never negative,
        // so y moves at every column.
        int32_t error = 2 * ady - dx;
        int32_t y = y0;
        StorePixel<N>(At<N>(image, x0, y0), pixel);
        for (int32_t x = x0 + 1; x <= x1; ++x) {
            if (error < 0) {
                error += 2 * ady;
            } else {
                error += 2 * ady - 2 * dx;
                y += step;
            }
            StorePixel<N>(At<N>(image, x, y), pixel);
        }
    }
}

// Glyph bits come from the shared DebugFont8x16, but advance and rows are the caller's.
template <int N>
void DrawText(CImage& image, int32_t x, int32_t y, const char* text, const ClipRect& clip, uint32_t pixel,
              bool embolden, int32_t advance, int32_t rows) {
    const ClipRect c = InsideImage(clip, image);
    if (!image.bits || !text || c.IsEmpty()) return;
    // A glyph has 16 row bytes; a larger count would read into the next glyph.
    rows = std::clamp(rows, 0, 16);
    // Bits are counted from the right, so an advance below 8 drops the leftmost columns, and an
    // advance of 0 or less draws nothing.
    const int32_t columns = std::min(advance, 9); // a row has at most 9 lit bits when emboldened
    int64_t left = x;
    // Bytes are read as unsigned so that codes above 127 select glyphs 128 to 255 instead of a
    // negative offset. The pen position is 64-bit, so a long string can't overflow it.
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s, left += advance) {
        const uint8_t* glyph = DebugFont8x16.bitmap.data() + size_t(*s) * 16;
        for (int32_t r = 0; r < rows; ++r) {
            const int64_t py = int64_t(y) + r;
            if (py < c.top || py > c.bottom) continue;
            uint32_t bitsOfRow = glyph[r];
            // A higher bit is further left on screen, so the shift lights the left neighbour: 0x18
            // becomes 0x38. Bit 7 can move to bit 8, the ninth column.
            if (embolden) bitsOfRow |= bitsOfRow << 1;
            if (!bitsOfRow) continue;
            for (int32_t b = 0; b < columns; ++b) {
                if (!(bitsOfRow >> b & 1u)) continue;
                // Bit 0 lands at left + advance. With an advance of 10, bit 7 is at left + 3 and
                // bit 0 at left + 10.
                const int64_t px = left + advance - b;
                // Compared in 64 bits before the narrowing below, so off-screen positions can't
                // wrap back into view.
                if (px < c.left || px > c.right) continue;
                StorePixel<N>(At<N>(image, int32_t(px), int32_t(py)), pixel);
            }
        }
    }
}

} // namespace

ClipRect ImageBounds(const CImage& image) {
    // The initialisers follow the field order top, bottom, right, left. An image of zero width or
    // height gives an empty rectangle.
    return ClipRect{0, int32_t(image.height) - 1, int32_t(image.width) - 1, 0};
}

// Doesn't lock the image: the caller must hold the lock, and null bits mean nothing is drawn.
void PutImagePixel(CImage& image, ScreenPoint point, const ClipRect& clip, const uint32_t& color) {
    const uint32_t n = DrawPixelBytes(image);
    if (!n || !image.bits) return;
    const uint32_t pixel = ColorToPixel(image.format, color);
    if (InsideImage(clip, image).Contains(point.x, point.y)) StoreByBytes(image, n, point.x, point.y, pixel);
}

void PutImagePixelFull(CImage& image, ScreenPoint point, const uint32_t& color) {
    PutImagePixel(image, point, ImageBounds(image), color);
}

// Expects a packed pixel and a locked image of 4-byte pixels; the format isn't checked here.
void FillImageRect32(CImage& image, const ClipRect& rect, uint32_t pixel) {
    FillRect<4>(image, rect, pixel);
}

void FillImageRect(CImage& image, const ClipRect& rect, const uint32_t& color) {
    // Locking comes before any use of the bits. The returned flag goes back to UnlockLockedImage,
    // so a lock that the caller already held isn't released here.
    const bool locked = LockImageIfNeeded(image, IMAGE_LOCK_WRITE);
    const uint32_t pixel = ColorToPixel(image.format, color);
    switch (DrawPixelBytes(image)) {
    case 1:
        FillRect<1>(image, rect, pixel);
        break;
    case 2:
        FillRect<2>(image, rect, pixel);
        break;
    case 3:
        FillRect<3>(image, rect, pixel);
        break;
    case 4:
        FillImageRect32(image, rect, pixel);
        break;
    default:
        break;
    }
    UnlockLockedImage(image, locked);
}

void FillImage(CImage& image, const uint32_t& color) {
    const bool locked = LockImageIfNeeded(image, IMAGE_LOCK_WRITE);
    // When the pitch equals the width, rows have no gap between them and one memset can clear the
    // image. The whole colour word must be 0, so opaque black, 0xFF000000, takes the ordinary
    // fill.
    if (color == 0 && image.pitch == int32_t(image.width)) {
        if (image.bits)
            std::memset(image.bits, 0, size_t(image.height) * image.width * (image.format.bitsPerPixel / 8));
    } else {
        FillImageRect(image, ImageBounds(image), color);
    }
    UnlockLockedImage(image, locked);
}

bool ClipLine(const ClipRect& clip, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    const int start = OutCode(clip, x0, y0);
    const int end = OutCode(clip, x1, y1);
    if (start == 0 && end == 0) return true;
    // A shared bit means both ends are beyond the same side, so no part of the line can be inside.
    if (start & end) return false;
    // The end is clipped first, and the start is then clipped against the moved end. With bounds 0
    // to 99, (-100, 50) to (200, 50) first ends at (99, 50) and then starts at (0, 50). If the
    // second step fails, the end has already changed, so callers must discard the coordinates on
    // false.
    if (end != 0 && !ClipEnd(clip, x0, y0, x1, y1)) return false;
    if (start != 0 && !ClipEnd(clip, x1, y1, x0, y0)) return false;
    return true;
}

// The four sized forms take a packed pixel and trust the caller to match the image's pixel size.
// They don't lock.
void DrawImageLine8(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
                    uint32_t pixel) {
    DrawLine<1>(image, x0, y0, x1, y1, clip, pixel);
}
void DrawImageLine16(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
                     uint32_t pixel) {
    DrawLine<2>(image, x0, y0, x1, y1, clip, pixel);
}
void DrawImageLine24(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
                     uint32_t pixel) {
    DrawLine<3>(image, x0, y0, x1, y1, clip, pixel);
}
void DrawImageLine32(CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ClipRect& clip,
                     uint32_t pixel) {
    DrawLine<4>(image, x0, y0, x1, y1, clip, pixel);
}

// Packs the colour and selects the form by pixel size. Unlike FillImageRect it takes no lock, so
// an image without bits is left alone.
void DrawImageLine(CImage& image, ScreenPoint from, ScreenPoint to, const ClipRect& clip,
                   const uint32_t& color) {
    const uint32_t pixel = ColorToPixel(image.format, color);
    switch (DrawPixelBytes(image)) {
    case 1:
        DrawImageLine8(image, from.x, from.y, to.x, to.y, clip, pixel);
        break;
    case 2:
        DrawImageLine16(image, from.x, from.y, to.x, to.y, clip, pixel);
        break;
    case 3:
        DrawImageLine24(image, from.x, from.y, to.x, to.y, clip, pixel);
        break;
    case 4:
        DrawImageLine32(image, from.x, from.y, to.x, to.y, clip, pixel);
        break;
    default:
        break;
    }
}

void DrawImageLineFull(CImage& image, ScreenPoint from, ScreenPoint to, const uint32_t& color) {
    DrawImageLine(image, from, to, ImageBounds(image), color);
}

// Each side is clipped separately, so sides outside the clip vanish while the others remain.
// Corners are written twice with the same pixel. The rectangle isn't tested for being empty, so
// one with reversed bounds still produces lines.
void DrawImageRect(CImage& image, const ClipRect& rect, const ClipRect& clip, const uint32_t& color) {
    DrawImageLine(image, {rect.left, rect.bottom}, {rect.right, rect.bottom}, clip, color);
    DrawImageLine(image, {rect.right, rect.bottom}, {rect.right, rect.top}, clip, color);
    DrawImageLine(image, {rect.right, rect.top}, {rect.left, rect.top}, clip, color);
    DrawImageLine(image, {rect.left, rect.top}, {rect.left, rect.bottom}, clip, color);
}

void DrawImageRectFull(CImage& image, const ClipRect& rect, const uint32_t& color) {
    DrawImageRect(image, rect, ImageBounds(image), color);
}

void DrawImageText16(CImage& image, int32_t x, int32_t y, const char* text, const ClipRect& clip,
                     uint32_t pixel, bool embolden, int32_t advance, int32_t rows) {
    DrawText<2>(image, x, y, text, clip, pixel, embolden, advance, rows);
}
void DrawImageText24(CImage& image, int32_t x, int32_t y, const char* text, const ClipRect& clip,
                     uint32_t pixel, bool embolden, int32_t advance, int32_t rows) {
    DrawText<3>(image, x, y, text, clip, pixel, embolden, advance, rows);
}
void DrawImageText32(CImage& image, int32_t x, int32_t y, const char* text, const ClipRect& clip,
                     uint32_t pixel, bool embolden, int32_t advance, int32_t rows) {
    DrawText<4>(image, x, y, text, clip, pixel, embolden, advance, rows);
}

void DrawImageText(CImage& image, ScreenPoint position, const char* text, const ClipRect& clip,
                   const uint32_t& color) {
    const uint32_t pixel = ColorToPixel(image.format, color);
    // Metrics are read on each call, so a change made through SetDebugFont applies from the next
    // text drawn.
    const int32_t advance = DebugFont8x16.advance, rows = DebugFont8x16.rows;
    switch (DrawPixelBytes(image)) {
    case 1:
        DrawText<1>(image, position.x, position.y, text, clip, pixel, false, advance, rows);
        break;
    case 2:
        DrawImageText16(image, position.x, position.y, text, clip, pixel, false, advance, rows);
        break;
    case 3:
        DrawImageText24(image, position.x, position.y, text, clip, pixel, false, advance, rows);
        break;
    case 4:
        DrawImageText32(image, position.x, position.y, text, clip, pixel, false, advance, rows);
        break;
    default:
        break;
    }
}

void DrawImageTextFull(CImage& image, ScreenPoint position, const char* text, const uint32_t& color) {
    DrawImageText(image, position, text, ImageBounds(image), color);
}

void DrawCheckerboard(CImage& image, uint32_t cell) {
    ClipRect whole = ImageBounds(image);
    DrawCheckerboardRect(image, cell, whole);
}

void DrawCheckerboardRect(CImage& image, uint32_t cell, const ClipRect& rect) {
    if (cell == 0 || rect.IsEmpty()) return;
    const uint32_t black = 0xFF000000, white = 0xFFFFFFFF;
    // Pixels past the image are clipped away, so the loops stop at its edges.
    const int64_t lastX = std::min<int64_t>(int64_t(rect.right) - rect.left, int64_t(image.width) - 1);
    // Only the rectangle's size is used: rows 10 to 29 give lastY = 19, hence 20 rows starting at
    // row 0.
    const int64_t lastY = std::min<int64_t>(int64_t(rect.bottom) - rect.top, int64_t(image.height) - 1);
    for (int64_t y = 0; y <= lastY; ++y)
        for (int64_t x = 0; x <= lastX; ++x) {
            // The parity of the cell column plus the cell row gives the colour. With a cell of 8,
            // (0, 0) is white, (8, 0) has sum 1 and is black, and (8, 8) has sum 2 and is white
            // again.
            const bool odd = ((uint32_t(x) / cell + uint32_t(y) / cell) & 1u) != 0;
            PutImagePixelFull(image, {int32_t(x), int32_t(y)}, odd ? black : white);
        }
}

void SetDebugFont(const uint8_t* bitmap, int32_t advance, int32_t rows) {
    // A null bitmap keeps the current glyphs and changes only the metrics. The source must have
    // all DEBUG_FONT_BYTES readable.
    if (bitmap) std::memcpy(DebugFont8x16.bitmap.data(), bitmap, DEBUG_FONT_BYTES);
    DebugFont8x16.advance = advance;
    DebugFont8x16.rows = std::clamp(rows, 0, 16);
}

// Only fills the buffer, which must hold DEBUG_FONT_BYTES; passing it to SetDebugFont is what
// installs the font. After a short file the remaining bytes keep their old contents, and longer
// files are cut off.
void LoadDebugFont(const std::string& fileName, uint8_t* buffer) {
    if (fileName.empty() || !buffer) return;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return;
    for (uint32_t i = 0; i < DEBUG_FONT_BYTES; ++i) {
        // Kept as an int until after the EOF test, so a data byte of 0xFF isn't mistaken for the
        // end of the file.
        const int c = std::fgetc(file);
        if (c == EOF) break;
        buffer[i] = uint8_t(c);
    }
    std::fclose(file);
}

} // namespace Zarngen
