#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/image/blit.h"
#include "engine/image/mip_image.h"
#include "image_test_support.h"

using namespace Zarngen;
using namespace ImageTest;

namespace {

class CPlainImage : public CImage {
  public:
    void Lock(uint32_t) override {}
    void Unlock() override {}
};

} // namespace

TEST(Image, InitPitchRules) {
    const CPixelFormat f = PixelFormatFromId(PF_R5G6B5);
    struct Case {
        int32_t pitch;
        uint32_t mips;
        int32_t expected;
    } cases[] = {{0, 1, 640}, {-640, 1, -640}, {1000, 4, 640}, {700, 1, 700}, {0, 0, 640}, {-640, 2, 640}};
    for (const Case& c : cases) {
        CPlainImage image;
        image.bits = reinterpret_cast<uint8_t*>(&image);
        image.Init(640, 480, f, c.pitch, 0x30000005, c.mips);
        EXPECT_EQ(image.pitch, c.expected) << c.pitch << " " << c.mips;
        EXPECT_EQ(image.bits, nullptr);
        EXPECT_EQ(image.flags, 0x30000005u);
        EXPECT_TRUE(image.format.Equals(f));
    }
    CPlainImage image;
    image.Construct(10, 20, f, 0, IMAGE_OWNS_MEMORY | IMAGE_LOCK_READ, 1);
    image.Reset();
    EXPECT_EQ(image.flags, 0u);
    EXPECT_EQ(image.pitch, 0);
    EXPECT_EQ(image.width, 10u);
    EXPECT_EQ(image.format.GetId(), uint32_t(PF_R5G6B5));
    EXPECT_FALSE(image.IsLocked());
    image.flags = IMAGE_LOCK_OTHER;
    EXPECT_TRUE(image.IsLocked());
}

TEST(MemoryImage, OwnsOrWraps) {
    CMemoryImage owned(4, 3, PixelFormatFromId(PF_R8G8B8));
    EXPECT_EQ(owned.flags, uint32_t(IMAGE_OWNS_MEMORY));
    EXPECT_EQ(owned.pitch, 4);
    ASSERT_NE(owned.bits, nullptr);
    owned.Lock(0);
    owned.Unlock();
    EXPECT_NE(owned.bits, nullptr);

    std::vector<uint8_t> memory(32, 0x5A);
    CMemoryImage wrapped(4, 4, PixelFormatFromId(PF_PALETTE8), memory.data());
    EXPECT_EQ(wrapped.flags, 0u);
    EXPECT_EQ(wrapped.bits, memory.data());
    wrapped.Release();
    EXPECT_EQ(wrapped.bits, nullptr);
    EXPECT_EQ(memory, std::vector<uint8_t>(32, 0x5A));

    // Create over a wrapped image never frees the caller's memory; Wrap over an owned one frees its own.
    wrapped.Wrap(2, 2, PixelFormatFromId(PF_PALETTE8), memory.data());
    wrapped.Create(2, 2, PixelFormatFromId(PF_A8R8G8B8));
    EXPECT_NE(wrapped.bits, memory.data());
    EXPECT_EQ(wrapped.flags, uint32_t(IMAGE_OWNS_MEMORY));
    wrapped.Wrap(2, 2, PixelFormatFromId(PF_PALETTE8), memory.data());
    EXPECT_EQ(wrapped.bits, memory.data());
    EXPECT_EQ(wrapped.flags, 0u);
}

TEST(MipImage, LevelsSizesAndLock) {
    CMipImage image(256, 256, PixelFormatFromId(PF_R5G6B5), 0, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.bits) % 64, 0u);
    const uint8_t* level0 = image.bits;
    EXPECT_LE(level0 - image.Allocation(), 63);
    image.flags |= IMAGE_LOCK_WRITE;
    image.Lock(2);
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 64u);
    EXPECT_EQ(image.pitch, 64);
    EXPECT_EQ(image.bits - level0, 131072 + 32768);
    // The last level ends inside the block (131072 + 32768 + 8192 + 2048 + 63 bytes).
    image.Unlock();
    image.Lock(3);
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.bits - level0, 131072 + 32768 + 8192);
    image.bits[2047] = 1; // last byte of the last level; asan checks the block holds it
    image.flags &= IMAGE_UNLOCK_MASK;
    image.Unlock();
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    EXPECT_EQ(image.pitch, 256);
    EXPECT_EQ(image.bits, level0);
    EXPECT_EQ(image.flags, uint32_t(IMAGE_OWNS_MEMORY));
}

TEST(MipImage, LockBeyondTheLastLevelKeepsLevelZero) {
    CMipImage image(16, 16, PixelFormatFromId(PF_A8R8G8B8), 0, 2);
    uint8_t* level0 = image.bits;
    for (uint32_t level : {2u, 3u, 40u}) {
        image.Lock(level);
        EXPECT_EQ(image.bits, level0) << level;
        EXPECT_EQ(image.width, 16u) << level;
        EXPECT_EQ(image.height, 16u) << level;
        EXPECT_EQ(image.pitch, 16) << level;
        image.Unlock();
    }
    image.Lock(1);
    EXPECT_EQ(image.bits - level0, 16 * 16 * 4);
    image.Unlock();
}

TEST(MipImage, SingleLevelLockChangesNothing) {
    CMipImage image(100, 10, PixelFormatFromId(PF_A8R8G8B8), 0, 1);
    uint8_t* bits = image.bits;
    image.Lock(0);
    EXPECT_EQ(image.bits, bits);
    EXPECT_EQ(image.width, 100u);
    EXPECT_EQ(image.pitch, 100);
    image.Unlock();
    EXPECT_EQ(image.bits, bits);
    EXPECT_EQ(image.pitch, 100);
}

TEST(MipImage, BottomUpRowsThroughTheBlitter) {
    // Pitch -width: bits point at the last row in memory, so memory holds the picture upside down.
    CMipImage image(3, 2, PixelFormatFromId(PF_PALETTE8), -3, 1);
    EXPECT_EQ(image.bits - image.Allocation(),
              std::ptrdiff_t((64 - reinterpret_cast<uintptr_t>(image.Allocation()) % 64) % 64 + 3));
    uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    CMemoryImage source(3, 2, PixelFormatFromId(PF_PALETTE8), pixels);
    CopyImage(image, source);
    const uint8_t* memoryStart = image.bits - 3;
    EXPECT_EQ(std::vector<uint8_t>(memoryStart, memoryStart + 6), (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(ReadAt(image, 0, 0), 1u);
    EXPECT_EQ(ReadAt(image, 2, 1), 6u);
}

TEST(MipImage, PalettedLayoutAndRelease) {
    CMipImage image(4, 2, PixelFormatFromId(PF_PALETTE8), 16, 1, PixelFormatFromId(PF_R8G8B8));
    EXPECT_EQ(image.palette.bits, image.Allocation());
    EXPECT_EQ(image.bits, image.Allocation() + 48);
    EXPECT_EQ(image.palette.width, 16u);
    EXPECT_EQ(image.palette.flags & IMAGE_OWNS_MEMORY, 0u);
    EXPECT_EQ(image.palette.format.GetId(), uint32_t(PF_R8G8B8));
    image.bits[7] = 9; // last pixel byte lies inside the block
    image.Create(8, 8, PixelFormatFromId(PF_A8R8G8B8), 0, 1);
    EXPECT_EQ(image.palette.bits, nullptr); // the palette never points into a freed block
    image.Release();
    EXPECT_EQ(image.bits, nullptr);
    EXPECT_EQ(image.Allocation(), nullptr);
    EXPECT_EQ(image.flags, 0u);
}
