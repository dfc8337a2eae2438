// Copies between images with pixel-format conversion, colour key and depth conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/image/clip_rect.h"
#include "engine/image/image.h"

namespace Zarngen {

// Locks what is not locked (destination for writing, source for reading), blits, unlocks what
// it locked. Images already locked are used as they are and stay locked.
void CopyImage(CImage& destination, CImage& source);
void CopyImageKeyed(CImage& destination, CImage& source, uint32_t key);
void LockAndBlit(CImage& destination, CImage& source, bool keyed, uint32_t key);
void CopyImagePaletted(CImage& destination, CImage& source, CImage& palette);
void CopyImagePalettedKeyed(CImage& destination, CImage& source, CImage& palette, uint32_t key);
void LockAndBlitPaletted(CImage& destination, CImage& source, CImage& palette, bool keyed, uint32_t key);

// Copies the top-left min(width) x min(height) pixels of two locked images: straight copy for
// equal formats without a key, colour kernels for rgb to rgb, palette lookup for an 8-bit
// paletted source with an rgb palette, depth conversion for depth to depth; any other pair of
// formats copies nothing.
void BlitImage(CImage& destination, const CImage& source, const CImage* palette, bool keyed, uint32_t key);

// Float depth to integer depth (x 2^31 into 32 bits, x 65535 into 16 bits) or to 16-bit
// floating depth (exponent in bits 11 to 15, 11 mantissa bits).
void ConvertDepthImage(CImage& destination, const CImage& source);

// Copies a block between images of the same format. Both rectangles are clipped to their
// images; a cut on one side shifts the other image's start by the same amount.
void BlitImageRect(CImage& destination, const ClipRect& destinationRect, const CImage& source,
                   const ClipRect& sourceRect);
void LockAndBlitRect(CImage& destination, const ClipRect& destinationRect, CImage& source,
                     const ClipRect& sourceRect);

// Header of a bitmap shown in a window (the 40-byte device-independent bitmap header).
struct BitmapHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0; // negative: rows run top-down
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 1;
    int32_t yPelsPerMeter = 1;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
};

// A bitmap header with its colour table (entries 0x00RRGGBB), as an image may carry it.
struct BitmapInfo {
    BitmapHeader header;
    uint32_t colours[256] = {};
};

// Debug views, drawn 1:1 at the top-left corner of the window's client area through the window
// layer; nothing is shown when the handle is not the window.
// The whole image in its own pixel format (an 8-bit image without a colour table shows black).
void ShowPlainImageInWindow(void* window, CImage& image);
// The image's bits read as info says: 8 bits through the colour table, 16 bits as x1r5g5b5, 24 and
// 32 bits as blue, green, red bytes; rows top-down when the height is negative, else bottom-up.
// The header's size is cut to the image's; a bit count other than the image's shows nothing.
void ShowImageInWindow(void* window, CImage& image, const BitmapInfo& info);

} // namespace Zarngen
