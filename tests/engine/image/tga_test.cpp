#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/blit.h"
#include "engine/image/mip_image.h"
#include "engine/image/tga.h"
#include "image_test_support.h"

using namespace Zarngen;
using namespace ImageTest;

namespace {

// A TGA writer of the test's own, straight from the file layout.
struct TgaFixture {
    uint8_t imageType = 2;
    uint8_t colorMapType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntrySize = 0;
    std::vector<uint8_t> map;
    uint16_t width = 0, height = 0;
    uint8_t depth = 32;
    uint8_t descriptor = 0x20;
    std::string id;
    std::vector<uint8_t> pixels; // file order rows, (depth + 7) / 8 bytes each

    std::string Encode() const {
        std::string out;
        auto byte = [&](uint32_t v) { out.push_back(char(v & 0xFF)); };
        auto word = [&](uint32_t v) {
            byte(v);
            byte(v >> 8);
        };
        byte(uint32_t(id.size()));
        byte(colorMapType);
        byte(imageType);
        word(mapFirst);
        word(mapLength);
        byte(mapEntrySize);
        word(0);
        word(0);
        word(width);
        word(height);
        byte(depth);
        byte(descriptor);
        out += id;
        out.append(map.begin(), map.end());
        if (imageType == 9 || imageType == 10)
            out += RunLength();
        else
            out.append(pixels.begin(), pixels.end());
        return out;
    }

    // Alternates repeat and raw packets of varying lengths over the whole picture, across rows.
    std::string RunLength() const {
        const size_t b = (depth + 7) / 8;
        const size_t count = pixels.size() / b;
        std::string out;
        size_t i = 0;
        bool repeat = true;
        size_t length = 1;
        while (i < count) {
            const size_t n = std::min({count - i, length, size_t(128)});
            if (repeat) {
                // A repeat packet only where the pixels really repeat.
                size_t same = 1;
                while (same < n && std::memcmp(&pixels[(i + same) * b], &pixels[i * b], b) == 0)
                    ++same;
                out.push_back(char(0x80 | (same - 1)));
                out.append(reinterpret_cast<const char*>(&pixels[i * b]), b);
                i += same;
            } else {
                out.push_back(char(n - 1));
                out.append(reinterpret_cast<const char*>(&pixels[i * b]), n * b);
                i += n;
            }
            repeat = !repeat;
            length = length % 128 + 37;
        }
        return out;
    }
};

// A picture with runs (so repeat packets occur) and varied bytes.
std::vector<uint8_t> Picture(uint32_t w, uint32_t h, uint32_t b) {
    std::vector<uint8_t> p(size_t(w) * h * b);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t((i / (b * 5)) * 31 + (i % b) * 7 + (i / 997));
    return p;
}

struct Decoded {
    bool ok = false;
    TgaHeader header;
    CMipImage image;
};

void Decode(const std::string& file, Decoded& out, uint8_t fill = 0xCD) {
    std::istringstream stream(file);
    ASSERT_TRUE(ReadTgaHeader(stream, out.header));
    out.image.Create(out.header.width, out.header.height, TgaImageFormat(out.header), 0, 1);
    if (out.image.bits)
        std::memset(out.image.bits, fill,
                    size_t(out.header.width) * out.header.height * (out.image.format.bitsPerPixel / 8));
    out.image.flags |= IMAGE_LOCK_WRITE;
    out.image.Lock(0);
    out.ok = ReadTga(stream, out.header, out.image);
    out.image.flags &= IMAGE_UNLOCK_MASK;
    out.image.Unlock();
}

// Image rows top-down as the file rows should have placed them.
std::vector<uint8_t> ImageBytes(const CImage& image) {
    std::vector<uint8_t> bytes;
    const size_t row = size_t(image.width) * (image.format.bitsPerPixel / 8);
    for (uint32_t y = 0; y < image.height; ++y)
        bytes.insert(bytes.end(), image.Row(y), image.Row(y) + row);
    return bytes;
}

std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& p, uint32_t h) {
    const size_t row = p.size() / h;
    std::vector<uint8_t> out;
    for (uint32_t y = h; y-- > 0;)
        out.insert(out.end(), p.begin() + y * row, p.begin() + (y + 1) * row);
    return out;
}

} // namespace

TEST(Tga, FormatsByDepthAndEntrySize) {
    struct Case {
        uint8_t depth, mapType;
        uint32_t expected;
    } images[] = {{8, 0, PF_PALETTE8},   {15, 0, PF_R5G5B5},    {16, 0, PF_R5G5B5},
                  {16, 1, PF_PALETTE16}, {15, 1, PF_PALETTE16}, {24, 0, PF_R8G8B8},
                  {32, 0, PF_A8R8G8B8},  {12, 0, PF_UNKNOWN},   {0, 0, PF_UNKNOWN}};
    for (const Case& c : images) {
        TgaHeader h;
        h.pixelDepth = c.depth;
        h.colorMapType = c.mapType;
        EXPECT_EQ(TgaImageFormat(h).GetId(), c.expected) << int(c.depth);
    }
    struct MapCase {
        uint8_t size;
        uint32_t expected;
    } maps[] = {{8, PF_R3G3B2},  {15, PF_R5G5B5},   {16, PF_R5G5B5},
                {24, PF_R8G8B8}, {32, PF_A8R8G8B8}, {4, PF_UNKNOWN}};
    for (const MapCase& c : maps) {
        TgaHeader h;
        h.colorMapEntrySize = c.size;
        EXPECT_EQ(TgaColorMapFormat(h).GetId(), c.expected) << int(c.size);
    }
}

TEST(Tga, TrueColourRawAndRunLengthTwinsDecodeAlike) {
    struct Case {
        uint8_t depth, descriptor, mapType;
        uint16_t width, height;
    } cases[] = {
        {32, 0x28, 0, 256, 128}, {32, 0x08, 0, 256, 128}, {24, 0x20, 0, 37, 11}, {24, 0x00, 0, 37, 11},
        {16, 0x20, 0, 19, 7},    {15, 0x01, 0, 19, 7},    {16, 0x20, 1, 5, 3}, // a true-colour file that
                                                                               // carries a colour map: the
                                                                               // map is skipped
    };
    for (const Case& c : cases) {
        const uint32_t b = (c.depth + 7) / 8;
        TgaFixture f;
        f.width = c.width;
        f.height = c.height;
        f.depth = c.depth;
        f.descriptor = c.descriptor;
        f.id = "made by the test";
        f.pixels = Picture(c.width, c.height, b);
        if (c.mapType) {
            f.colorMapType = 1;
            f.mapLength = 3;
            f.mapEntrySize = 24;
            f.map.assign(9, 0x99);
        }
        const std::vector<uint8_t> expected = (c.descriptor & 0x20) ? f.pixels : FlipRows(f.pixels, c.height);
        for (uint8_t type : {uint8_t(2), uint8_t(10)}) {
            f.imageType = type;
            Decoded d;
            Decode(f.Encode(), d);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(ImageBytes(d.image), expected)
                << "type " << int(type) << " depth " << int(c.depth) << " descriptor " << int(c.descriptor);
        }
    }
}

TEST(Tga, SixteenBitAttributeBitStaysInThePixel) {
    TgaFixture f;
    f.width = 1;
    f.height = 1;
    f.depth = 16;
    f.descriptor = 0x21; // one alpha bit announced
    f.pixels = {0x1F, 0x80};
    Decoded d;
    Decode(f.Encode(), d);
    EXPECT_EQ(d.image.format.GetId(), uint32_t(PF_R5G5B5));
    EXPECT_EQ(ReadAt(d.image, 0, 0), 0x801Fu);
    CMemoryImage argb(1, 1, PixelFormatFromId(PF_A8R8G8B8));
    CopyImage(argb, d.image);
    EXPECT_EQ(ReadAt(argb, 0, 0), 0xFF0000F8u);
}

TEST(Tga, ColourMappedFiles) {
    TgaFixture f;
    f.colorMapType = 1;
    f.mapLength = 256;
    f.mapEntrySize = 24;
    for (uint32_t i = 0; i < 256; ++i)
        f.map.insert(f.map.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    f.width = 16;
    f.height = 4;
    f.depth = 8;
    f.pixels = Picture(16, 4, 1);
    for (uint8_t type : {uint8_t(1), uint8_t(9)}) {
        f.imageType = type;
        const std::string file = f.Encode();
        std::istringstream stream(file);
        TgaHeader h;
        ASSERT_TRUE(ReadTgaHeader(stream, h));
        const CPixelFormat mapFormat = TgaColorMapFormat(h);
        CMipImage palette(h.colorMapLength, 1, mapFormat, 0, 1);
        CMipImage image(h.width, h.height, TgaImageFormat(h), 0, 1);
        ASSERT_TRUE(ReadTgaColorMap(stream, h, palette));
        EXPECT_EQ(std::vector<uint8_t>(palette.bits, palette.bits + 768), f.map);
        ASSERT_TRUE(ReadTga(stream, h, image));
        EXPECT_EQ(ImageBytes(image), f.pixels) << int(type);

        // The same file through the one-call readers.
        CMipImage again(h.width, h.height, TgaImageFormat(h), 0, 1), pal(256, 1, mapFormat, 0, 1);
        std::istringstream s2(file), s3(file);
        ASSERT_TRUE(ReadTgaFileWithColorMap(s2, again, pal));
        EXPECT_EQ(ImageBytes(again), f.pixels);
        ASSERT_TRUE(ReadTgaFile(s3, again));
        EXPECT_EQ(ImageBytes(again), f.pixels);
    }
}

TEST(Tga, ColourMapWithAFirstIndex) {
    TgaFixture f;
    f.imageType = 1;
    f.colorMapType = 1;
    f.mapFirst = 2;
    f.mapLength = 3;
    f.mapEntrySize = 16;
    f.map = {1, 0, 2, 0, 3, 0};
    f.width = 1;
    f.height = 1;
    f.depth = 8;
    f.pixels = {4};
    const std::string file = f.Encode();
    std::istringstream stream(file);
    TgaHeader h;
    ReadTgaHeader(stream, h);
    CMipImage palette(4, 1, TgaColorMapFormat(h), 0, 1); // sized by the length: the last entry has no room
    std::memset(palette.bits, 0xAB, 8);
    ASSERT_TRUE(ReadTgaColorMap(stream, h, palette));
    EXPECT_EQ(std::vector<uint8_t>(palette.bits, palette.bits + 8),
              (std::vector<uint8_t>{0xAB, 0xAB, 0xAB, 0xAB, 1, 0, 2, 0}));
    CMipImage image(1, 1, TgaImageFormat(h), 0, 1);
    ASSERT_TRUE(ReadTga(stream, h, image)); // the whole map was consumed: the pixel is the right byte
    EXPECT_EQ(image.bits[0], 4);
}

TEST(Tga, FileCutShortKeepsTheRowsReadAndZeroesTheRest) {
    for (uint8_t type : {uint8_t(2), uint8_t(10)}) {
        TgaFixture f;
        f.imageType = type;
        f.width = 8;
        f.height = 6;
        f.depth = 24;
        f.descriptor = 0x20;
        f.pixels = Picture(8, 6, 3);
        std::string full = f.Encode();
        // Cut so that at least two whole rows survive in both encodings.
        Decoded whole;
        Decode(full, whole);
        const std::string cut = full.substr(0, 18 + (full.size() - 18) / 2);
        Decoded d;
        Decode(cut, d);
        ASSERT_TRUE(d.ok) << int(type);
        const std::vector<uint8_t> got = ImageBytes(d.image);
        size_t kept = 0;
        while (kept < got.size() && got[kept] == f.pixels[kept])
            ++kept;
        EXPECT_GE(kept, size_t(2 * 8 * 3)) << int(type);
        for (size_t i = kept; i < got.size(); ++i)
            ASSERT_EQ(got[i], 0) << "byte " << i << " type " << int(type);
    }
}

TEST(Tga, RunLengthPacketsStopAtTheBlockEnd) {
    TgaFixture f;
    f.imageType = 10;
    f.width = 3;
    f.height = 2;
    f.depth = 32;
    std::string file = f.Encode();
    // One repeat packet of 128 pixels and one raw packet of 128 for a picture of 6 pixels.
    file += char(0xFF);
    file += std::string("\x11\x22\x33\x44", 4);
    file += char(0x7F);
    file += std::string(128 * 4, '\x55');
    Decoded d;
    Decode(file, d);
    ASSERT_TRUE(d.ok);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(ReadAt(d.image, i % 3, i / 3), 0x44332211u);
}

TEST(Tga, HeadersThatDoNotFitTheImageAreRefused) {
    struct Case {
        const char* what;
        uint8_t type, depth;
        uint16_t width, height;
        uint32_t imageFormat;
        uint32_t imageWidth, imageHeight;
    } cases[] = {
        {"image too narrow", 2, 32, 10, 2, PF_A8R8G8B8, 9, 2},
        {"image too low", 2, 32, 10, 2, PF_A8R8G8B8, 10, 1},
        {"depth differs from the image", 2, 24, 4, 4, PF_A8R8G8B8, 4, 4},
        {"unknown depth", 2, 12, 4, 4, PF_UNKNOWN, 4, 4},
        {"depth beyond 32 bits", 2, 64, 4, 4, PF_A8R8G8B8, 4, 4},
        {"grey picture", 3, 8, 4, 4, PF_PALETTE8, 4, 4},
        {"unknown type", 0, 8, 4, 4, PF_PALETTE8, 4, 4},
    };
    for (const Case& c : cases) {
        TgaFixture f;
        f.imageType = c.type;
        f.depth = c.depth;
        f.width = c.width;
        f.height = c.height;
        f.pixels.assign(size_t(c.width) * c.height * ((c.depth + 7) / 8), 0x42);
        const std::string file = f.Encode();
        std::istringstream stream(file);
        TgaHeader h;
        ASSERT_TRUE(ReadTgaHeader(stream, h));
        CMipImage image(c.imageWidth, c.imageHeight, PixelFormatFromId(c.imageFormat), 0, 1);
        const size_t bytes = size_t(c.imageWidth) * c.imageHeight * (image.format.bitsPerPixel / 8);
        if (bytes) std::memset(image.bits, 0x17, bytes);
        EXPECT_FALSE(ReadTga(stream, h, image)) << c.what;
        for (size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(image.bits[i], 0x17) << c.what;
    }
    TgaHeader grey;
    grey.pixelDepth = 8;
    grey.imageType = 3;
    EXPECT_EQ(TgaImageFormat(grey).GetId(), uint32_t(PF_PALETTE8));
}

TEST(Tga, BadColourMapsAreRefused) {
    struct Case {
        const char* what;
        uint16_t first, length;
        uint8_t entrySize;
        uint32_t paletteFormat;
    } cases[] = {
        {"first index past the length", 5, 3, 24, PF_R8G8B8},
        {"entry size differs from the palette", 0, 3, 16, PF_R8G8B8},
        {"no entry size", 0, 3, 0, PF_UNKNOWN},
    };
    for (const Case& c : cases) {
        TgaFixture f;
        f.imageType = 1;
        f.colorMapType = 1;
        f.mapFirst = c.first;
        f.mapLength = c.length;
        f.mapEntrySize = c.entrySize;
        f.map.assign(size_t(c.length) * ((c.entrySize + 7) / 8), 0x66);
        f.width = f.height = 1;
        f.depth = 8;
        f.pixels = {0};
        const std::string file = f.Encode();
        std::istringstream stream(file);
        TgaHeader h;
        ReadTgaHeader(stream, h);
        CMipImage palette(8, 1, PixelFormatFromId(c.paletteFormat), 0, 1),
            image(1, 1, TgaImageFormat(h), 0, 1);
        EXPECT_FALSE(ReadTgaColorMap(stream, h, palette)) << c.what;
        std::istringstream again(file);
        EXPECT_FALSE(ReadTgaFileWithColorMap(again, image, palette)) << c.what;
    }
}

TEST(Tga, ShortHeaderIsReported) {
    std::istringstream stream(std::string("\x00\x00\x02\x00", 4));
    TgaHeader h;
    EXPECT_FALSE(ReadTgaHeader(stream, h));
    EXPECT_EQ(h.imageType, 2);
    EXPECT_EQ(h.width, 0);
    CMipImage image(1, 1, PixelFormatFromId(PF_A8R8G8B8), 0, 1);
    std::istringstream empty("");
    EXPECT_FALSE(ReadTgaFile(empty, image));
}

TEST(Tga, WriteSixteenBitAndReadBack) {
    CMemoryImage back(640, 480, PixelFormatFromId(PF_R5G6B5));
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            WriteAt(back, x, y, (x * 97 + y * 31) & 0xFFFF);
    WriteAt(back, 0, 0, 0xF800);
    std::ostringstream out;
    ASSERT_TRUE(WriteTga(out, back));
    const std::string file = out.str();
    ASSERT_EQ(file.size(), 614418u);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 16, 0x20};
    EXPECT_EQ(std::memcmp(file.data(), header, 18), 0);
    EXPECT_EQ(uint8_t(file[18]), 0x00);
    EXPECT_EQ(uint8_t(file[19]), 0x7C);

    Decoded d;
    Decode(file, d);
    ASSERT_TRUE(d.ok);
    CMemoryImage expected(640, 480, PixelFormatFromId(PF_R5G5B5));
    CopyImage(expected, back);
    EXPECT_EQ(ImageBytes(d.image), ImageBytes(expected));
    EXPECT_EQ(ReadAt(d.image, 0, 0), 0x7C00u);
}

TEST(Tga, WriteFromALockedBottomUpImage) {
    CRecordingImage image(2, 2, PixelFormatFromId(PF_A8R8G8B8), -2);
    image.Lock(0);
    image.flags |= IMAGE_LOCK_READ;
    WriteAt(image, 0, 0, 0x00FF0000);
    WriteAt(image, 1, 1, 0x000000FF);
    std::ostringstream out;
    ASSERT_TRUE(WriteTga(out, image));
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.unlocks, 0);
    const std::string file = out.str();
    ASSERT_EQ(file.size(), 18u + 8);
    EXPECT_EQ(std::string(file.data() + 18, 8), std::string("\x00\x7C\xBD\x77\xBD\x77\x1F\x00", 8));
}

TEST(Tga, WriteThirtyTwoBitKeepsAlphaAndReadsBack) {
    CMemoryImage image(3, 2, PixelFormatFromId(PF_A8R8G8B8));
    const uint32_t pixels[2][3] = {{0x80FF0000, 0xFF00FF00, 0x000000FF},
                                   {0x12345678, 0xFFFFFFFF, 0x01020304}};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            WriteAt(image, x, y, pixels[y][x]);
    std::ostringstream out;
    ASSERT_TRUE(WriteTga32(out, image));
    const std::string file = out.str();
    ASSERT_EQ(file.size(), 18u + 24);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x28};
    EXPECT_EQ(std::memcmp(file.data(), header, 18), 0);
    EXPECT_EQ(std::string(file.data() + 18, 4), std::string("\x00\x00\xFF\x80", 4)); // b, g, r, a

    Decoded d;
    Decode(file, d);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(ImageBytes(d.image), ImageBytes(image));

    CMemoryImage fromSixteen(1, 1, PixelFormatFromId(PF_R5G6B5));
    WriteAt(fromSixteen, 0, 0, 0xF800);
    std::ostringstream converted;
    ASSERT_TRUE(WriteTga32(converted, fromSixteen));
    EXPECT_EQ(uint8_t(converted.str()[20]), 0xF8); // red widened to 8 bits
}
