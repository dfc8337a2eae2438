// Field handling shared by every image class.
#include "engine/image/image.h"

namespace Zarngen {

// Sets and clears the fields that image classes share, and brackets pixel access with a lock. Init
// and Reset drop bits without freeing them, so an owner must free its memory first. The result of
// LockImageIfNeeded goes to UnlockLockedImage, which leaves an image alone if someone else had
// locked it.
void CImage::Construct(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchValue, uint32_t flagWord,
                       uint32_t mips) {
    format.Clear();
    Init(w, h, fmt, pitchValue, flagWord, mips);
}

void CImage::Init(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchValue, uint32_t flagWord,
                  uint32_t mips) {
    flags = flagWord;
    width = w;
    height = h;
    format = fmt;
    mipCount = mips;
    if (mips <= 1)
        pitch = pitchValue != 0 ? pitchValue : int32_t(w);
    else
        pitch = int32_t(w);
    bits = nullptr;
}

void CImage::Reset() {
    bits = nullptr;
    pitch = 0;
    flags = 0;
}

} // namespace Zarngen

namespace Zarngen {

bool LockImageIfNeeded(CImage& image, uint32_t intent) {
    if (image.IsLocked()) return false;
    // The intent is set first so that Lock can read it from the flags.
    image.flags |= intent;
    image.Lock(0);
    return true;
}

void UnlockLockedImage(CImage& image, bool locked) {
    if (!locked) return;
    image.flags &= IMAGE_UNLOCK_MASK;
    image.Unlock();
}

} // namespace Zarngen
