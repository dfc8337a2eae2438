/*
 * Decodes TGA bytes into an r5g5b5 image, reading header, colour map and pixels in stream order.
 * The output is created only after these reads succeed, so a refused picture leaves it untouched.
 */
#include "patcher/patch_bitmap.h"

#include "engine/core/binary_stream.h"
#include "engine/image/blit.h"
#include "engine/image/mip_image.h"
#include "engine/image/tga.h"

namespace vorlpatch {

using namespace Zarngen;

bool DecodeBitmap(std::span<const uint8_t> tga, CMemoryImage& out) {
    CMemoryInputStream stream(tga);
    TgaHeader header;
    if (!ReadTgaHeader(stream, header)) return false;
    // Checked before the images are built, as TGA sides can reach 65535.
    if (header.width == 0 || header.height == 0 || header.width > MAX_BITMAP_SIDE ||
        header.height > MAX_BITMAP_SIDE)
        return false;
    const CPixelFormat format = TgaImageFormat(header);
    if (format.bitsPerPixel == 0) return false;
    const bool paletted = format.Has(PIXEL_PALETTED);
    // For a picture without a palette this is a 1 by 1 placeholder that is never read.
    CMipImage palette(paletted ? header.colorMapLength : 1, 1, TgaColorMapFormat(header), 0, 1);
    CMipImage image(header.width, header.height, format, 0, 1);
    if (paletted && (header.colorMapLength == 0 || !ReadTgaColorMap(stream, header, palette))) return false;
    if (!ReadTga(stream, header, image)) return false;
    out.Create(header.width, header.height, PixelFormatFromId(PF_R5G5B5));
    if (paletted)
        CopyImagePaletted(out, image, palette);
    else
        CopyImage(out, image);
    return true;
}

} // namespace vorlpatch
