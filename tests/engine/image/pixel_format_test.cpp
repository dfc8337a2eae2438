#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/image/pixel_format.h"

using namespace Zarngen;

TEST(PixelFormat, TableHasDistinctIdsAndFormats) {
    std::set<uint32_t> ids;
    std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> words;
    for (const PixelFormatRow& row : TabPixelFormat) {
        ids.insert(row.id);
        words.insert({row.flags, row.bitsPerPixel, row.fourCC, row.maskR, row.maskG, row.maskB, row.maskA});
        EXPECT_GE(row.id, 128u);
        EXPECT_LE(row.id, 181u);
        // Every row is found again by its own words.
        CPixelFormat f = PixelFormatFromId(row.id);
        EXPECT_EQ(f.GetId(), row.id) << row.name;
        EXPECT_EQ(PixelFormatDescription(f), row.name);
    }
    EXPECT_EQ(ids.size(), size_t(MAX_PIXEL_FORMAT));
    EXPECT_EQ(words.size(), size_t(MAX_PIXEL_FORMAT));
    for (uint32_t missing : {143u, 144u, 145u, 146u, 147u, 156u, 157u})
        EXPECT_EQ(ids.count(missing), 0u);
    EXPECT_EQ(TabPixelFormat[38].id, 175u);
    EXPECT_EQ(TabPixelFormat[41].id, 173u);
}

TEST(PixelFormat, FromIdAndGetId) {
    CPixelFormat f;
    f.FromId(PF_R5G6B5);
    const CPixelFormat before = f;
    EXPECT_EQ(f.FromId(143).GetId(), 138u); // no row: unchanged
    EXPECT_TRUE(f.Equals(before));
    EXPECT_TRUE(f.FromId(0).Equals(before));
    EXPECT_EQ(f.FromId(128).GetId(), 128u);
    EXPECT_TRUE(f.Equals(CPixelFormat{}));

    EXPECT_EQ(CPixelFormat{}.GetId(), 128u);
    CPixelFormat g;
    g.Set(16, PIXEL_RGB, 0, 0xF800, 0x7E0, 0x1F, 0);
    EXPECT_EQ(g.GetId(), 138u);
    g.maskA = 0x8000;
    EXPECT_EQ(g.GetId(), 128u);

    CPixelFormat dxt = PixelFormatFromId(PF_DXT3);
    EXPECT_EQ(dxt.fourCC, 0x33545844u);
    EXPECT_EQ(dxt.bitsPerPixel, 0u);
}

TEST(PixelFormat, DescriptionOfFormatsOutsideTheTable) {
    CPixelFormat f;
    f.Set(16, PIXEL_RGB, 0, 0x7C00, 0x3E0, 0x1F, 0x8000);
    EXPECT_EQ(PixelFormatDescription(f), "unknown : rgb (1), bpp 16, r 7c00, g 3e0, b 1f, a 8000");
    f.Set(32, PIXEL_DEPTH | PIXEL_STENCIL | PIXEL_INTEGER, 0, 0xF, 0, 0, 0xFFF0);
    EXPECT_EQ(PixelFormatDescription(f),
              "unknown : depth stencil integer (a08), bpp 32, r f, g 0, b 0, a fff0");
    f.Set(16, 0, 0, 1, 2, 4, 8);
    EXPECT_EQ(PixelFormatDescription(f), "unknown : (0), bpp 16, r 1, g 2, b 4, a 8");
    f.Set(8, PIXEL_FOURCC, 0x34333231, 0, 0, 0, 0);
    EXPECT_EQ(PixelFormatDescription(f), "unknown : bpp 8, fourCC 1234, r 0, g 0, b 0, a 0");
}

TEST(PixelFormat, ColorToPixel) {
    const uint32_t color = 0x00FF8040;
    struct Case {
        uint32_t id;
        uint32_t expected;
    } cases[] = {
        {PF_R5G6B5, 0xFC08},
        {PF_A4R4G4B4, 0xF84},
        {PF_A8R8G8B8, 0xFF8040},
        {PF_PALETTE8, color},
        {PF_L8, 0},
        {PF_D16, 0},
        {PF_R8G8B8, 0xFF8040},
        {PF_B8G8R8, 0x4080FF},
        {PF_R3G3B2, 0xE0 | 0x10 | 0x1},
        {PF_DXT1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToPixel(PixelFormatFromId(c.id), color), c.expected) << c.id;
    // The top byte is ignored; alpha stays 0.
    const uint32_t withAlpha = 0xFFFF8040;
    EXPECT_EQ(ColorToPixel(PixelFormatFromId(PF_A8R8G8B8), withAlpha), 0xFF8040u);
}

TEST(PixelFormat, ConvertPixel) {
    const CPixelFormat r5g6b5 = PixelFormatFromId(PF_R5G6B5);
    const CPixelFormat a8r8g8b8 = PixelFormatFromId(PF_A8R8G8B8);
    const CPixelFormat a1r5g5b5 = PixelFormatFromId(PF_A1R5G5B5);
    EXPECT_EQ(ConvertPixel(a8r8g8b8, r5g6b5, 0xFFFF), 0xF8FCF8u);
    EXPECT_EQ(ConvertPixel(a1r5g5b5, a8r8g8b8, 0x80FF8040), 0xFE08u);
    EXPECT_EQ(ConvertPixel(a1r5g5b5, a8r8g8b8, 0x7FFF8040), 0x7E08u);
    // A channel the destination lacks is dropped, even a full-width one.
    EXPECT_EQ(ConvertPixel(r5g6b5, a8r8g8b8, 0xFF000000), 0u);
    EXPECT_EQ(ConvertPixel(PixelFormatFromId(PF_D32), PixelFormatFromId(PF_Z16), 0xFFFF), 0xFFFF0000u);
}

TEST(PixelFormat, MaskHelpers) {
    struct Case {
        uint32_t mask, count, shift;
    } cases[] = {{0xFFFFFF00, 24, 8}, {0, 0, 0},     {0x41F, 5, 0},      {0x80000000, 1, 31},
                 {0xFFFFFFFF, 32, 0}, {0x7E0, 6, 5}, {0x0F00F000, 4, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(MaskBitCount(c.mask), c.count) << std::hex << c.mask;
        EXPECT_EQ(MaskShift(c.mask), c.shift) << std::hex << c.mask;
    }
    EXPECT_EQ(ShiftSigned(0x80, 3), 0x10u);
    EXPECT_EQ(ShiftSigned(0x80, -3), 0x400u);
    EXPECT_EQ(ShiftSigned(0x80, 0), 0x80u);
    EXPECT_EQ(ShiftSigned(0xFFFFFFFF, 32), 0u);
    EXPECT_EQ(ShiftSigned(0xFFFFFFFF, -32), 0u);
}
