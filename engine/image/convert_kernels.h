// Pixel conversion kernels: one per pair of pixel sizes, over the top-left
// min(width) x min(height) pixels of two locked images.
#pragma once

#include <cstdint>

#include "engine/image/image.h"

namespace Zarngen {

// Colour kernels: source and destination both rgb. Each channel's top bit lands on the
// destination channel's top bit. A source with alpha keeps its alpha (the key is ignored); a
// source without alpha comes out opaque, or 0 where a keyed pixel equals the key.
void ConvertRgb8To8(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb8To16(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb8To24(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb8To32(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb16To8(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb16To16(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb16To24(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb16To32(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb24To8(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb24To16(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb24To24(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb24To32(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb32To8(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb32To16(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb32To24(CImage& dst, const CImage& src, bool keyed, uint32_t key);
void ConvertRgb32To32(CImage& dst, const CImage& src, bool keyed, uint32_t key);

// Palette kernels: 8-bit indices looked up in a row of rgb entries (entry i at palette bits +
// i x entry size). An index past the palette's width x height entries gives 0.
void ConvertPalette16To8(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette16To16(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette16To24(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette16To32(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette24To8(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette24To16(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette24To24(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette24To32(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette32To8(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette32To16(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette32To24(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);
void ConvertPalette32To32(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key);

using RgbKernel = void (*)(CImage&, const CImage&, bool, uint32_t);
using PaletteKernel = void (*)(CImage&, const CImage&, const CImage&, bool, uint32_t);

// The kernel for pixel sizes in bits (8, 16, 24 or 32), or null for any other size.
RgbKernel FindRgbKernel(uint32_t sourceBits, uint32_t destinationBits);
// The kernel for palette entry and destination sizes in bits, or null.
PaletteKernel FindPaletteKernel(uint32_t paletteBits, uint32_t destinationBits);

} // namespace Zarngen
