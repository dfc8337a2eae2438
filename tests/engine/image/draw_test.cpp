/*
 * Checks the drawing of pixels, lines, outlines, fills, checkerboards and debug-font text into
 * images. Many tests draw on a small blank image and compare the set of changed pixels with a
 * literal set, which catches stray pixels as well as missing ones. Clip rectangles are written as
 * top, bottom, right, left with inclusive edges, and the forms ending in Full clip to the image
 * itself. Text takes its glyphs from the global DebugFont8x16, so a test that installs another
 * font has to put the old one back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/image/draw.h"
#include "engine/image/mip_image.h"
#include "image_test_support.h"

using namespace Zarngen;
using namespace ImageTest;

namespace {

using Points = std::set<std::pair<int, int>>;

// Pixels of an image that differ from the background value.
Points Lit(const CImage& image, uint32_t background = 0) {
    // A set compares equal whatever order the pixels were drawn in. A pixel drawn in the
    // background value cannot be seen here, so the caller has to pick a background that differs
    // from the colours used.
    Points lit;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (ReadAt(image, x, y) != background) lit.insert({int(x), int(y)});
    return lit;
}

// Conversion turns this into 0xFFFF for PF_R5G6B5 but into 0x00FFFFFF for PF_A8R8G8B8, so pixels
// drawn there have alpha 0.
const uint32_t White = 0xFFFFFFFF;

} // namespace

TEST(Draw, PixelOnTheClipBoundsIsDrawnAndOneBeyondIsNot) {
    CMemoryImage image(20, 20, PixelFormatFromId(PF_R5G6B5));
    const ClipRect clip{5, 10, 12, 3}; // top, bottom, right, left
    // The four corners count as inside because the edges are inclusive. The outside list steps one
    // pixel past each edge and then leaves the image altogether.
    const std::pair<int, int> inside[] = {{3, 5}, {12, 5}, {3, 10}, {12, 10}, {7, 7}};
    const std::pair<int, int> outside[] = {{2, 7}, {13, 7}, {7, 4}, {7, 11}, {-1, -1}, {25, 7}};
    for (auto [x, y] : inside)
        PutImagePixel(image, {x, y}, clip, White);
    for (auto [x, y] : outside)
        PutImagePixel(image, {x, y}, clip, White);
    Points expected(std::begin(inside), std::end(inside));
    EXPECT_EQ(Lit(image), expected);
    EXPECT_EQ(ReadAt(image, 3, 5), 0xFFFFu);
}

TEST(Draw, FullFormsClipToTheWholeImage) {
    CMemoryImage image(640, 480, PixelFormatFromId(PF_PALETTE8));
    const uint32_t index = 9;
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {640, 0}, {0, 480}, {-1, 3}})
        PutImagePixelFull(image, {x, y}, index);
    EXPECT_EQ(Lit(image), (Points{{0, 0}, {639, 479}}));
    EXPECT_EQ(image.bits[0], 9);
    // Inclusive edges make the bounds one less than the size, so 640 x 480 ends at 639 and 479.
    const ClipRect bounds = ImageBounds(image);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.bottom, 479);
    EXPECT_EQ(bounds.right, 639);
    EXPECT_EQ(bounds.left, 0);
    // A clip rectangle larger than the image is held inside it.
    DrawImageLine(image, {-100, 10}, {1000, 10}, {-50, 900, 900, -50}, index);
    // The clip reaches to column 900 but the image ends at 639. If the clip were not held inside
    // the image, the line would be written past the end of its row.
    EXPECT_EQ(ReadAt(image, 639, 10), 9u);
}

TEST(Draw, EveryDepthAndFormatFamily) {
    struct Case {
        uint32_t id;
        // Palette formats take this value as the index itself, so 7 stays 7, while RGB formats
        // convert it from 32-bit colour.
        uint32_t color;
        uint32_t expected; // 0 with nothing drawn means unsupported
        bool drawn;
    } cases[] = {
        {PF_PALETTE8, 7, 7, true},
        {PF_PALETTE16, 0x1234, 0x1234, true},
        {PF_R3G3B2, White, 0xFF, true},
        {PF_R5G6B5, White, 0xFFFF, true},
        {PF_R8G8B8, 0x123456, 0x123456, true},
        {PF_A8R8G8B8, White, 0xFFFFFF, true},
        {PF_L8, White, 0, true}, // drawn with the value 0
        {PF_PALETTE4, 3, 0, false},
        {PF_DXT1, White, 0, false},
    };
    for (const Case& c : cases) {
        CMipImage image(4, 4, PixelFormatFromId(c.id), 0, 1);
        // The image has 16 pixels. Below 8 bits per pixel the size comes to 0, and then the
        // drawing calls just have to return, with nothing to read back.
        const size_t bytes = 16 * (image.format.bitsPerPixel / 8);
        // 0xAA differs from the expected values, so even PF_L8, which is drawn as 0, can be told
        // from an untouched pixel.
        if (bytes) std::memset(image.bits, 0xAA, bytes);
        PutImagePixelFull(image, {1, 1}, c.color);
        DrawImageLineFull(image, {0, 3}, {3, 3}, c.color);
        // With an advance of 10 a glyph's cell begins 3 pixels right of the pen, and the apex is
        // 0x18 in row 1, columns 3 and 4. That gives x = -6 + 3 + 3 = 0 and y = -1 + 1 = 0.
        DrawImageTextFull(image, {-6, -1}, "A", c.color); // the apex lands at (0, 0) and (1, 0)
        if (!bytes) continue;
        if (c.drawn) {
            EXPECT_EQ(ReadAt(image, 1, 1), c.expected) << c.id;
            EXPECT_EQ(ReadAt(image, 3, 3), c.expected) << c.id;
            EXPECT_EQ(ReadAt(image, 0, 0), c.expected) << c.id; // the A's apex lands at column 0
        } else {
            for (size_t i = 0; i < bytes; ++i)
                ASSERT_EQ(image.bits[i], 0xAA) << c.id;
        }
    }
}

TEST(Draw, FillImageRectClipsAndLocks) {
    CRecordingImage image(6, 4, PixelFormatFromId(PF_A8R8G8B8));
    // Clipping to the 6 x 4 image leaves rows 0 to 1 and columns 4 to 5, the four pixels expected
    // below.
    FillImageRect(image, {-2, 1, 9, 4}, White); // top, bottom, right, left
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.lockFlags, uint32_t(IMAGE_LOCK_WRITE));
    EXPECT_EQ(image.unlocks, 1);
    EXPECT_EQ(image.flags, 0u);
    // The test now holds the lock itself while it reads pixels. The fills that follow must neither
    // lock nor unlock, so the count ends at 2: one from the first fill and one from here.
    image.Lock(0);
    image.flags |= IMAGE_LOCK_READ;
    EXPECT_EQ(Lit(image, 0xEEEEEEEE), (Points{{4, 0}, {5, 0}, {4, 1}, {5, 1}}));
    EXPECT_EQ(ReadAt(image, 4, 0), 0xFFFFFFu);
    // Empty rectangles change nothing; a locked image stays locked.
    FillImageRect(image, {3, 2, 5, 0}, 0);
    // The rectangle before this one is empty by its rows, top 3 and bottom 2; this one is empty by
    // its columns, right 1 and left 2.
    FillImageRect(image, {0, 3, 1, 2}, 0);
    EXPECT_EQ(Lit(image, 0xEEEEEEEE).size(), 4u);
    EXPECT_EQ(image.locks, 2);
    EXPECT_TRUE(image.IsLocked());
}

TEST(Draw, FillImageLeavesPaddingUntouched) {
    for (uint32_t color : {0u, 0x00102030u}) {
        // Three pixels of 3 bytes use 9 of each 15-byte row, so bytes 9 to 14 are padding and must
        // keep 0xEE.
        CRecordingImage padded(3, 2, PixelFormatFromId(PF_R8G8B8), 5);
        FillImage(padded, color);
        padded.Lock(0);
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 3; ++x)
                EXPECT_EQ(ReadAt(padded, x, y), color & 0xFFFFFF);
            for (uint32_t b = 9; b < 15; ++b)
                EXPECT_EQ(padded.Memory()[y * 15 + b], 0xEE) << color;
        }
    }
    // With no separate row length the rows touch, and the 18 bytes all belong to pixels.
    CRecordingImage gapless(3, 2, PixelFormatFromId(PF_R8G8B8));
    FillImage(gapless, 0);
    EXPECT_EQ(gapless.Memory(), std::vector<uint8_t>(18, 0));
}

TEST(Draw, ClipLineExamples) {
    const ClipRect clip{0, 9, 9, 0};
    // From (4, 4) to (20, 12) the line moves half a row per column, so at x = 9 it is at 4 + 2.5 =
    // 6.5, rounded to 7. From (-2, 12) to (12, -2) it lies on x + y = 10, which meets the box at
    // (1, 9) and (9, 1). The line x + y = -2 passes outside the corner.
    struct Case {
        int x0, y0, x1, y1;
        bool visible;
        int ex0, ey0, ex1, ey1;
    } cases[] = {
        {2, 3, 7, 8, true, 2, 3, 7, 8},     // inside
        {-10, 5, 20, 5, true, 0, 5, 9, 5},  // through both vertical edges
        {5, -4, 5, 30, true, 5, 0, 5, 9},   // through both horizontal edges
        {-5, -3, -1, 8, false, 0, 0, 0, 0}, // wholly left
        {-3, 1, 1, -3, false, 0, 0, 0, 0},  // outside on two sides, missing the corner
        {-2, 12, 12, -2, true, 1, 9, 9, 1}, // both ends outside: end first, then start
        {4, 4, 20, 12, true, 4, 4, 9, 7},   // end clipped at the right edge, y rounded
        {20, 12, 4, 4, true, 9, 7, 4, 4},   // the same from the other end
        {3, 3, 3, 3, true, 3, 3, 3, 3},     // a point
    };
    for (const Case& c : cases) {
        // ClipLine changes its coordinates in place, so it gets copies and the table keeps the
        // original values for the messages.
        int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        const bool visible = ClipLine(clip, x0, y0, x1, y1);
        EXPECT_EQ(visible, c.visible) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        // For a rejected line the coordinates are not compared, so nothing here fixes what they
        // hold.
        if (visible && c.visible) {
            EXPECT_EQ(x0, c.ex0);
            EXPECT_EQ(y0, c.ey0);
            EXPECT_EQ(x1, c.ex1);
            EXPECT_EQ(y1, c.ey1);
        }
    }
}

TEST(Draw, BresenhamLines) {
    // The image is 12 x 12 but the clip ends at 9, so a line that ignored the clip would light
    // columns 10 and 11 as well.
    const ClipRect clip{0, 9, 9, 0};
    // From (0, 0) to (4, 2) the exact y at x = 1 is 0.5, and the tie steps on to (1, 1). The line
    // between (2, 6) and (1, 2) has its tie at y = 4 and lights (2, 4), as stepping from (1, 2)
    // does; stepping from (2, 6) by the same rule would light (1, 4).
    struct Case {
        ScreenPoint from, to;
        Points expected;
    } cases[] = {
        {{5, 7}, {1, 7}, {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}}, // an error of 0 steps
        {{2, 6}, {1, 2}, {{1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}}},
        {{-10, 5}, {20, 5}, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}},
        {{-5, -3}, {-1, 8}, {}},
        {{4, 4}, {4, 4}, {{4, 4}}},
    };
    for (const Case& c : cases) {
        CMemoryImage image(12, 12, PixelFormatFromId(PF_R5G6B5));
        DrawImageLine(image, c.from, c.to, clip, White);
        EXPECT_EQ(Lit(image), c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
    // Long lines end exactly at both ends, in every octant.
    for (auto [x1, y1] : {std::pair{37, 11}, {11, 37}, {-37, 11}, {-11, -37}, {37, -37}}) {
        // A reach of 37 from the centre at 50 stays between 13 and 87, so no end is clipped.
        CMemoryImage image(100, 100, PixelFormatFromId(PF_A8R8G8B8));
        DrawImageLineFull(image, {50, 50}, {50 + x1, 50 + y1}, White);
        EXPECT_NE(ReadAt(image, 50, 50), 0u);
        EXPECT_NE(ReadAt(image, 50 + x1, 50 + y1), 0u) << x1 << "," << y1;
        // One pixel per step along the longer axis, plus the start: 37 + 1 = 38 here. A larger
        // count would mean doubled steps and a smaller one a gap.
        EXPECT_EQ(Lit(image).size(), size_t(std::max(std::abs(x1), std::abs(y1)) + 1));
    }
}

TEST(Draw, RectangleOutline) {
    CMemoryImage image(8, 8, PixelFormatFromId(PF_R8G8B8));
    DrawImageRectFull(image, {1, 3, 4, 2}, White); // top 1, bottom 3, right 4, left 2
    EXPECT_EQ(Lit(image), (Points{{2, 1}, {3, 1}, {4, 1}, {2, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
    CMemoryImage clipped(8, 8, PixelFormatFromId(PF_R8G8B8));
    // The clip ends at column 3, so the right edge at column 4 vanishes. It is not redrawn along
    // the clip: (3, 2) stays dark.
    DrawImageRect(clipped, {1, 3, 4, 2}, {0, 7, 3, 0}, White);
    EXPECT_EQ(Lit(clipped), (Points{{2, 1}, {3, 1}, {2, 2}, {2, 3}, {3, 3}}));
}

TEST(Font, FixedGlyphs) {
    const uint8_t* font = DebugFontGlyphs.data();
    // A glyph is 16 bytes, one per row from the top, with the high bit as the leftmost pixel, so
    // 0x18 lights columns 3 and 4.
    const uint8_t a[16] = {0x00, 0x18, 0x24, 0x42, 0x81, 0x81, 0xFF, 0x81,
                           0x81, 0x81, 0x81, 0x81, 0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(font + 'A' * 16, a, 16), 0);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(font[219 * 16 + r], r < 14 ? 0xFF : 0x00) << r;
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(font[r], 0);
        EXPECT_EQ(font[' ' * 16 + r], 0);
    }
    for (int g = 0; g < 256; ++g) {
        EXPECT_EQ(font[g * 16 + 14], 0) << g;
        EXPECT_EQ(font[g * 16 + 15], 0) << g;
    }
    // Capitals and digits stand in rows 1 to 11; descenders reach row 13.
    for (int g : std::string("BCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        EXPECT_EQ(font[g * 16], 0) << char(g);
        EXPECT_NE(font[g * 16 + 1], 0) << char(g);
        EXPECT_NE(font[g * 16 + 11], 0) << char(g);
        EXPECT_EQ(font[g * 16 + 12], 0) << char(g);
    }
    for (int g : std::string("gjpqy"))
        EXPECT_NE(font[g * 16 + 13], 0) << char(g);
    // Glyph 200 is a box-drawing corner: lines reach the top and the right edge, nothing below.
    EXPECT_NE(font[200 * 16 + 0], 0);
    EXPECT_NE(font[200 * 16 + 7] & 0x01, 0);
    EXPECT_EQ(font[200 * 16 + 13], 0);
    // Every printable ASCII glyph but the space is drawn, and no two are the same.
    std::set<std::vector<uint8_t>> seen;
    for (int g = 33; g < 127; ++g) {
        std::vector<uint8_t> rows(font + g * 16, font + g * 16 + 16);
        EXPECT_NE(rows, std::vector<uint8_t>(16, 0)) << char(g);
        // insert reports false for rows already in the set, which is how a duplicate glyph is
        // caught.
        EXPECT_TRUE(seen.insert(rows).second) << char(g);
    }
    EXPECT_EQ(DebugFont8x16.advance, 10);
    EXPECT_EQ(DebugFont8x16.rows, 16);
}

TEST(Font, TextPlacement) {
    CMemoryImage image(32, 20, PixelFormatFromId(PF_R5G6B5));
    DrawImageTextFull(image, {0, 0}, "AB", White);
    const Points lit = Lit(image);
    // The first glyph's cell covers columns 3 to 10 and the second, one advance of 10 further on,
    // 13 to 20, so x = 10 separates them.
    Points a, b;
    for (auto [x, y] : lit)
        (x <= 10 ? a : b).insert({x, y});
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    for (auto [x, y] : a) {
        EXPECT_GE(x, 3);
        EXPECT_LE(y, 15);
    }
    for (auto [x, y] : b) {
        EXPECT_GE(x, 13);
        EXPECT_LE(x, 20);
    }
    EXPECT_TRUE(a.count({3, 4}) && a.count({10, 4}) && a.count({6, 1}) && a.count({7, 1}));
    EXPECT_EQ(a.size(), size_t(2 + 2 + 2 + 8 + 2 * 7)); // the A's rows, one pixel per set bit

    // A newline is drawn as its glyph on the same line; glyph 200 is drawn from a byte of 200.
    CMemoryImage line(40, 16, PixelFormatFromId(PF_A8R8G8B8));
    // The byte 0xC8 is negative where char is signed, so the glyph number has to come from the
    // unsigned value to reach 200.
    DrawImageTextFull(line, {0, 0}, "\n\xC8", White);
    bool newlineDrawn = false, boxDrawn = false;
    for (auto [x, y] : Lit(line))
        (x <= 10 ? newlineDrawn : boxDrawn) = true;
    EXPECT_TRUE(newlineDrawn);
    EXPECT_TRUE(boxDrawn);
    EXPECT_NE(ReadAt(line, 13 + 2, 0), 0u); // glyph 200's outer line at column 2 of its cell, row 0

    // Near the edge of a surface only pixels inside it are drawn.
    CMemoryImage edge(12, 10, PixelFormatFromId(PF_R8G8B8));
    // 0xDB is the solid glyph 219. The first cell covers columns 8 to 15, of which 8 to 11 fit;
    // the second starts at 18, wholly outside.
    DrawImageTextFull(edge, {5, 4}, "\xDB\xDB", White);
    EXPECT_EQ(Lit(edge).size(), size_t(4 * 6)); // columns 8 to 11, rows 4 to 9
    // The clip form clips to its rectangle.
    CMemoryImage clipped(32, 20, PixelFormatFromId(PF_PALETTE8));
    DrawImageText(clipped, {0, 0}, "\xDB", {2, 3, 4, 0}, 1);
    EXPECT_EQ(Lit(clipped), (Points{{3, 2}, {4, 2}, {3, 3}, {4, 3}}));
}

TEST(Font, EmboldenAndReplacement) {
    CMemoryImage plain(20, 16, PixelFormatFromId(PF_R5G6B5)), bold(20, 16, PixelFormatFromId(PF_R5G6B5));
    const ClipRect clip = ImageBounds(plain);
    DrawImageText16(plain, 0, 0, "|", clip, 0xFFFF, false, 10, 16);
    // Bold repeats the glyph one pixel to the left. The pixel count doubles exactly because the
    // bar is one column wide; in a wider stroke the two copies would overlap.
    DrawImageText16(bold, 0, 0, "|", clip, 0xFFFF, true, 10, 16);
    for (auto [x, y] : Lit(plain))
        EXPECT_TRUE(Lit(bold).count({x - 1, y}));
    EXPECT_EQ(Lit(bold).size(), 2 * Lit(plain).size());

    std::vector<uint8_t> custom(DEBUG_FONT_BYTES, 0);
    // 0x01 lights just the rightmost column of row 0. That column lands at the pen plus the
    // advance: 10 and 20 with the built-in font, 4 and 8 with the advance of 4 set here.
    custom['x' * 16 + 0] = 0x01;
    custom['x' * 16 + 20 - 16] = 0; // rows stay inside a glyph
    // The text calls share this global, so the saved value is put back right after drawing.
    // Otherwise later tests would draw with a nearly empty font.
    const DebugFont saved = DebugFont8x16;
    // The row count of 99 is held to 16, the height of a glyph in the data; more rows would read
    // on into the next glyph.
    SetDebugFont(custom.data(), 4, 99);
    EXPECT_EQ(DebugFont8x16.rows, 16);
    CMemoryImage image(20, 20, PixelFormatFromId(PF_PALETTE8));
    DrawImageTextFull(image, {0, 0}, "xx", 5);
    DebugFont8x16 = saved;
    EXPECT_EQ(Lit(image), (Points{{4, 0}, {8, 0}}));

    const std::string path = testing::TempDir() + "font_test.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Three bytes are far fewer than a font holds. Loading must store what is there and leave the
    // rest, so byte 3 keeps its 0x77.
    std::fwrite("\x01\x02\x03", 1, 3, file);
    std::fclose(file);
    std::vector<uint8_t> buffer(DEBUG_FONT_BYTES, 0x77);
    LoadDebugFont(path, buffer.data());
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 0x77);
    LoadDebugFont("", buffer.data());
    // A file that cannot be opened must leave the bytes loaded earlier in place.
    LoadDebugFont(path + ".missing", buffer.data());
    EXPECT_EQ(buffer[0], 1);
    std::remove(path.c_str());
}

TEST(Draw, Checkerboards) {
    CMemoryImage image(32, 32, PixelFormatFromId(PF_A8R8G8B8));
    // The number is the side of a square in pixels. (3, 3) falls in square (1, 1), an even sum,
    // and is white; (31, 0) falls in square (15, 0), an odd sum, and is 0.
    DrawCheckerboard(image, 2);
    struct Case {
        uint32_t x, y, expected;
    } cases[] = {{0, 0, 0xFFFFFF}, {3, 3, 0xFFFFFF},   {2, 0, 0}, {0, 2, 0},
                 {1, 1, 0xFFFFFF}, {31, 31, 0xFFFFFF}, {31, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadAt(image, c.x, c.y), c.expected) << c.x << "," << c.y;

    CMemoryImage part(8, 8, PixelFormatFromId(PF_PALETTE8));
    // A background of 0x33 lets Lit count the dark squares too, since they are drawn with 0.
    std::memset(part.bits, 0x33, 64);
    // The rectangle supplies the size alone: 7 - 5 + 1 = 3 columns and 6 - 5 + 1 = 2 rows.
    DrawCheckerboardRect(part, 1, {5, 6, 7, 5}); // a 3 x 2 board drawn at the top-left corner
    EXPECT_EQ(Lit(part, 0x33), (Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(ReadAt(part, 0, 0), 0xFFu); // palette index from the colour word's low byte
    EXPECT_EQ(ReadAt(part, 1, 0), 0x00u);

    CMemoryImage untouched(4, 4, PixelFormatFromId(PF_PALETTE8));
    std::memset(untouched.bits, 0x33, 16);
    // A square size of 0 gives no board to draw, and the image must come back unchanged.
    DrawCheckerboard(untouched, 0);
    EXPECT_TRUE(Lit(untouched, 0x33).empty());
}
