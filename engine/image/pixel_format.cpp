// The format table and the per-format helpers.
#include "engine/image/pixel_format.h"

#include <cstdio>

namespace Zarngen {

// Names pixel layouts and moves colours between them. The table ties an id and a name to seven
// layout words; FromId copies a row into a format, while GetId and the description search for the
// row that equals a format. The colour helpers don't use the table: they work out shifts from the
// channel masks alone, so they also serve layouts that have no row.
const PixelFormatRow TabPixelFormat[MAX_PIXEL_FORMAT] = {
    {128, "unknown", 0x0, 0, 0, 0, 0, 0, 0},
    {129, "palette1", 0x40, 1, 0, 0, 0, 0, 0},
    {130, "palette2", 0x40, 2, 0, 0, 0, 0, 0},
    {131, "palette4", 0x40, 4, 0, 0, 0, 0, 0},
    {132, "palette8", 0x40, 8, 0, 0, 0, 0, 0},
    {133, "palette16", 0x40, 16, 0, 0, 0, 0, 0},
    {134, "r3g3b2", 0x1, 8, 0, 0xE0, 0x1C, 0x3, 0},
    {135, "b3g3r2", 0x1, 8, 0, 0x3, 0x1C, 0xE0, 0},
    {136, "r5g5b5", 0x1, 16, 0, 0x7C00, 0x3E0, 0x1F, 0},
    {137, "b5g5r5", 0x1, 16, 0, 0x1F, 0x3E0, 0x7C00, 0},
    {138, "r5g6b5", 0x1, 16, 0, 0xF800, 0x7E0, 0x1F, 0},
    {139, "b5g6r5", 0x1, 16, 0, 0x1F, 0x7E0, 0xF800, 0},
    {140, "a4r4g4b4", 0x5, 16, 0, 0xF00, 0xF0, 0xF, 0xF000},
    {141, "r4g4b4a4", 0x5, 16, 0, 0xF000, 0xF00, 0xF0, 0xF},
    {142, "a1r5g5b5", 0x5, 16, 0, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {148, "r8g8b8", 0x1, 24, 0, 0xFF0000, 0xFF00, 0xFF, 0},
    {149, "b8g8r8", 0x1, 24, 0, 0xFF, 0xFF00, 0xFF0000, 0},
    {150, "x8r8g8b8", 0x1, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0},
    {151, "x8b8g8r8", 0x1, 32, 0, 0xFF, 0xFF00, 0xFF0000, 0},
    {152, "r8g8b8x8", 0x1, 32, 0, 0xFF000000, 0xFF0000, 0xFF00, 0},
    {153, "b8g8r8x8", 0x1, 32, 0, 0xFF00, 0xFF0000, 0xFF000000, 0},
    {154, "a8r8g8b8", 0x5, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {155, "a8b8g8r8", 0x5, 32, 0, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {158, "l8", 0x100, 8, 0, 0, 0, 0xFF, 0},
    {159, "a8l8", 0x104, 16, 0, 0, 0, 0xFF, 0xFF00},
    {160, "l8a8", 0x104, 16, 0, 0, 0, 0xFF00, 0xFF},
    {161, "d16", 0x8, 16, 0, 0, 0, 0, 0xFFFF},
    {162, "d24", 0x8, 24, 0, 0, 0, 0, 0xFFFFFF},
    {163, "d24x8", 0x8, 32, 0, 0, 0, 0, 0xFFFFFF00},
    {164, "x8d24", 0x8, 32, 0, 0, 0, 0, 0xFFFFFF},
    {165, "d32", 0x8, 32, 0, 0, 0, 0, 0xFFFFFFFF},
    {166, "z16", 0x808, 16, 0, 0, 0, 0, 0xFFFF},
    {167, "z24", 0x808, 24, 0, 0, 0, 0, 0xFFFFFF},
    {168, "z32", 0x808, 32, 0, 0, 0, 0, 0xFFFFFFFF},
    {169, "s8", 0x200, 8, 0, 0xFF, 0, 0, 0},
    {170, "s16", 0x200, 16, 0, 0xFFFF, 0, 0, 0},
    {171, "s24", 0x200, 24, 0, 0xFFFFFF, 0, 0, 0},
    {172, "s32", 0x200, 32, 0, 0xFFFFFFFF, 0, 0, 0},
    {175, "d24s8", 0x208, 32, 0, 0xFF, 0, 0, 0xFFFFFF00},
    {176, "s8d24", 0x208, 32, 0, 0xFF000000, 0, 0, 0xFFFFFF},
    {174, "s1d15", 0x208, 16, 0, 0x8000, 0, 0, 0x7FFF},
    {173, "d15s1", 0x208, 16, 0, 0x1, 0, 0, 0xFFFE},
    {177, "dxt1", 0x20, 0, 0x31545844, 0, 0, 0, 0},
    {178, "dxt2", 0x20, 0, 0x32545844, 0, 0, 0, 0},
    {179, "dxt3", 0x20, 0, 0x33545844, 0, 0, 0, 0},
    {180, "dxt4", 0x20, 0, 0x34545844, 0, 0, 0, 0},
    {181, "dxt5", 0x20, 0, 0x35545844, 0, 0, 0, 0},
};

namespace {

// Flags must match as well as masks: d16 and z16 differ only in flag 0x800.
bool RowEquals(const PixelFormatRow& row, const CPixelFormat& f) {
    return row.flags == f.flags && row.bitsPerPixel == f.bitsPerPixel && row.fourCC == f.fourCC &&
           row.maskR == f.maskR && row.maskG == f.maskG && row.maskB == f.maskB && row.maskA == f.maskA;
}

// Returns a pointer into the constant table, which stays valid for the whole run, or null when no
// row matches. A cleared format does match, on the first row.
const PixelFormatRow* FindRow(const CPixelFormat& f) {
    for (const PixelFormatRow& row : TabPixelFormat)
        if (RowEquals(row, f)) return &row;
    return nullptr;
}

// Indexed by bit number, so the order must follow the flag bits. Each word ends in a space because
// they are simply joined: flags 0x5 give "rgb alpha ".
const char* const FlagWords[12] = {"rgb ",        "yuv ",     "alpha ",    "depth ",
                                   "compressed ", "fourcc ",  "paletted ", "intensity ",
                                   "luminance ",  "stencil ", "bump ",     "integer "};

} // namespace

CPixelFormat& CPixelFormat::Clear() {
    *this = CPixelFormat{};
    return *this;
}

CPixelFormat& CPixelFormat::FromId(uint32_t id) {
    // Searched and not indexed, since the ids have gaps and the last stencil rows are out of
    // order.
    for (const PixelFormatRow& row : TabPixelFormat) {
        if (row.id == id) {
            Set(row.bitsPerPixel, row.flags, row.fourCC, row.maskR, row.maskG, row.maskB, row.maskA);
            break;
        }
    }
    return *this;
}

CPixelFormat& CPixelFormat::Set(uint32_t bpp, uint32_t flagWord, uint32_t fourcc, uint32_t r, uint32_t g,
                                uint32_t b, uint32_t a) {
    flags = flagWord;
    bitsPerPixel = bpp;
    fourCC = fourcc;
    maskR = r;
    maskG = g;
    maskB = b;
    maskA = a;
    return *this;
}

uint32_t CPixelFormat::GetId() const {
    const PixelFormatRow* row = FindRow(*this);
    // The same id comes back for a cleared format and for a layout without a row, so the caller
    // can't tell them apart by it.
    return row ? row->id : uint32_t(PF_UNKNOWN);
}

bool CPixelFormat::Equals(const CPixelFormat& o) const {
    return flags == o.flags && bitsPerPixel == o.bitsPerPixel && fourCC == o.fourCC && maskR == o.maskR &&
           maskG == o.maskG && maskB == o.maskB && maskA == o.maskA;
}

std::string PixelFormatDescription(const CPixelFormat& f) {
    if (const PixelFormatRow* row = FindRow(f)) return row->name;
    char text[256];
    const char* name = TabPixelFormat[0].name;
    if (f.Has(PIXEL_FOURCC)) {
        // Takes the characters from the lowest byte up, so 0x31545844 prints as DXT1.
        auto ch = [&](int i) { return char((f.fourCC >> (8 * i)) & 0xFF); };
        std::snprintf(text, sizeof text, "%s : bpp %d, fourCC %c%c%c%c, r %x, g %x, b %x, a %x", name,
                      int(f.bitsPerPixel), ch(0), ch(1), ch(2), ch(3), unsigned(f.maskR), unsigned(f.maskG),
                      unsigned(f.maskB), unsigned(f.maskA));
    } else {
        std::string words;
        // The limit matches the twelve entries of FlagWords; higher bits show only in the hex
        // value.
        for (int bit = 0; bit < 12; ++bit)
            if (f.flags & (1u << bit)) words += FlagWords[bit];
        std::snprintf(text, sizeof text, "%s : %s(%x), bpp %d, r %x, g %x, b %x, a %x", name, words.c_str(),
                      unsigned(f.flags), int(f.bitsPerPixel), unsigned(f.maskR), unsigned(f.maskG),
                      unsigned(f.maskB), unsigned(f.maskA));
    }
    return text;
}

uint32_t MaskShift(uint32_t mask) {
    // Without this the loop below would never end, as a zero mask has no set bit to stop at.
    if (mask == 0) return 0;
    uint32_t shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Brings the lowest set bit down to bit 0 and counts until the first 0. Mask 0x7E0 gives 6, while
// 0xF0F gives 4 because the upper group lies behind a gap.
uint32_t MaskBitCount(uint32_t mask) {
    if (mask == 0) return 0;
    mask >>= MaskShift(mask);
    uint32_t count = 0;
    while (mask & 1u) {
        mask >>= 1;
        ++count;
    }
    return count;
}

uint32_t ColorToPixel(const CPixelFormat& format, const uint32_t& color) {
    // Tested before rgb so that an index passes through unshifted.
    if (format.Has(PIXEL_PALETTED)) return color;
    if (!format.Has(PIXEL_RGB)) return 0;
    // The part stays at its place in the colour, and top is the bit just above it. Shifting by top
    // - n leaves the n highest bits, which then move up to the mask. For r5g6b5, 0xFF8040 gives
    // red 0xF800, green 0x400 and blue 0x8, together 0xFC08.
    auto channel = [&](uint32_t part, int32_t top, uint32_t mask) {
        int32_t n = int32_t(MaskBitCount(mask));
        if (n == 0) return 0u;
        return ShiftSigned(part, top - n) << MaskShift(mask);
    };
    return channel(color & 0xFF, 8, format.maskB) | channel(color & 0xFF00, 16, format.maskG) |
           channel(color & 0xFF0000, 24, format.maskR);
}

// Works on masks only and never looks at the flags. Whatever a format keeps in a mask field goes
// to the same field of the other, so l8 converted to r8g8b8 fills blue alone.
uint32_t ConvertPixel(const CPixelFormat& destination, const CPixelFormat& source, uint32_t pixel) {
    auto channel = [&](uint32_t sm, uint32_t dm) {
        // The bit just above the source channel, less the destination's width. Red from r5g6b5 to
        // x8r8g8b8 gives 16 - 8 = 8, so 0xF800 becomes 0xF8 and then 0xF80000. Blue gives 5 - 8 =
        // -3, a left shift. The new low bits stay 0, so full red ends at 0xF8 and not 0xFF.
        int32_t s = int32_t(MaskShift(sm) + MaskBitCount(sm)) - int32_t(MaskBitCount(dm));
        return (ShiftSigned(pixel & sm, s) << MaskShift(dm)) & dm;
    };
    return channel(source.maskR, destination.maskR) | channel(source.maskG, destination.maskG) |
           channel(source.maskB, destination.maskB) | channel(source.maskA, destination.maskA);
}

} // namespace Zarngen
