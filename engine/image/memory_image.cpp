// Plain memory images.
#include "engine/image/memory_image.h"

namespace Zarngen {

// Manages an image whose pixels are either its own zeroed heap memory or the caller's. The
// ownership flag decides which, and FreeOwned deletes only when it is set. Create, Wrap and
// Release call FreeOwned first, because Init and Reset overwrite both the flag and the pointer it
// needs.
CMemoryImage::CMemoryImage(uint32_t w, uint32_t h, const CPixelFormat& fmt) {
    Construct(w, h, fmt, 0, IMAGE_OWNS_MEMORY, 1);
    AllocateOwned();
}

CMemoryImage::CMemoryImage(uint32_t w, uint32_t h, const CPixelFormat& fmt, void* memory) {
    Construct(w, h, fmt, 0, 0, 1);
    bits = static_cast<uint8_t*>(memory);
}

CMemoryImage::~CMemoryImage() {
    FreeOwned();
}

void CMemoryImage::Create(uint32_t w, uint32_t h, const CPixelFormat& fmt) {
    FreeOwned();
    Init(w, h, fmt, 0, IMAGE_OWNS_MEMORY, 1);
    AllocateOwned();
}

void CMemoryImage::Wrap(uint32_t w, uint32_t h, const CPixelFormat& fmt, void* memory) {
    FreeOwned();
    Init(w, h, fmt, 0, 0, 1);
    bits = static_cast<uint8_t*>(memory);
}

void CMemoryImage::Release() {
    FreeOwned();
    Reset();
}

void CMemoryImage::FreeOwned() {
    if (flags & IMAGE_OWNS_MEMORY) delete[] bits;
    bits = nullptr;
    flags &= ~uint32_t(IMAGE_OWNS_MEMORY);
}

void CMemoryImage::AllocateOwned() {
    // Init was given pitch 0, so the pitch equals the width here.
    size_t size = size_t(format.bitsPerPixel / 8) * size_t(uint32_t(pitch)) * size_t(height);
    bits = new uint8_t[size]();
}

} // namespace Zarngen
