// Mip-mapped and paletted images in one heap block.
#include "engine/image/mip_image.h"

#include <cstdint>

namespace Zarngen {

namespace {

// Keeps an image in one heap block, either as a chain of mip levels or as a palette followed by
// pixels. Init must run before the allocators, which size the block from its fields. Lock moves
// bits, size and pitch to one level, and Unlock puts level 0 back from the saved values, so each
// Unlock needs a Lock before it.
size_t LevelZeroBytes(const CImage& image) {
    // Widened before negating, so even the lowest 32-bit pitch has a positive counterpart.
    size_t rowPixels = size_t(image.pitch < 0 ? -int64_t(image.pitch) : int64_t(image.pitch));
    return rowPixels * size_t(image.format.bitsPerPixel / 8) * size_t(image.height);
}

} // namespace

CMipImage::CMipImage(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchValue, uint32_t mips) {
    Construct(w, h, fmt, pitchValue, IMAGE_OWNS_MEMORY, mips);
    Allocate();
}

CMipImage::CMipImage(uint32_t w, uint32_t h, const CPixelFormat& fmt, uint32_t paletteWidth,
                     uint32_t paletteHeight, const CPixelFormat& paletteFormat) {
    Construct(w, h, fmt, 0, IMAGE_OWNS_MEMORY, 1);
    AllocatePaletted(paletteWidth, paletteHeight, paletteFormat);
}

CMipImage::~CMipImage() {
    FreeAllocation();
}

void CMipImage::Create(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchValue, uint32_t mips) {
    FreeAllocation();
    // The palette wrapped the block just freed.
    palette.Release();
    Init(w, h, fmt, pitchValue, IMAGE_OWNS_MEMORY, mips);
    Allocate();
}

void CMipImage::CreatePaletted(uint32_t w, uint32_t h, const CPixelFormat& fmt, uint32_t paletteWidth,
                               uint32_t paletteHeight, const CPixelFormat& paletteFormat) {
    FreeAllocation();
    Init(w, h, fmt, 0, IMAGE_OWNS_MEMORY, 1);
    AllocatePaletted(paletteWidth, paletteHeight, paletteFormat);
}

void CMipImage::Release() {
    palette.Release();
    FreeAllocation();
    Reset();
}

void CMipImage::Allocate() {
    size_t total = 0;
    size_t level = LevelZeroBytes(*this);
    // Each level adds a quarter of the one before: 64 x 64 at 4 bytes with three levels takes
    // 16384 + 4096 + 1024 = 21504.
    for (uint32_t i = 0; i < mipCount; ++i) {
        total += level;
        level >>= 2;
    }
    m_allocation = new uint8_t[total + 63]();
    uintptr_t address = reinterpret_cast<uintptr_t>(m_allocation);
    // Skips to the next multiple of 64, at most 63 bytes, which the extra 63 cover. An address 16
    // past a multiple skips 48; the outer mask turns 64 into 0 for one already aligned.
    uint8_t* start = m_allocation + ((64 - (address & 63)) & 63);
    if (pitch >= 0)
        bits = start;
    else
        bits = start + size_t(-int64_t(pitch)) * (format.bitsPerPixel / 8) * (height ? height - 1 : 0);
}

void CMipImage::AllocatePaletted(uint32_t paletteWidth, uint32_t paletteHeight,
                                 const CPixelFormat& paletteFormat) {
    size_t paletteBytes = size_t(paletteFormat.bitsPerPixel / 8) * paletteWidth * paletteHeight;
    m_allocation = new uint8_t[LevelZeroBytes(*this) + paletteBytes]();
    bits = m_allocation + paletteBytes;
    // The palette only wraps the front of the block, so FreeAllocation remains the one place that
    // frees it.
    palette.Wrap(paletteWidth, paletteHeight, paletteFormat, m_allocation);
}

void CMipImage::FreeAllocation() {
    // Deletes the block's own start, since bits may point further in.
    delete[] m_allocation;
    m_allocation = nullptr;
    bits = nullptr;
}

void CMipImage::Lock(uint32_t level) {
    // Saved before the early return, because Unlock restores these values even when no level was
    // selected.
    m_savedBits = bits;
    m_savedWidth = width;
    m_savedHeight = height;
    // A level the block does not hold is refused: the image stays at level 0.
    if (mipCount <= 1 || !bits || level >= mipCount) return;
    size_t offset = 0;
    size_t size = size_t(width) * height * (format.bitsPerPixel / 8);
    // Walks the same quartering as Allocate. Level 2 of a 64 x 64 image at 4 bytes starts at 16384
    // + 4096 = 20480 and measures 16 x 16.
    for (uint32_t i = 0; i < level && size != 0; ++i) {
        offset += size;
        size >>= 2;
    }
    bits = m_savedBits + offset;
    // Shifting a 32-bit value by 32 or more is undefined, hence the guard.
    width = level < 32 ? m_savedWidth >> level : 0;
    height = level < 32 ? m_savedHeight >> level : 0;
    pitch = int32_t(width);
}

void CMipImage::Unlock() {
    bits = m_savedBits;
    width = m_savedWidth;
    height = m_savedHeight;
    // A single-level image may have a pitch other than its width, and Lock never changed it.
    if (mipCount > 1) pitch = int32_t(width);
}

} // namespace Zarngen
