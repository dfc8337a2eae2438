/*
 * Checks how pixels move from one image to another and from an image to a window. A typical test
 * writes known pixels into a small source image, calls a copy function and reads the destination
 * back, looking at pixels that had to stay as well as those that had to change. Memory images
 * serve where just the values matter; recording images add row padding and note lock counts and
 * flags. One sweep compares against a second statement of the channel rule, while the other tests
 * hold literal results. The window tests share the global state of a null window layer, which
 * their fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/image/blit.h"
#include "engine/image/convert_kernels.h"
#include "engine/image/memory_image.h"
#include "engine/image/mip_image.h"
#include "image_test_support.h"
#include "platform/window/window.h"

using namespace Zarngen;
using namespace ImageTest;

namespace {

// Converts a single pixel through the image copy calls, so the choice of kernel is tested together
// with the kernel itself. The destination id comes first, as in CopyImage, while the case table
// below lists the source first.
uint32_t Convert1(uint32_t dstId, uint32_t srcId, uint32_t pixel, bool keyed = false, uint32_t key = 0) {
    CMemoryImage src(1, 1, PixelFormatFromId(srcId));
    CMemoryImage dst(1, 1, PixelFormatFromId(dstId));
    WriteAt(src, 0, 0, pixel);
    if (keyed)
        CopyImageKeyed(dst, src, key);
    else
        CopyImage(dst, src);
    return ReadAt(dst, 0, 0);
}

// The channel rule written from ConvertPixel and the alpha rules.
uint32_t Reference(const CPixelFormat& d, const CPixelFormat& s, uint32_t p, bool keyed, uint32_t key) {
    // A source with alpha carries its own transparency, so the key is not looked at: 0x80FF8040
    // with that same value as key still becomes 0x8F84 in PF_A4R4G4B4.
    if (s.Has(PIXEL_ALPHA)) return ConvertPixel(d, s, p);
    // The key is compared with the raw source pixel, before conversion, and a match clears the
    // whole destination pixel, alpha included. PF_R8G8B8 0x000001 with key 0 does not match,
    // though its colour shrinks to 0, so it ends as opaque 0xF000.
    if (keyed && p == key) return 0;
    // Without source alpha the result is made opaque by setting the full alpha mask. For a
    // destination without alpha the mask has to be 0, or the OR would disturb the colour bits.
    return ConvertPixel(d, s, p) | d.maskA;
}

std::vector<uint32_t> RgbFormatIds() {
    // Built from the flag in the format table, so a new RGB row in TabPixelFormat joins the
    // pairwise test by itself.
    std::vector<uint32_t> ids;
    for (const PixelFormatRow& row : TabPixelFormat)
        if (row.flags & PIXEL_RGB) ids.push_back(row.id);
    return ids;
}

} // namespace

TEST(ConversionKernels, ExamplesOfTheChannelRules) {
    // Channels narrow by dropping low bits and widen by filling with zeros. 0x00FF8040 to
    // PF_R5G6B5 gives 31, 32 and 8, packed as 0xF800 | 0x400 | 8 = 0xFC08. In the other direction
    // 0xFFFF widens to 0xF8FCF8, not to full white, and a single alpha bit widens to 0x80.
    struct Case {
        uint32_t src, dst, pixel;
        // With keyed false the unkeyed copy is called and the key column plays no part.
        bool keyed;
        uint32_t key, expected;
    } cases[] = {
        {PF_A8R8G8B8, PF_A4R4G4B4, 0x80FF8040, false, 0, 0x8F84},
        {PF_X8R8G8B8, PF_R5G6B5, 0x00000000, true, 0, 0x0000},
        {PF_X8R8G8B8, PF_R5G6B5, 0x00FF8040, true, 0, 0xFC08},
        {PF_R5G6B5, PF_X8R8G8B8, 0xFFFF, false, 0, 0xF8FCF8},
        {PF_R5G5B5, PF_A1R5G5B5, 0x7FFF, false, 0, 0xFFFF},
        {PF_A1R5G5B5, PF_A8R8G8B8, 0xFFFF, false, 0, 0x80F8F8F8},
        {PF_A1R5G5B5, PF_A8R8G8B8, 0x7FFF, false, 0, 0x00F8F8F8},
        {PF_R8G8B8, PF_A4R4G4B4, 0x000000, true, 0, 0x0000},
        {PF_R8G8B8, PF_A4R4G4B4, 0x000001, true, 0, 0xF000},
        {PF_R8G8B8, PF_A4R4G4B4, 0xFF8040, true, 0, 0xFF84},
        {PF_A8R8G8B8, PF_A4R4G4B4, 0x00000000, true, 0, 0x0000}, // alpha 0, the key is ignored
        {PF_A8R8G8B8, PF_A4R4G4B4, 0x80FF8040, true, 0x80FF8040, 0x8F84},
        {PF_A8R8G8B8, PF_R5G5B5, 0x12345678, false, 0, 0x194F},
        {PF_R8G8B8, PF_R8G8B8, 0xFF00FF, true, 0xFF00FF, 0},         // 24-bit key, same format: kernel runs
        {PF_R8G8B8, PF_R8G8B8, 0xFF00FF, true, 0x1FF00FF, 0xFF00FF}, // a key above 24 bits never matches
        {PF_R8G8B8, PF_R3G3B2, 0xFF8040, false, 0, 0xF1},
        {PF_R3G3B2, PF_A8R8G8B8, 0xFF, false, 0, 0xFFE0E0C0},
        {PF_R5G6B5, PF_B8G8R8, 0xF800, false, 0, 0x0000F8},
        {PF_R3G3B2, PF_R3G3B2, 0x00, true, 0, 0x00},
        {PF_R3G3B2, PF_B3G3R2, 0xE3, true, 0, 0xC3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert1(c.dst, c.src, c.pixel, c.keyed, c.key), c.expected)
            << PixelFormatDescription(PixelFormatFromId(c.src)) << " -> "
            << PixelFormatDescription(PixelFormatFromId(c.dst)) << " pixel " << std::hex << c.pixel;
}

TEST(ConversionKernels, EveryPairOfRgbFormatsFollowsTheChannelRule) {
    // Covers all sixteen pairs of pixel sizes, with and without a key, over rows with padding.
    std::mt19937 random(7);
    const std::vector<uint32_t> ids = RgbFormatIds();
    // The pairs include each format with itself. Unkeyed, that is a straight copy; with a key it
    // has to follow the channel rule like the other pairs.
    for (uint32_t srcId : ids) {
        for (uint32_t dstId : ids) {
            const CPixelFormat s = PixelFormatFromId(srcId), d = PixelFormatFromId(dstId);
            // Shifting a 32-bit 1 by 32 is undefined in C++, so 32-bit formats get their full mask
            // directly. For 16 bits the expression gives 0xFFFF.
            const uint32_t srcMask = s.bitsPerPixel == 32 ? 0xFFFFFFFF : (1u << s.bitsPerPixel) - 1;
            // The source is 5 x 3 in rows of 7 pixels and the destination 4 x 4 in rows of 6. The
            // copied area is therefore 4 x 3, and each side has to step by its own row length.
            CRecordingImage src(5, 3, s, 7), dst(4, 4, d, 6);
            // Both images are locked once and stay so, since the loops read and write their pixels
            // around the BlitImage calls.
            src.Lock(0);
            dst.Lock(0);
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < 5; ++x)
                    WriteAt(src, x, y, random() & srcMask);
            // Taking the key from a pixel inside the copied area makes at least one pixel match,
            // even in 32-bit formats where a random hit is unlikely.
            const uint32_t key = ReadAt(src, 1, 1);
            for (bool keyed : {false, true}) {
                // Refilling before each run keeps the keyed pass from seeing results of the
                // unkeyed one and gives the untouched area a known value.
                std::fill(dst.Memory().begin(), dst.Memory().end(), 0xEE);
                BlitImage(dst, src, nullptr, keyed, key);
                // The loop runs over the padded width of 6, so it visits the fourth row and the
                // two padding columns as well as the copied block.
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 6; ++x) {
                        // x can be 4 or 5, past the image's width, so the address comes straight
                        // from the 6-pixel row. In a 16-bit format y = 1, x = 4 is byte (6 + 4) *
                        // 2 = 20.
                        const uint8_t* p = dst.Memory().data() + (y * 6 + x) * (d.bitsPerPixel / 8);
                        if (x < 4 && y < 3) {
                            const uint32_t sp = ReadAt(src, x, y);
                            // An unkeyed copy within one format moves the raw pixel, so bits
                            // outside the channel masks survive. Reference rebuilds the pixel from
                            // its channels and could lose them, hence the separate comparison.
                            if (s.Equals(d) && !keyed) {
                                ASSERT_EQ(ReadAt(dst, x, y), sp);
                            } else {
                                ASSERT_EQ(ReadAt(dst, x, y), Reference(d, s, sp, keyed, key))
                                    << srcId << " -> " << dstId << " keyed " << keyed;
                            }
                        } else {
                            ASSERT_EQ(p[0], 0xEE) << "outside the copied area " << srcId << " -> " << dstId;
                        }
                    }
            }
        }
    }
}

TEST(ConversionKernels, KernelTableCoversEverySizePair) {
    for (uint32_t s : {8u, 16u, 24u, 32u})
        for (uint32_t d : {8u, 16u, 24u, 32u})
            EXPECT_NE(FindRgbKernel(s, d), nullptr);
    // A size outside 8, 16, 24 and 32 must yield null, which lets a caller detect an unsupported
    // pair.
    EXPECT_EQ(FindRgbKernel(4, 16), nullptr);
    EXPECT_EQ(FindRgbKernel(16, 0), nullptr);
    // The first argument is the size of a palette entry, not of the index. Entries of 8 bits have
    // no kernel, while destinations of 8 bits do.
    EXPECT_EQ(FindPaletteKernel(8, 16), nullptr);
    for (uint32_t p : {16u, 24u, 32u})
        for (uint32_t d : {8u, 16u, 24u, 32u})
            EXPECT_NE(FindPaletteKernel(p, d), nullptr);
}

TEST(Blit, CopiesTheTopLeftOfTheSmallerImage) {
    CMemoryImage big(640, 480, PixelFormatFromId(PF_R5G6B5));
    // Values grow by 7 per column and 13 per row, so a copy that starts at the wrong place or uses
    // the wrong row length changes what is read back.
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            WriteAt(big, x, y, (x * 7 + y * 13) & 0xFFFF);
    CMemoryImage small(256, 256, PixelFormatFromId(PF_R5G6B5));
    CopyImage(small, big);
    // Steps of 15 and 17 both land on 255, so the last row and the last column are sampled too.
    for (uint32_t y = 0; y < 256; y += 15)
        for (uint32_t x = 0; x < 256; x += 17)
            ASSERT_EQ(ReadAt(small, x, y), (x * 7 + y * 13) & 0xFFFF);
    EXPECT_EQ(ReadAt(small, 255, 255), (255 * 20) & 0xFFFFu);

    // A narrower source: only its width of each destination row changes.
    CMemoryImage wide(8, 2, PixelFormatFromId(PF_PALETTE8));
    // Here width and height are limited by different images: wide has 2 rows of 8 bytes and narrow
    // 4 rows of 3, which leaves 3 bytes in each of 2 rows.
    std::memset(wide.bits, 0x77, 16);
    CMemoryImage narrow(3, 4, PixelFormatFromId(PF_PALETTE8));
    std::memset(narrow.bits, 0x11, 12);
    CopyImage(wide, narrow);
    EXPECT_EQ(std::vector<uint8_t>(wide.bits, wide.bits + 16),
              (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x77, 0x77, 0x77, 0x77, 0x77, 0x11, 0x11, 0x11, 0x77,
                                    0x77, 0x77, 0x77, 0x77}));
}

TEST(Blit, UnsupportedPairsCopyNothing) {
    struct Case {
        uint32_t src, dst;
    } cases[] = {{PF_R5G6B5, PF_L8},   {PF_PALETTE8, PF_R5G6B5},   {PF_L8, PF_R5G6B5}, {PF_R5G6B5, PF_D16},
                 {PF_DXT1, PF_R5G6B5}, {PF_PALETTE4, PF_PALETTE8}, {PF_S8, PF_S16},    {PF_A8L8, PF_L8A8}};
    for (const Case& c : cases) {
        CMemoryImage src(2, 2, PixelFormatFromId(c.src)), dst(2, 2, PixelFormatFromId(c.dst));
        // The null tests cover formats for which an image has no pixel memory. Below 8 bits per
        // pixel the computed size also comes to 0.
        if (src.bits) std::memset(src.bits, 0x3C, 2 * 2 * (src.format.bitsPerPixel / 8));
        if (dst.bits) std::memset(dst.bits, 0xA5, 2 * 2 * (dst.format.bitsPerPixel / 8));
        CopyImage(dst, src);
        // The source was filled with 0x3C, so a raw copy of its bytes would show up here just like
        // a converted one.
        for (uint32_t i = 0; i < 2 * 2 * (dst.format.bitsPerPixel / 8); ++i)
            ASSERT_EQ(dst.bits[i], 0xA5) << c.src << " -> " << c.dst;
    }
}

TEST(Blit, PaletteLookup) {
    // The palette is itself an image, one row high, with entry i at column i and a pixel format of
    // its own.
    CMemoryImage palette(4, 1, PixelFormatFromId(PF_R8G8B8));
    const uint32_t entries[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    for (uint32_t i = 0; i < 4; ++i)
        WriteAt(palette, i, 0, entries[i]);
    // Index 200 lies past the four entries, and index 2 occurs twice so that the keyed pass has
    // two pixels to clear.
    uint8_t indices[6] = {0, 1, 2, 3, 200, 2};
    CMemoryImage src(6, 1, PixelFormatFromId(PF_PALETTE8), indices);

    CMemoryImage argb(6, 1, PixelFormatFromId(PF_A8R8G8B8));
    CopyImagePaletted(argb, src, palette);
    // Index 0 stays black and opaque without a key; an index past the palette gives 0.
    const uint32_t plain[6] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0, 0xFF00FF00};
    for (uint32_t x = 0; x < 6; ++x)
        EXPECT_EQ(ReadAt(argb, x, 0), plain[x]) << x;

    // The key is an index here, not a colour: both pixels with index 2 become 0, while index 0
    // keeps its opaque black.
    CopyImagePalettedKeyed(argb, src, palette, 2);
    const uint32_t keyed[6] = {0xFF000000, 0xFFFF0000, 0, 0xFF0000FF, 0, 0};
    for (uint32_t x = 0; x < 6; ++x)
        EXPECT_EQ(ReadAt(argb, x, 0), keyed[x]) << x;

    // A palette already in the destination's format is copied entry for entry.
    CMemoryImage rgb(6, 1, PixelFormatFromId(PF_R8G8B8));
    CopyImagePaletted(rgb, src, palette);
    EXPECT_EQ(ReadAt(rgb, 1, 0), 0xFF0000u);
    CMemoryImage r5(6, 1, PixelFormatFromId(PF_R5G6B5));
    CopyImagePaletted(r5, src, palette);
    // Entries narrow in the same way as pixels: red 0xFF keeps five bits at the top of the word,
    // 0xF800, and blue ends as 0x1F.
    EXPECT_EQ(ReadAt(r5, 1, 0), 0xF800u);
    EXPECT_EQ(ReadAt(r5, 3, 0), 0x1Fu);

    // This palette has two entries, so indices 2, 3 and 200 run past its end. Entry 1 is red, 31
    // in five bits, which drops to 7 in three bits, giving 0xE0.
    CMemoryImage pal16(2, 1, PixelFormatFromId(PF_R5G6B5));
    WriteAt(pal16, 1, 0, 0xF800);
    CMemoryImage r332(6, 1, PixelFormatFromId(PF_R3G3B2));
    CopyImagePaletted(r332, src, pal16);
    EXPECT_EQ(ReadAt(r332, 1, 0), 0xE0u);
}

TEST(Blit, DepthConversion) {
    // For PF_Z32 the depth is scaled by 2^31, so 0.25 gives 536870912. PF_Z16 scales by 65535 and
    // cuts the fraction, 16383.75 to 16383. PF_D16 takes the 2^31-scaled value and keeps the
    // position of its highest set bit in the top five bits, with the bits below that one in the
    // other eleven: 0.25 is 2^29, and 29 << 11 is 0xE800.
    struct Case {
        float depth;
        uint32_t dst, expected;
    } cases[] = {
        {0.25f, PF_D16, 0xE800},
        {0.25f, PF_Z16, 16383},
        {0.25f, PF_Z32, 536870912},
        {1.0f, PF_D16, 0xF800},
        {0.5f, PF_D16, 0xF000},
        {0.0f, PF_D16, 0},
        {1.0f, PF_Z16, 65535},
        {1.0f, PF_Z32, 0x80000000},
        // v = 3 (e = 1): the bit below the top shifted up to the mantissa's top.
        {float(3.0 / 2147483648.0), PF_D16, (1u << 11) | 0x400},
    };
    for (const Case& c : cases) {
        CMemoryImage src(1, 1, PixelFormatFromId(PF_D32)), dst(1, 1, PixelFormatFromId(c.dst));
        // The pixel holds a float, so its bit pattern is copied in as raw memory; writing it as an
        // integer value would convert it.
        std::memcpy(src.bits, &c.depth, 4);
        CopyImage(dst, src);
        EXPECT_EQ(ReadAt(dst, 0, 0), c.expected) << c.depth << " -> " << c.dst;
    }
    // Integer into integer, or a 16-bit source, converts nothing.
    CMemoryImage z32(1, 1, PixelFormatFromId(PF_Z32)), z16(1, 1, PixelFormatFromId(PF_Z16));
    // Source and destination start with different values, so a destination that still reads its
    // own number shows that nothing was written.
    WriteAt(z32, 0, 0, 1234);
    WriteAt(z16, 0, 0, 77);
    CopyImage(z16, z32);
    EXPECT_EQ(ReadAt(z16, 0, 0), 77u);
    CMemoryImage d16(1, 1, PixelFormatFromId(PF_D16));
    WriteAt(d16, 0, 0, 55);
    CopyImage(d16, z16);
    EXPECT_EQ(ReadAt(d16, 0, 0), 55u);
}

TEST(Blit, LockProtocol) {
    const CPixelFormat f = PixelFormatFromId(PF_R5G6B5);
    CRecordingImage dst(2, 2, f), src(2, 2, f);
    // Starting with bits already set shows that locking merges its own bit in: 0x40000003 becomes
    // 0x60000003 at the lock. The bit is gone again by the time Unlock runs, and the other bits
    // come through unchanged.
    dst.flags = 0x40000003;
    CopyImage(dst, src);
    EXPECT_EQ(dst.locks, 1);
    EXPECT_EQ(dst.lockFlags, 0x60000003u);
    EXPECT_EQ(dst.lastLevel, 0u);
    EXPECT_EQ(dst.unlockFlags, 0x40000003u);
    EXPECT_EQ(src.lockFlags, uint32_t(IMAGE_LOCK_READ));
    EXPECT_EQ(src.unlocks, 1);
    EXPECT_EQ(dst.flags, 0x40000003u);

    // Images some other code holds locked are used as they are and stay locked.
    CRecordingImage held(2, 2, f);
    held.Lock(0);
    // The flag is set next to the test's own Lock call, which is the one lock counted below. The
    // copy may add no lock here and must not release one it did not take.
    held.flags |= IMAGE_LOCK_OTHER;
    CopyImageKeyed(held, src, 0);
    EXPECT_EQ(held.locks, 1);
    EXPECT_EQ(held.unlocks, 0);
    EXPECT_TRUE(held.IsLocked());
}

TEST(Blit, StraightCopyWithBlockOrRows) {
    const CPixelFormat f = PixelFormatFromId(PF_A8R8G8B8);
    CRecordingImage padded(3, 2, f, 5);
    padded.Lock(0);
    CMemoryImage src(3, 2, f);
    for (uint32_t i = 0; i < 6; ++i)
        WriteAt(src, i % 3, i / 3, 0x01010101 * (i + 1));
    // The source has no gaps but the destination does, so the rows have to be copied one by one.
    // Moving 24 bytes as one block would put the second row's first pixel at byte 12, which is the
    // gap read below.
    BlitImage(padded, src, nullptr, false, 0);
    EXPECT_EQ(ReadAt(padded, 2, 1), 0x06060606u);
    uint32_t gap;
    std::memcpy(&gap, padded.Memory().data() + 4 * 3, 4);
    EXPECT_EQ(gap, 0xEEEEEEEEu); // padding columns untouched
}

TEST(BlitRect, ClipsBothRectanglesAndShiftsTheOtherStart) {
    const CPixelFormat f = PixelFormatFromId(PF_PALETTE8);
    CMemoryImage src(4, 4, f);
    // Source bytes run from 1 to 16, so a value names its place: 6 is row 1, column 1. That leaves
    // 0 free to mean untouched.
    for (uint32_t i = 0; i < 16; ++i)
        src.bits[i] = uint8_t(i + 1);
    // Edges are inclusive. In the second case the destination begins one row and one column
    // outside, so the source start moves from (0, 0) to (1, 1), byte 6, and a 2 x 2 block is left.
    // In the third, cutting two source rows and one column moves the destination start to row 2,
    // column 1.
    struct Case {
        ClipRect dst, src;
        std::vector<uint8_t> expected; // 4 x 4 destination, 0 untouched
    } cases[] = {
        // top, bottom, right, left
        {{1, 2, 2, 1}, {0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 2, 0, 0, 5, 6, 0, 0, 0, 0, 0}},
        // destination starts left of and above its image: source start moves by the same amount
        {{-1, 1, 1, -1}, {0, 2, 2, 0}, {6, 7, 0, 0, 10, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // source starts outside: the destination start moves
        {{0, 3, 3, 0}, {-2, 1, 1, -1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 5, 6, 0}},
        // the block is the smaller clipped size, cut at the images' right and bottom edges
        {{2, 9, 9, 2}, {0, 3, 3, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 5, 6}},
        // no overlap with the image
        {{5, 6, 6, 5}, {0, 1, 1, 0}, std::vector<uint8_t>(16, 0)},
        {{0, 1, 1, 0}, {0, 1, -1, 1}, std::vector<uint8_t>(16, 0)},
    };
    for (const Case& c : cases) {
        CMemoryImage dst(4, 4, f);
        LockAndBlitRect(dst, c.dst, src, c.src);
        EXPECT_EQ(std::vector<uint8_t>(dst.bits, dst.bits + 16), c.expected)
            << c.dst.top << " " << c.dst.left << " / " << c.src.top << " " << c.src.left;
    }
    // Equal pixel size is not enough for this pair of formats: byte 5 would hold 6 if the
    // rectangle had been copied.
    CMemoryImage other(4, 4, PixelFormatFromId(PF_R3G3B2));
    BlitImageRect(other, {0, 3, 3, 0}, src, {0, 3, 3, 0});
    EXPECT_EQ(other.bits[5], 0);
}

namespace {
// Default handling is enough, since these tests look at presented frames and not at messages.
intptr_t PlainProc(platform::WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    return platform::DefWindowProc(w, msg, wp, lp);
}

// The null window layer with one window whose client area is 8 x 4 pixels.
class WindowViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The layer's state is global, so a class or window left by an earlier test is cleared
        // before anything is registered.
        platform::ResetWindowLayer();
        platform::SetNullDesktop(640, 480, platform::WindowRect{0, 0, 640, 480});
        platform::WindowClass wc;
        wc.proc = PlainProc;
        wc.className = "ViewTest";
        ASSERT_TRUE(platform::RegisterClass(wc));
        // CreateWindow takes the outer size, so the wanted client area is first enlarged by the
        // frame. Passing 8 and 4 directly would leave less room inside.
        const platform::WindowRect outer = platform::AdjustWindowRect(
            platform::WindowRect{0, 0, 8, 4}, platform::WS_OVERLAPPEDWINDOW, false, 0);
        window = platform::CreateWindow(0, "ViewTest", "v", platform::WS_OVERLAPPEDWINDOW, 20, 30,
                                        outer.Width(), outer.Height());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { platform::ResetWindowLayer(); }
    // Returns the layer's own record by reference, so a test that keeps it also sees later frames.
    // A count to compare with afterwards has to be copied first.
    const platform::PresentedFrame& Frame() { return platform::LastPresentedFrame(); }

    platform::WindowHandle window = nullptr;
};
} // namespace

TEST_F(WindowViewTest, PlainImageIsShownInItsOwnFormatAtTheClientCorner) {
    CRecordingImage image(3, 2, PixelFormatFromId(PF_A8R8G8B8), 4);
    const uint32_t pixels[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0xFFFFFFFF, 0, 0x80FF00FF}};
    // Rows lie 4 pixels, or 16 bytes, apart while 12 bytes hold picture data, so ignoring the
    // padding would shift the second row.
    for (int y = 0; y < 2; ++y)
        std::memcpy(image.Memory().data() + y * 16, pixels[y], sizeof pixels[y]);
    ShowPlainImageInWindow(window, image);
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.unlocks, 1);
    EXPECT_EQ(image.lockFlags, uint32_t(IMAGE_LOCK_READ));
    const platform::PresentedFrame& f = Frame();
    ASSERT_EQ(f.count, 1u);
    ASSERT_EQ(f.width, 8);
    // The frame holds colour without alpha: 0x80FF00FF appears as 0xFF00FF, neither blended nor
    // darkened.
    const uint32_t expected[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFF00FF}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(f.Pixel(x, y), expected[y][x]) << x << ", " << y;

    int other = 0;
    ShowPlainImageInWindow(&other, image); // not the window: nothing shown, locks balanced
    EXPECT_EQ(f.count, 1u);
    EXPECT_EQ(image.locks, image.unlocks);
}

TEST_F(WindowViewTest, ImageWithItsOwnBitmapInfo) {
    // An 8-bit picture of two rows, bottom-up, through its colour table.
    CMemoryImage image(2, 2, PixelFormatFromId(PF_PALETTE8));
    // Memory rows are {0, 1} and {2, 3}, and each index picks a different colour, so both the row
    // order and the table lookup show in the frame.
    const uint8_t indexes[4] = {0, 1, 2, 3};
    std::memcpy(image.bits, indexes, 4);
    BitmapInfo info;
    info.header.width = 2;
    info.header.height = 2;
    info.header.bitCount = 8;
    info.colours[0] = 0xFF0000;
    info.colours[1] = 0x00FF00;
    info.colours[2] = 0x0000FF;
    info.colours[3] = 0xFFFFFF;
    ShowImageInWindow(window, image, info);
    const platform::PresentedFrame& f = Frame();
    ASSERT_EQ(f.count, 1u);
    EXPECT_EQ(f.Pixel(0, 0), 0x0000FFu) << "the last row in memory is the top one";
    EXPECT_EQ(f.Pixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(f.Pixel(0, 1), 0xFF0000u);
    EXPECT_EQ(f.Pixel(1, 1), 0x00FF00u);

    info.header.height = -2; // top-down
    ShowImageInWindow(window, image, info);
    EXPECT_EQ(f.Pixel(0, 0), 0xFF0000u);

    // Sixteen bits are read as x1r5g5b5 whatever the image's own format says.
    CMemoryImage wide(1, 1, PixelFormatFromId(PF_R5G6B5));
    // 0x03E0 sets the five green bits of x1r5g5b5, which is full green. Read as PF_R5G6B5 it would
    // be 31 of 63, about half, so the result tells the two readings apart.
    const uint16_t green555 = 0x03E0;
    std::memcpy(wide.bits, &green555, 2);
    info.header.width = 1;
    info.header.height = -1;
    info.header.bitCount = 16;
    ShowImageInWindow(window, wide, info);
    EXPECT_EQ(f.Pixel(0, 0), 0x00FF00u);

    // A bit count the image does not have, or a header of no rows, shows nothing.
    const uint64_t shown = f.count;
    // The image holds one 2-byte pixel, and reading it as 32 bits would run past its end.
    info.header.bitCount = 32;
    ShowImageInWindow(window, wide, info);
    info.header.bitCount = 16;
    info.header.height = 0;
    ShowImageInWindow(window, wide, info);
    EXPECT_EQ(f.count, shown);
}
