// The depth pyramid: grid, reduction to coarser levels, and the occlusion query in its forms.
#include "engine/render/depth_pyramid.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/cpu.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define ZARNGEN_PYRAMID_SSE2 1
#endif

namespace Zarngen {

namespace {

// Negative means no override. The type is wider than the feature word so that every 32-bit word, 0
// included, can still be forced.
int64_t g_featureOverride = -1;

// 16-bit orderings of the forms: unsigned (portable) or signed words (the packed-word forms).
template <bool Signed> bool WordLessEqual(uint32_t a, uint32_t b) {
    // Read as signed, 0x8000 is -32768 and sorts below 0, while values up to 32767 sort the same
    // either way.
    if constexpr (Signed)
        return int16_t(uint16_t(a)) <= int16_t(uint16_t(b));
    else
        return uint16_t(a) <= uint16_t(b);
}

// Returns the argument itself, although only its low 16 bits are compared, so callers pass values
// that already fit in 16 bits.
template <bool Signed> uint32_t WordMax(uint32_t a, uint32_t b) {
    return WordLessEqual<Signed>(a, b) ? b : a;
}

bool IsSignedBuild(PyramidForm form) {
    return form == PyramidForm::Mmx || form == PyramidForm::MmxExt;
}

bool IsSignedQuery(PyramidForm form) {
    return form == PyramidForm::ThreeDNow || form == PyramidForm::Sse;
}

// A screen coordinate times its scale as a cell index in 0..maxCoord, truncated toward zero.
uint32_t CellIndex(float value, float maxCoord) {
    if (!(value > 0.0f)) return 0; // also NaN
    // maxCoord is size - 1, so a coordinate on the far screen edge stays in the last cell: with
    // 256 cells, 256.0 is held to 255.
    if (value > maxCoord) value = maxCoord;
    return uint32_t(value);
}

// 1/z x 32768 truncated, held to the 16-bit range.
uint32_t DepthKey(float value) {
    // A value of 0.5 gives 16384 and 1.0 gives 32768, which is one more than a signed word can
    // hold.
    float key = value * 32768.0f;
    if (!(key > 0.0f)) return 0;
    if (key >= 65535.0f) return 0xFFFF;
    return uint32_t(key);
}

// Works on the addresses and pitches that Resize stored, and the pitches count cells, not bytes.
// Each level reads the one just written, so the order from fine to coarse matters. The images must
// be locked by the caller, as Build does.
template <bool Signed> void BuildLevels(CDepthPyramid& pyramid) {
    int count = pyramid.LevelCount();
    // A grid of one cell has no coarser level.
    if (count < 1) return;
    // Level 1 from the 16-bit grid.
    {
        const uint16_t* src = reinterpret_cast<const uint16_t*>(pyramid.levels[0]);
        uint32_t* dst = reinterpret_cast<uint32_t*>(pyramid.levels[1]);
        uint32_t srcPitch = uint32_t(pyramid.pitches[0]);
        uint32_t dstPitch = uint32_t(pyramid.pitches[1]);
        uint32_t half = pyramid.size / 2;
        for (uint32_t y = 0; y < half; ++y) {
            const uint16_t* row0 = src + size_t(2 * y) * srcPitch;
            const uint16_t* row1 = row0 + srcPitch;
            uint32_t* out = dst + size_t(y) * dstPitch;
            for (uint32_t x = 0; x < half; ++x) {
                uint32_t a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
                uint32_t low = WordMax<Signed>(WordMax<Signed>(a, b), WordMax<Signed>(c, d));
                // The complement turns the smallest value into the largest, so both halves need
                // only a maximum. Values 10, 20, 30 and 40 give low 40 and high 65525, which is
                // 0xFFFF - 10.
                uint32_t high = WordMax<Signed>(WordMax<Signed>(0xFFFF - a, 0xFFFF - b),
                                                WordMax<Signed>(0xFFFF - c, 0xFFFF - d));
                out[x] = low | (high << 16);
            }
        }
    }
    // Level k+1 from level k: both halves are maxima of the children's halves.
    for (int k = 1; k < count; ++k) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(pyramid.levels[k]);
        uint32_t* dst = reinterpret_cast<uint32_t*>(pyramid.levels[k + 1]);
        uint32_t srcPitch = uint32_t(pyramid.pitches[k]);
        uint32_t dstPitch = uint32_t(pyramid.pitches[k + 1]);
        // The coarser levels are square without padding, so the pitch is also the side length.
        uint32_t half = srcPitch / 2;
        for (uint32_t y = 0; y < half; ++y) {
            const uint32_t* row0 = src + size_t(2 * y) * srcPitch;
            const uint32_t* row1 = row0 + srcPitch;
            uint32_t* out = dst + size_t(y) * dstPitch;
            for (uint32_t x = 0; x < half; ++x) {
                uint32_t a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
                uint32_t low = WordMax<Signed>(WordMax<Signed>(a & 0xFFFF, b & 0xFFFF),
                                               WordMax<Signed>(c & 0xFFFF, d & 0xFFFF));
                // The upper halves are already complements, so they are not inverted again; their
                // maximum still stands for the smallest value.
                uint32_t high =
                    WordMax<Signed>(WordMax<Signed>(a >> 16, b >> 16), WordMax<Signed>(c >> 16, d >> 16));
                out[x] = low | (high << 16);
            }
        }
    }
}

// Starts at the finest level where the rectangle fits in one cell and works down to level 1. At
// each level it looks for a cell that may lie behind the object: none means hidden, one that lies
// behind it entirely means visible, and a mixed one sends the search a level finer.
template <bool Signed>
bool Query(const CDepthPyramid& p, float left, float top, float right, float bottom, float depth) {
    uint32_t z = DepthKey(depth);
    // Without this limit a depth of 1.0 would give 32768, which reads as -32768 in signed order
    // and would make the nearest object look the farthest.
    if constexpr (Signed) z = std::min(z, 32767u);
    // Lets the upper half of a cell be compared as stored: 0xFFFF - z <= 0xFFFF - smallest is the
    // same as smallest <= z.
    uint32_t zComplement = 0xFFFF - z;
    uint32_t x0 = CellIndex(left * p.scaleX, p.maxCoordX);
    uint32_t y0 = CellIndex(top * p.scaleY, p.maxCoordY);
    uint32_t x1 = CellIndex(right * p.scaleX, p.maxCoordX);
    uint32_t y1 = CellIndex(bottom * p.scaleY, p.maxCoordY);

    int level = 0;
    // Columns 5 and 6 become 2 and 3 at level 1 and both 1 at level 2, so the search starts at
    // level 2 if the rows agree there too.
    while (((x0 >> level) != (x1 >> level) || (y0 >> level) != (y1 >> level)) && level < p.LevelCount())
        ++level;
    // The rectangle lies in a single grid cell, so the stored value decides directly. Equal depth
    // counts as visible.
    if (level == 0) {
        const uint16_t* grid = reinterpret_cast<const uint16_t*>(p.levels[0]);
        return WordLessEqual<Signed>(grid[(size_t(y0) << p.shifts[0]) + x0], z);
    }
    for (int l = level; l >= 1; --l) {
        const uint32_t* cells = reinterpret_cast<const uint32_t*>(p.levels[l]);
        uint32_t found = 0;
        bool any = false;
        // The first candidate ends the scan of this level; the next level scans the whole
        // rectangle again, not just the part under that cell.
        for (uint32_t y = y0 >> l; y <= (y1 >> l) && !any; ++y) {
            const uint32_t* row = cells + (size_t(y) << p.shifts[l]);
            for (uint32_t x = x0 >> l; x <= (x1 >> l); ++x) {
                // The smallest value under the cell is at most Z: the object may show there.
                if (WordLessEqual<Signed>(zComplement, row[x] >> 16)) {
                    found = row[x];
                    any = true;
                    break;
                }
            }
        }
        // Even the farthest value in each covered cell is nearer than the object, so finer levels
        // could not change the answer.
        if (!any) return false;
        // The largest value in the cell is no nearer than the object, so nothing there can hide
        // it.
        if (WordLessEqual<Signed>(found & 0xFFFF, z)) return true;
    }
    // Still mixed at level 1. The grid itself is not read here, so the answer leans towards
    // visible and an object is drawn rather than wrongly dropped.
    return true;
}

void ClearWords(uint8_t* bits, size_t bytes, PyramidForm form) {
#ifdef ZARNGEN_PYRAMID_SSE2
    // Streaming stores need an address aligned to 16 bytes; any other address falls through to the
    // 8-byte loop.
    if (form == PyramidForm::Sse && (reinterpret_cast<uintptr_t>(bits) & 15) == 0) {
        __m128i zero = _mm_setzero_si128();
        size_t blocks = bytes / 16;
        for (size_t i = 0; i < blocks; ++i)
            _mm_stream_si128(reinterpret_cast<__m128i*>(bits + 16 * i), zero);
        // Streaming stores are weakly ordered, so the fence makes them visible before any store
        // that follows.
        _mm_sfence();
        // Clears the tail of fewer than 16 bytes that the blocks leave over.
        std::memset(bits + 16 * blocks, 0, bytes - 16 * blocks);
        return;
    }
#endif
    if (form == PyramidForm::MmxExt || form == PyramidForm::Sse) {
        size_t words = bytes / 8;
        const uint64_t zero = 0;
        for (size_t i = 0; i < words; ++i)
            std::memcpy(bits + 8 * i, &zero, 8);
        std::memset(bits + 8 * words, 0, bytes - 8 * words);
        return;
    }
    std::memset(bits, 0, bytes);
}

void DownsampleFloat(CImage& gridImage, const CImage& depthImage, uint32_t bw, uint32_t bh) {
    for (uint32_t gy = 0; gy < gridImage.height; ++gy) {
        uint16_t* out = reinterpret_cast<uint16_t*>(gridImage.Row(gy));
        for (uint32_t gx = 0; gx < gridImage.width; ++gx) {
            float smallest = 0.0f;
            // The first pixel is taken whatever its value; comparing against the starting 0 would
            // keep 0 for every block of positive depths.
            bool first = true;
            for (uint32_t y = 0; y < bh; ++y) {
                const uint8_t* row = depthImage.Row(gy * bh + y) + size_t(gx) * bw * 4;
                for (uint32_t x = 0; x < bw; ++x) {
                    float v;
                    std::memcpy(&v, row + 4 * x, 4);
                    if (first || v < smallest) smallest = v;
                    first = false;
                }
            }
            // Keeps the farthest pixel of the block, so a cell never hides more than all its
            // pixels do.
            out[gx] = uint16_t(DepthKey(smallest));
        }
    }
}

void DownsampleInteger(CImage& gridImage, const CImage& depthImage, uint32_t bw, uint32_t bh,
                       uint32_t limit) {
    for (uint32_t gy = 0; gy < gridImage.height; ++gy) {
        uint16_t* out = reinterpret_cast<uint16_t*>(gridImage.Row(gy));
        for (uint32_t gx = 0; gx < gridImage.width; ++gx) {
            uint32_t smallest = 0xFFFFFFFF;
            for (uint32_t y = 0; y < bh; ++y) {
                const uint8_t* row = depthImage.Row(gy * bh + y) + size_t(gx) * bw * 4;
                for (uint32_t x = 0; x < bw; ++x) {
                    uint32_t v;
                    std::memcpy(&v, row + 4 * x, 4);
                    smallest = std::min(smallest, v);
                }
            }
            // The upper 16 bits are kept, then capped: 0x90001234 gives 36864, which is stored as
            // 32767 under the lower limit.
            out[gx] = uint16_t(std::min(smallest >> 16, limit));
        }
    }
}

} // namespace

PyramidForm ClearFormFor(uint32_t featureWord) {
    if (featureWord & CPU_FEATURE_SSE) return PyramidForm::Sse;
    if (featureWord & CPU_FEATURE_MMX_EXT) return PyramidForm::MmxExt;
    return PyramidForm::Portable;
}

PyramidForm DownsampleFormFor(uint32_t featureWord) {
    if (featureWord & CPU_FEATURE_MMX_EXT) return PyramidForm::MmxExt;
    if (featureWord & CPU_FEATURE_MMX) return PyramidForm::Mmx;
    return PyramidForm::Portable;
}

// Shares the choice of DownsampleDepth, so with the same feature word both run in the same form.
PyramidForm BuildFormFor(uint32_t featureWord) {
    return DownsampleFormFor(featureWord);
}

PyramidForm QueryFormFor(uint32_t featureWord) {
    if (featureWord & CPU_FEATURE_SSE) return PyramidForm::Sse;
    if (featureWord & CPU_FEATURE_3DNOW) return PyramidForm::ThreeDNow;
    if (featureWord & CPU_FEATURE_CMOV) return PyramidForm::Cmov;
    return PyramidForm::Portable;
}

// With the x86-64 default, Clear and the query take Sse while DownsampleDepth and Build take
// MmxExt.
uint32_t PyramidFeatureWord() {
    if (g_featureOverride >= 0) return uint32_t(g_featureOverride);
#ifdef ZARNGEN_PYRAMID_SSE2
    return CPU_FEATURE_SSE | CPU_FEATURE_MMX_EXT | CPU_FEATURE_MMX | CPU_FEATURE_CMOV;
#else
    return 0;
#endif
}

void SetPyramidFeatureOverride(int64_t featureWord) {
    // The cast keeps the low 32 bits, so a stored override is never negative.
    g_featureOverride = featureWord < 0 ? -1 : int64_t(uint32_t(featureWord));
}

CDepthPyramid::CDepthPyramid(uint32_t newSize) {
    Resize(newSize);
}

void CDepthPyramid::Resize(uint32_t newSize) {
    // Clamping comes first because bit_floor(0) is 0, which has no valid level count. The upper
    // bound gives 15 coarser levels, so the last one uses the final slot of the arrays.
    newSize = std::clamp<uint32_t>(newSize, 1, 1u << (MAX_LEVELS - 1));
    // 300 becomes 256, which has 8 coarser levels.
    newSize = std::bit_floor(newSize);
    size = newSize;
    maxCoordX = maxCoordY = float(newSize - 1);
    uint32_t mips = uint32_t(std::countr_zero(newSize));
    grid.Create(newSize, newSize, PixelFormatFromId(PF_Z16), 0, 1);
    if (mips > 0)
        cells.Create(newSize / 2, newSize / 2, PixelFormatFromId(PF_A8R8G8B8), int32_t(newSize / 2), mips);
    else
        cells.Release();

    // Clears the slots above the new top level, which could still describe a larger earlier size.
    std::fill(std::begin(levels), std::end(levels), nullptr);
    std::fill(std::begin(pitches), std::end(pitches), 0);
    std::fill(std::begin(shifts), std::end(shifts), uint8_t(0));
    // Gives the exact log2 only for a pitch that is a power of two. Lookups shift by it, while
    // BuildLevels multiplies by the pitch, so both must agree.
    auto shiftOf = [](int32_t pitch) { return uint8_t(pitch > 0 ? std::bit_width(uint32_t(pitch)) - 1 : 0); };

    // The lock is held just to read address and pitch. The pointers are kept afterwards, so the
    // bits must stay at the same place for later calls.
    bool gridLocked = LockImageIfNeeded(grid, IMAGE_LOCK_WRITE);
    levels[0] = grid.bits;
    pitches[0] = grid.pitch;
    shifts[0] = shiftOf(pitches[0]);
    UnlockLockedImage(grid, gridLocked);
    if (mips > 0) {
        bool cellsLocked = LockImageIfNeeded(cells, IMAGE_LOCK_WRITE);
        levels[1] = cells.bits;
        pitches[1] = cells.pitch;
        shifts[1] = shiftOf(pitches[1]);
        for (uint32_t k = 2; k <= mips; ++k) {
            // Each level directly follows the one before it, at 4 bytes a cell: a level of 128 x
            // 128 takes 65536 bytes and the next has pitch 64.
            levels[k] = levels[k - 1] + size_t(pitches[k - 1]) * size_t(pitches[k - 1]) * 4;
            pitches[k] = pitches[k - 1] / 2;
            shifts[k] = shiftOf(pitches[k]);
        }
        UnlockLockedImage(cells, cellsLocked);
    }
}

// Uses the current size, so call it again after Resize, which leaves the scales alone. Both screen
// dimensions must be above zero.
void CDepthPyramid::SetScale(uint32_t screenWidth, uint32_t screenHeight) {
    scaleX = float(size) / float(screenWidth);
    scaleY = float(size) / float(screenHeight);
}

void CDepthPyramid::Clear() {
    Clear(ClearFormFor(PyramidFeatureWord()));
}

void CDepthPyramid::Clear(PyramidForm form) {
    bool locked = LockImageIfNeeded(grid, IMAGE_LOCK_WRITE);
    // Only the grid is zeroed, at 2 bytes a cell; the coarser levels keep their old contents until
    // Build runs.
    ClearWords(levels[0], size_t(size) * size * 2, form);
    UnlockLockedImage(grid, locked);
}

void CDepthPyramid::Build() {
    Build(BuildFormFor(PyramidFeatureWord()));
}

void CDepthPyramid::Build(PyramidForm form) {
    bool gridLocked = LockImageIfNeeded(grid, IMAGE_LOCK_READ);
    bool cellsLocked = LockImageIfNeeded(cells, IMAGE_LOCK_WRITE);
    if (IsSignedBuild(form))
        BuildLevels<true>(*this);
    else
        BuildLevels<false>(*this);
    UnlockLockedImage(cells, cellsLocked);
    UnlockLockedImage(grid, gridLocked);
}

bool CDepthPyramid::QueryDepthPyramid(float left, float top, float right, float bottom, float depth) const {
    return QueryDepthPyramid(QueryFormFor(PyramidFeatureWord()), left, top, right, bottom, depth);
}

// Takes no lock and reads the stored levels directly. After the grid changes, Build must run
// before rectangles wider than one cell get matching answers.
bool CDepthPyramid::QueryDepthPyramid(PyramidForm form, float left, float top, float right, float bottom,
                                      float depth) const {
    if (IsSignedQuery(form)) return Query<true>(*this, left, top, right, bottom, depth);
    return Query<false>(*this, left, top, right, bottom, depth);
}

void DownsampleDepth(CImage& gridImage, CImage& depthImage) {
    DownsampleDepth(DownsampleFormFor(PyramidFeatureWord()), gridImage, depthImage);
}

void DownsampleDepth(PyramidForm form, CImage& gridImage, CImage& depthImage) {
    uint32_t gridId = gridImage.format.GetId();
    uint32_t depthId = depthImage.format.GetId();
    if (gridId != PF_Z16 || (depthId != PF_D32 && depthId != PF_Z32)) return;
    bool gridLocked = LockImageIfNeeded(gridImage, IMAGE_LOCK_WRITE);
    bool depthLocked = LockImageIfNeeded(depthImage, IMAGE_LOCK_READ);
    // Zero grid sizes are ruled out before the divisions below.
    if (gridImage.bits && depthImage.bits && gridImage.width && gridImage.height) {
        uint32_t bw = depthImage.width / gridImage.width;
        uint32_t bh = depthImage.height / gridImage.height;
        // A grid finer than the depth image gives a block size of 0, and nothing is written.
        if (bw && bh) {
            if (depthId == PF_D32) {
                DownsampleFloat(gridImage, depthImage, bw, bh);
            } else {
                // Only this shape gets the lower cap, for instance 1024 x 1024 reduced to 256 x
                // 256; it keeps the values within the range where signed and unsigned order agree.
                bool fast = (form == PyramidForm::Mmx || form == PyramidForm::MmxExt) && bw == 4 && bh == 4 &&
                            gridImage.width == gridImage.height;
                DownsampleInteger(gridImage, depthImage, bw, bh, fast ? 32767u : 0xFFFFu);
            }
        }
    }
    UnlockLockedImage(depthImage, depthLocked);
    UnlockLockedImage(gridImage, gridLocked);
}

} // namespace Zarngen
