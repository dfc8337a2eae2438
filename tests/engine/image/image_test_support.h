// Small helpers shared by the image tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/memory_image.h"

namespace ImageTest {

using namespace Zarngen;

inline uint32_t ReadAt(const CImage& image, uint32_t x, uint32_t y) {
    const uint32_t n = image.format.bitsPerPixel / 8;
    const uint8_t* p = image.Row(y) + size_t(x) * n;
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

inline void WriteAt(CImage& image, uint32_t x, uint32_t y, uint32_t v) {
    const uint32_t n = image.format.bitsPerPixel / 8;
    uint8_t* p = image.Row(y) + size_t(x) * n;
    for (uint32_t i = 0; i < n; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// An image over its own buffer with a chosen pitch; records the lock calls it sees.
class CRecordingImage : public CImage {
  public:
    CRecordingImage(uint32_t w, uint32_t h, const CPixelFormat& fmt, int32_t pitchPixels = 0)
        : m_memory(size_t(pitchPixels ? (pitchPixels < 0 ? -pitchPixels : pitchPixels) : w) * h *
                       (fmt.bitsPerPixel / 8),
                   0xEE) {
        Construct(w, h, fmt, pitchPixels, 0, 1);
        m_keptBits =
            pitch < 0 ? m_memory.data() + size_t(-pitch) * (h - 1) * (fmt.bitsPerPixel / 8) : m_memory.data();
    }
    void Lock(uint32_t level) override {
        ++locks;
        lockFlags = flags;
        lastLevel = level;
        bits = m_keptBits;
    }
    void Unlock() override {
        ++unlocks;
        unlockFlags = flags;
        bits = nullptr;
    }
    std::vector<uint8_t>& Memory() { return m_memory; }

    int locks = 0, unlocks = 0;
    uint32_t lockFlags = 0, unlockFlags = 0, lastLevel = 99;

  private:
    std::vector<uint8_t> m_memory;
    uint8_t* m_keptBits;
};

} // namespace ImageTest
