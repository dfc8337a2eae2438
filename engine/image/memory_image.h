// An image over plain memory that it owns or only wraps; always locked in effect.
#pragma once

#include "engine/image/image.h"

namespace Zarngen {

class CMemoryImage : public CImage {
  public:
    CMemoryImage() = default;
    // Owned memory of (bpp / 8) x width x height bytes, zero-filled.
    CMemoryImage(uint32_t w, uint32_t h, const CPixelFormat& fmt);
    // Wraps the caller's memory; never frees it.
    CMemoryImage(uint32_t w, uint32_t h, const CPixelFormat& fmt, void* memory);
    ~CMemoryImage() override;

    void Create(uint32_t w, uint32_t h, const CPixelFormat& fmt);
    void Wrap(uint32_t w, uint32_t h, const CPixelFormat& fmt, void* memory);
    void Release();

    void Lock(uint32_t) override {}
    void Unlock() override {}

  private:
    void FreeOwned();
    void AllocateOwned();
};

} // namespace Zarngen
