// One heap block holding an image with all its mip levels, or a palette followed by pixels.
#pragma once

#include "engine/image/memory_image.h"

namespace Zarngen {

// Level 0 starts 64-byte aligned and each level follows the previous one with a quarter of its
// bytes. A paletted image holds the palette entries first and the pixels right behind them.
class CMipImage : public CImage {
  public:
    CMipImage() = default;
    CMipImage(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchValue, uint32_t mips);
    CMipImage(uint32_t w, uint32_t h, const CPixelFormat& fmt, uint32_t paletteWidth, uint32_t paletteHeight,
              const CPixelFormat& paletteFormat);
    ~CMipImage() override;

    void Create(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchValue, uint32_t mips);
    void CreatePaletted(uint32_t w, uint32_t h, const CPixelFormat& fmt, uint32_t paletteWidth,
                        uint32_t paletteHeight, const CPixelFormat& paletteFormat);
    void Release();

    // Selects mip level n; a level at or beyond the mip count leaves level 0
    // selected. Unlock restores level 0.
    void Lock(uint32_t level) override;
    void Unlock() override;

    const uint8_t* Allocation() const { return m_allocation; }

    CMemoryImage palette; // empty, or wrapping the palette at the front of the block

  private:
    void Allocate();
    void AllocatePaletted(uint32_t paletteWidth, uint32_t paletteHeight, const CPixelFormat& paletteFormat);
    void FreeAllocation();

    uint8_t* m_allocation = nullptr;
    uint8_t* m_savedBits = nullptr;
    uint32_t m_savedWidth = 0;
    uint32_t m_savedHeight = 0;
};

} // namespace Zarngen
