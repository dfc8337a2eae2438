// The abstract image: a rectangle of pixels of one format, reached through bits and pitch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/image/pixel_format.h"

namespace Zarngen {

// Bits of CImage::flags owned by the image layer; the lower bits are free for derived classes.
enum ImageFlags : uint32_t {
    IMAGE_LOCK_READ = 0x10000000,
    IMAGE_LOCK_WRITE = 0x20000000,
    IMAGE_OWNS_MEMORY = 0x40000000,
    IMAGE_LOCK_OTHER = 0x80000000,
    IMAGE_LOCKED_MASK = 0xB0000000, // any of these set: the image is locked
    IMAGE_UNLOCK_MASK = 0x4FFFFFFF, // ANDed before Unlock: clears the lock bits, keeps ownership
};

// Lock protocol: a caller that finds the image unlocked ORs its intent (read, write or both)
// into the flags and calls Lock(level); when done it ANDs the flags with IMAGE_UNLOCK_MASK and
// calls Unlock. An image some other code holds locked is used as it stands.
class CImage {
  public:
    CImage() = default;
    virtual ~CImage() = default;
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Makes bits and pitch (and, for a mip level, width and height) valid.
    virtual void Lock(uint32_t level) = 0;
    virtual void Unlock() = 0;

    // Format cleared, then Init.
    void Construct(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchValue, uint32_t flagWord,
                   uint32_t mips);
    // Stores the fields; pitch 0 means the width; with two or more levels the pitch is the width.
    // Bits become null; the flags are replaced as a whole.
    void Init(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchValue, uint32_t flagWord,
              uint32_t mips);
    // Bits null, pitch 0, flags 0; size, levels and format stay.
    void Reset();

    bool IsLocked() const { return (flags & IMAGE_LOCKED_MASK) != 0; }
    // Signed byte distance from one row to the next.
    std::ptrdiff_t RowBytes() const {
        return std::ptrdiff_t(pitch) * std::ptrdiff_t(format.bitsPerPixel / 8);
    }
    uint8_t* Row(uint32_t y) const { return bits + std::ptrdiff_t(y) * RowBytes(); }

    uint32_t flags = 0;
    uint32_t mipCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;       // in pixels; negative when rows lie bottom-up in memory
    uint8_t* bits = nullptr; // first pixel of the top row
    CPixelFormat format;
};

// Locks an image that no one holds locked, with the given intent bits; true when it did.
bool LockImageIfNeeded(CImage& image, uint32_t intent);
// Clears the lock bits and unlocks an image that LockImageIfNeeded locked.
void UnlockLockedImage(CImage& image, bool locked);

} // namespace Zarngen
