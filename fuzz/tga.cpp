// Reads arbitrary bytes as a TGA picture the way the picture loader does, then converts it.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/image/blit.h"
#include "engine/image/mip_image.h"
#include "engine/image/tga.h"

using namespace Zarngen;

// Takes a TGA picture through header, colour map and pixels, copies it into an A4R4G4B4 texture
// and writes that out. The stream is read strictly in that order, and a failed read ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    TgaHeader header;
    if (!ReadTgaHeader(stream, header)) return 0;
    // Bounds the pixel count before the images are built; 1024 x 256 just passes.
    if (uint32_t(header.width) * header.height > 512 * 512) return 0;
    CMipImage palette(header.colorMapLength, 1, TgaColorMapFormat(header), 0, 1);
    CMipImage image(header.width, header.height, TgaImageFormat(header), 0, 1);
    if (!ReadTgaColorMap(stream, header, palette)) return 0;
    if (!ReadTga(stream, header, image)) return 0;
    CMipImage texture(header.width, header.height, PixelFormatFromId(PF_A4R4G4B4), 0, 1);
    if (image.format.Has(PIXEL_PALETTED))
        CopyImagePalettedKeyed(texture, image, palette, 0);
    else
        CopyImageKeyed(texture, image, 0);
    std::ostringstream out;
    WriteTga(out, texture);
    return 0;
}
