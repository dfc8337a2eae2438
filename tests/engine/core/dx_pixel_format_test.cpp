// Conversions between CPixelFormat and the driver's pixel-format record.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/direct_draw_surface.h"
#include "engine/image/pixel_format.h"

using namespace Zarngen;

// The table formats that do not survive ToDDPixelFormat then
// FromDDPixelFormat, each for the reason the conversion rules give.
const std::map<std::string, std::string> NotRoundTripping = {
    // The depth bit count sent is the run of the depth mask (24), and the
    // way back takes that count as the pixel size: 32 bits come back as 24.
    {"d24x8", "depth run 24 in a 32-bit pixel"},
    {"x8d24", "depth run 24 in a 32-bit pixel"},
    // The integer flag (0x800) has no counterpart in the record.
    {"z16", "integer flag not carried"},
    {"z24", "integer flag not carried"},
    {"z32", "integer flag not carried"},
    // 16-bit palettes get no palette-index flag: they come back as rgb.
    {"palette16", "no palette-index flag for 16 bits"},
    // Stencil alone sets no bit count: the pixel size comes back as 0.
    {"s8", "stencil only"},
    {"s16", "stencil only"},
    {"s24", "stencil only"},
    {"s32", "stencil only"},
    // Depth and stencil: the bit count sent is the depth run, shorter than
    // the pixel.
    {"d24s8", "depth run 24 in 32 bits"},
    {"s8d24", "depth run 24 in 32 bits"},
    {"s1d15", "depth run 15 in 16 bits"},
    {"d15s1", "depth run 15 in 16 bits"},
};

TEST(DDPixelFormat, RoundTripKeepsEveryTableFormatExceptTheExplainedOnes) {
    int kept = 0;
    for (const PixelFormatRow& row : TabPixelFormat) {
        const CPixelFormat format = PixelFormatFromId(row.id);
        const CPixelFormat back = FromDDPixelFormat(ToDDPixelFormat(format));
        const bool expectedToFail = NotRoundTripping.count(row.name) != 0;
        EXPECT_EQ(back == format, !expectedToFail) << row.name;
        kept += back == format;
    }
    EXPECT_EQ(kept, MAX_PIXEL_FORMAT - int(NotRoundTripping.size()));
}

TEST(DDPixelFormat, RecordFieldsFollowTheFormatFlags) {
    struct Case {
        uint32_t id;
        uint32_t flags, fourCC, bitCount, r, g, b, a;
    } cases[] = {
        {PF_A1R5G5B5, 0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
        {PF_A8L8, 0x20001, 0, 16, 0xFF, 0, 0, 0xFF00},     // luminance in the red field
        {PF_D16, 0x400, 0, 16, 0, 0xFFFF, 0, 0},           // depth mask in the green field
        {PF_D24X8, 0x400, 0, 24, 0, 0xFFFFFF00, 0, 0},     // bit count = depth run
        {PF_D24S8, 0x4400, 0, 24, 8, 0xFFFFFF00, 0xFF, 0}, // stencil depth in red, mask in blue
        {PF_PALETTE4, 0x48, 0, 4, 0, 0, 0, 0},
        {PF_PALETTE16, 0x40, 0, 16, 0, 0, 0, 0},
        {PF_DXT3, 0x4, 0x33545844, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const platform::PixelFormatDesc d = ToDDPixelFormat(PixelFormatFromId(c.id));
        EXPECT_EQ(d.size, 32u);
        EXPECT_EQ(d.flags, c.flags) << c.id;
        EXPECT_EQ(d.fourCC, c.fourCC) << c.id;
        EXPECT_EQ(d.bitCount, c.bitCount) << c.id;
        EXPECT_EQ(d.redMask, c.r) << c.id;
        EXPECT_EQ(d.greenMask, c.g) << c.id;
        EXPECT_EQ(d.blueMask, c.b) << c.id;
        EXPECT_EQ(d.alphaMask, c.a) << c.id;
    }
}

TEST(DDPixelFormat, FromRecordRules) {
    platform::PixelFormatDesc d;
    // Palette-index flags win over the masks.
    d.flags = platform::pf::Rgb | platform::pf::PaletteIndexedTo8;
    d.bitCount = 8;
    d.redMask = 0xE0;
    CPixelFormat f = FromDDPixelFormat(d);
    EXPECT_EQ(f.flags, uint32_t(PIXEL_PALETTED));
    EXPECT_EQ(f.maskR, 0u);
    // Z pixels: depth mask from the bit count.
    d = {};
    d.flags = platform::pf::ZPixels;
    d.bitCount = 16;
    f = FromDDPixelFormat(d);
    EXPECT_EQ(f.flags, uint32_t(PIXEL_DEPTH));
    EXPECT_EQ(f.maskA, 0xFFFFu);
    d.bitCount = 32;
    EXPECT_EQ(FromDDPixelFormat(d).maskA, 0xFFFFFFFFu);
    // Bump formats.
    d = {};
    d.flags = platform::pf::BumpLuminance;
    EXPECT_EQ(FromDDPixelFormat(d).flags, uint32_t(PIXEL_BUMP | PIXEL_LUMINANCE));
    d.flags = platform::pf::BumpDuDv;
    EXPECT_EQ(FromDDPixelFormat(d).flags, uint32_t(PIXEL_BUMP));
}
