// Pixel layouts: the format value, the table of named formats and the channel helpers.
#pragma once

#include <cstdint>
#include <string>

namespace Zarngen {

// Bits of CPixelFormat::flags.
enum PixelFormatFlags : uint32_t {
    PIXEL_RGB = 0x1,
    PIXEL_YUV = 0x2,
    PIXEL_ALPHA = 0x4,
    PIXEL_DEPTH = 0x8,
    PIXEL_COMPRESSED = 0x10,
    PIXEL_FOURCC = 0x20,
    PIXEL_PALETTED = 0x40,
    PIXEL_INTENSITY = 0x80,
    PIXEL_LUMINANCE = 0x100,
    PIXEL_STENCIL = 0x200,
    PIXEL_BUMP = 0x400,
    PIXEL_INTEGER = 0x800,
};

// Ids of the rows of TabPixelFormat.
enum PixelFormatId : uint32_t {
    PF_UNKNOWN = 128,
    PF_PALETTE1 = 129,
    PF_PALETTE2 = 130,
    PF_PALETTE4 = 131,
    PF_PALETTE8 = 132,
    PF_PALETTE16 = 133,
    PF_R3G3B2 = 134,
    PF_B3G3R2 = 135,
    PF_R5G5B5 = 136,
    PF_B5G5R5 = 137,
    PF_R5G6B5 = 138,
    PF_B5G6R5 = 139,
    PF_A4R4G4B4 = 140,
    PF_R4G4B4A4 = 141,
    PF_A1R5G5B5 = 142,
    PF_R8G8B8 = 148,
    PF_B8G8R8 = 149,
    PF_X8R8G8B8 = 150,
    PF_X8B8G8R8 = 151,
    PF_R8G8B8X8 = 152,
    PF_B8G8R8X8 = 153,
    PF_A8R8G8B8 = 154,
    PF_A8B8G8R8 = 155,
    PF_L8 = 158,
    PF_A8L8 = 159,
    PF_L8A8 = 160,
    PF_D16 = 161,
    PF_D24 = 162,
    PF_D24X8 = 163,
    PF_X8D24 = 164,
    PF_D32 = 165,
    PF_Z16 = 166,
    PF_Z24 = 167,
    PF_Z32 = 168,
    PF_S8 = 169,
    PF_S16 = 170,
    PF_S24 = 171,
    PF_S32 = 172,
    PF_D15S1 = 173,
    PF_S1D15 = 174,
    PF_D24S8 = 175,
    PF_S8D24 = 176,
    PF_DXT1 = 177,
    PF_DXT2 = 178,
    PF_DXT3 = 179,
    PF_DXT4 = 180,
    PF_DXT5 = 181,
};

// Seven words describing a pixel layout; masks are those of the whole pixel read as a
// little-endian integer of its bits-per-pixel width.
struct CPixelFormat {
    uint32_t flags = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t fourCC = 0; // first character in the least significant byte
    uint32_t maskR = 0;  // stencil bits in stencil formats
    uint32_t maskG = 0;
    uint32_t maskB = 0; // luminance bits in luminance formats
    uint32_t maskA = 0; // depth bits in depth formats

    // All words 0: the "unknown" layout.
    CPixelFormat& Clear();
    // Copies the table row of the id; an id with no row leaves the format unchanged.
    CPixelFormat& FromId(uint32_t id);
    CPixelFormat& Set(uint32_t bpp, uint32_t flagWord, uint32_t fourcc, uint32_t r, uint32_t g, uint32_t b,
                      uint32_t a);
    // Id of the first table row equal in all seven words, else 128.
    uint32_t GetId() const;
    bool Equals(const CPixelFormat& other) const;
    bool operator==(const CPixelFormat& other) const { return Equals(other); }

    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    uint32_t BytesPerPixel() const { return bitsPerPixel / 8; }
};

struct PixelFormatRow {
    uint32_t id;
    const char* name;
    uint32_t flags;
    uint32_t bitsPerPixel;
    uint32_t fourCC;
    uint32_t maskR;
    uint32_t maskG;
    uint32_t maskB;
    uint32_t maskA;
};

constexpr int MAX_PIXEL_FORMAT = 47;
extern const PixelFormatRow TabPixelFormat[MAX_PIXEL_FORMAT];

// A format made from an id in one expression.
inline CPixelFormat PixelFormatFromId(uint32_t id) {
    return CPixelFormat{}.FromId(id);
}

// The row's name when the format is in the table, else "unknown : ..." with its words.
std::string PixelFormatDescription(const CPixelFormat& format);

// Number of contiguous 1 bits from the lowest set bit; 0 for an empty mask.
uint32_t MaskBitCount(uint32_t mask);
// Index of the lowest set bit; 0 for an empty mask.
uint32_t MaskShift(uint32_t mask);

// Logical right shift by n when n > 0, left shift by -n when n < 0; shifts of 32 or more give 0.
inline uint32_t ShiftSigned(uint32_t value, int32_t n) {
    if (n >= 32 || n <= -32) return 0;
    if (n > 0) return value >> n;
    if (n < 0) return value << -n;
    return value;
}

// Pixel value of an 0x00RRGGBB colour: top bits of each channel, no alpha. Paletted formats
// take the word as the index; formats without rgb give 0.
uint32_t ColorToPixel(const CPixelFormat& format, const uint32_t& color);

// Moves a pixel value from one mask layout to another, top bit of each channel onto the top bit
// of the destination channel; channels the source lacks are 0.
uint32_t ConvertPixel(const CPixelFormat& destination, const CPixelFormat& source, uint32_t pixel);

} // namespace Zarngen
