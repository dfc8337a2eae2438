// TGA pictures over byte streams: colour-mapped and true-colour, raw and run-length encoded.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "engine/image/image.h"

namespace Zarngen {

// The 18-byte file header.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0; // 1 colour-mapped, 2 true colour, 9 and 10 their run-length forms
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0; // bits per entry
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0; // 0x20: top row first
};

constexpr uint32_t TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_TOP_ROW_FIRST = 0x20;

// Reads the header and skips the id field. False when the stream ends inside the header (the
// missing bytes read as 0).
bool ReadTgaHeader(std::istream& stream, TgaHeader& header);

// Image format by pixel depth: 8 palette8; 15, 16 palette16 with a colour map, else r5g5b5;
// 24 r8g8b8; 32 a8r8g8b8; any other depth the unknown format.
CPixelFormat TgaImageFormat(const TgaHeader& header);
// Palette format by colour map entry size: 8 r3g3b2; 15, 16 r5g5b5; 24 r8g8b8; 32 a8r8g8b8.
CPixelFormat TgaColorMapFormat(const TgaHeader& header);

// For colour-mapped types, reads the map into the locked palette image: entry k goes to
// palette index first + k; entries past the palette are read and dropped, entries the stream
// lacks are 0. False, reading nothing, when the first index exceeds the length or the palette's
// entry size does not match the file's. Other types read nothing.
bool ReadTgaColorMap(std::istream& stream, const TgaHeader& header, CImage& palette);

// Reads the pixels into a locked image at least as wide and high as the header whose pixel size
// matches the file's. A true-colour file's colour map is skipped. A file cut short keeps the rows
// read so far and zero-fills the rest of the header's area. False, with the image untouched,
// for an image type other than 1, 2, 9, 10 or a header that does not fit the image.
bool ReadTga(std::istream& stream, const TgaHeader& header, CImage& image);

// Header, then pixels; a colour-mapped file's map is skipped.
bool ReadTgaFile(std::istream& stream, CImage& image);
// Header, colour map into the palette, then pixels.
bool ReadTgaFileWithColorMap(std::istream& stream, CImage& image, CImage& palette);

// Writes the image as an uncompressed 16-bit (r5g5b5) TGA, top row first. The image may be
// locked or not. False when the stream failed.
bool WriteTga(std::ostream& stream, CImage& image);
// The same as an uncompressed 32-bit (a8r8g8b8) TGA with 8 alpha bits.
bool WriteTga32(std::ostream& stream, CImage& image);

} // namespace Zarngen
