// CDepthPyramid: a hierarchical occlusion buffer of 16-bit reciprocal depths (1/z x 32768, larger is
// nearer) over the screen, with coarser levels keeping the largest and smallest value they cover.
#pragma once

#include <cstdint>

#include "engine/image/mip_image.h"

namespace Zarngen {

// The processor forms of the pyramid's operations. Every operation has a portable form; the fast
// forms are modelled in plain C++ and keep the behaviour that tells them apart:
//  - Build (Mmx, MmxExt) orders the 16-bit values as signed numbers, so it agrees with the portable
//    form while every level-0 value is at most 32767;
//  - DownsampleDepth of "z32" sources (Mmx, MmxExt) handles 4 x 4 blocks of a square grid and stores
//    the smaller of the block minimum and 32767 (any other shape takes the portable form);
//  - the query (ThreeDNow, Sse) stops its depth key at 32767 and compares it with the cells as signed
//    16-bit words, so it agrees with the Portable and Cmov forms while the grid holds at most 32767;
//  - Clear writes zeros in 16-byte (Sse) or 8-byte (MmxExt) steps.
enum class PyramidForm : uint8_t { Portable, Cmov, Mmx, MmxExt, ThreeDNow, Sse };

// The form each operation takes for a CPU feature word, in the order of preference of each.
PyramidForm ClearFormFor(uint32_t featureWord);
PyramidForm DownsampleFormFor(uint32_t featureWord);
PyramidForm BuildFormFor(uint32_t featureWord);
PyramidForm QueryFormFor(uint32_t featureWord);

// The feature word the pyramid's operations choose their forms from: the override when one is set,
// else on x86-64 the word of an SSE processor (SSE, MMX and its extensions, CMOV), whatever the
// probe's word says, and 0 (portable forms) elsewhere.
uint32_t PyramidFeatureWord();
// Forces the feature word of later calls; a negative value returns to the default.
void SetPyramidFeatureOverride(int64_t featureWord);

class CDepthPyramid {
  public:
    static constexpr int MAX_LEVELS = 16;

    // size: cells per side of level 0, a power of two (see Resize).
    explicit CDepthPyramid(uint32_t size);
    CDepthPyramid(const CDepthPyramid&) = delete;
    CDepthPyramid& operator=(const CDepthPyramid&) = delete;

    // Recreates both images for size x size cells. A size that is not a power of two is taken down to
    // the power of two below it (1 at least), and one beyond 2^15 to 2^15, so the levels always fit.
    void Resize(uint32_t newSize);
    // Grid cells per screen unit from the screen size.
    void SetScale(uint32_t screenWidth, uint32_t screenHeight);
    // Every level-0 value 0: nothing drawn, everything visible.
    void Clear();
    void Clear(PyramidForm form);
    // Levels 1 to n from level 0.
    void Build();
    void Build(PyramidForm form);
    // True when the screen rectangle at reciprocal depth `depth` (0..1) may be visible; false when
    // nearer depth hides it throughout. Rectangle coordinates are clamped to the grid.
    bool QueryDepthPyramid(float left, float top, float right, float bottom, float depth) const;
    bool QueryDepthPyramid(PyramidForm form, float left, float top, float right, float bottom,
                           float depth) const;

    // Level-0 value at a cell (tests and callers that fill the grid by hand).
    uint16_t& GridValue(uint32_t x, uint32_t y) { return Level0()[(size_t(y) << shifts[0]) + x]; }
    uint16_t GridValue(uint32_t x, uint32_t y) const { return Level0()[(size_t(y) << shifts[0]) + x]; }
    // Cell of level 1..n: low 16 bits the largest level-0 value below it, high 16 bits 0xFFFF minus the
    // smallest.
    uint32_t Cell(int level, uint32_t x, uint32_t y) const {
        return LevelCells(level)[(size_t(y) << shifts[level]) + x];
    }
    // Levels above level 0 (log2 size).
    int LevelCount() const { return int(cells.mipCount); }

    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float maxCoordX = 0.0f;
    float maxCoordY = 0.0f;
    uint32_t size = 0;
    uint8_t* levels[MAX_LEVELS] = {};
    int32_t pitches[MAX_LEVELS] = {};
    uint8_t shifts[MAX_LEVELS] = {};
    CMipImage grid;
    CMipImage cells;

  private:
    uint16_t* Level0() const { return reinterpret_cast<uint16_t*>(levels[0]); }
    uint32_t* LevelCells(int level) const { return reinterpret_cast<uint32_t*>(levels[level]); }
};

// Fills a 16-bit "z16" grid from a finer depth image: each grid value from the block of
// (depth width / grid width) x (depth height / grid height) pixels at its place. "d32" sources give
// the smallest float of the block times 32768, truncated (and held to 0..65535); "z32" sources the
// smallest integer shifted right by 16. Other format pairs are left unwritten.
void DownsampleDepth(CImage& gridImage, CImage& depthImage);
void DownsampleDepth(PyramidForm form, CImage& gridImage, CImage& depthImage);

} // namespace Zarngen
