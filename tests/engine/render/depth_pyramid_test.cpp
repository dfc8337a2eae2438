// Depth pyramid: layout, reduction, grid filling and the occlusion query in every form, against a
// direct implementation of the query and a scan of level 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/cpu.h"
#include "engine/image/memory_image.h"
#include "engine/render/depth_pyramid.h"

namespace Zarngen {
namespace {

// The tests loop over this whole list only where the forms must agree, and otherwise skip the
// forms whose signed comparisons would give another answer.
constexpr PyramidForm ALL_FORMS[] = {PyramidForm::Portable, PyramidForm::Cmov,      PyramidForm::Mmx,
                                     PyramidForm::MmxExt,   PyramidForm::ThreeDNow, PyramidForm::Sse};
// The query tests compare these forms with the reference on grids up to 65535, because they order
// grid values as unsigned words.
constexpr PyramidForm UNSIGNED_QUERY_FORMS[] = {PyramidForm::Portable, PyramidForm::Cmov};
// The query in these forms reads a grid value as a signed word, so it is held to the reference
// answers only on grids up to 32767.
constexpr PyramidForm SIGNED_QUERY_FORMS[] = {PyramidForm::ThreeDNow, PyramidForm::Sse};

// The query as a plain descent over level 0 alone: each cell's extremes found by scanning its area.
struct DirectPyramid {
    // Side of the square grid. It has to be a power of two, or the cells that CellRange scans
    // would run past the last row and column.
    uint32_t size;
    std::vector<uint16_t> values; // row by row

    // The index is widened before the multiplication, so the product is formed in size_t.
    uint16_t At(uint32_t x, uint32_t y) const { return values[size_t(y) * size + x]; }

    // A cell of a level covers 2^level by 2^level grid values: cell (1, 0) of level 2 scans
    // columns 4 to 7 and rows 0 to 3. The starting extremes are the opposite ends of the 16-bit
    // range, so the first value scanned replaces both.
    void CellRange(int level, uint32_t cx, uint32_t cy, uint32_t& smallest, uint32_t& largest) const {
        smallest = 0xFFFF;
        largest = 0;
        uint32_t span = 1u << level;
        for (uint32_t y = cy * span; y < (cy + 1) * span; ++y)
            for (uint32_t x = cx * span; x < (cx + 1) * span; ++x) {
                smallest = std::min<uint32_t>(smallest, At(x, y));
                largest = std::max<uint32_t>(largest, At(x, y));
            }
    }

    // The negated comparison sends NaN to 0 together with zero and negative values, and it does so
    // before the conversion to unsigned, which is undefined for values of -1 and below. The
    // fraction is dropped, so 5.9 falls in column 5.
    static uint32_t Clamp(float v, uint32_t top) {
        if (!(v > 0.0f)) return 0;
        return std::min(uint32_t(v), top);
    }

    // Grid values grow toward the viewer, so a value at most Z lets the object show. The answer
    // errs toward visible: false is returned only when all values under the rectangle are nearer
    // than the object, while true may also mean undecided.
    bool Query(float scale, float left, float top, float right, float bottom, float depth) const {
        uint32_t z = uint32_t(depth * 32768.0f);
        uint32_t x0 = Clamp(left * scale, size - 1), y0 = Clamp(top * scale, size - 1);
        uint32_t x1 = Clamp(right * scale, size - 1), y1 = Clamp(bottom * scale, size - 1);
        int level = 0;
        // Finds the finest level at which both corners lie in one cell. Columns 2 and 5 give 1 and
        // 2 at level 1, 0 and 1 at level 2, and 0 and 0 at level 3, so the descent starts at 3.
        // The loop ends because enough shifts bring each coordinate to 0.
        while ((x0 >> level) != (x1 >> level) || (y0 >> level) != (y1 >> level))
            ++level;
        // Level 0 means that both corners fall on the same grid value, so a single comparison
        // decides exactly.
        if (level == 0) return At(x0, y0) <= z;
        // Each level looks for the first cell, row by row, that holds some value at most Z. The
        // search stops there, so largestOfFound belongs to that one cell, and a later cell that
        // would settle the question is left to the next finer level.
        for (int l = level; l >= 1; --l) {
            bool any = false;
            uint32_t largestOfFound = 0;
            for (uint32_t y = y0 >> l; y <= y1 >> l && !any; ++y)
                for (uint32_t x = x0 >> l; x <= x1 >> l && !any; ++x) {
                    uint32_t lo, hi;
                    CellRange(l, x, y, lo, hi);
                    if (lo <= z) {
                        any = true;
                        largestOfFound = hi;
                    }
                }
            // The cells visited cover the whole rectangle and each has a smallest value above Z,
            // so nothing under the rectangle lets the object show.
            if (!any) return false;
            // All values in the found cell are at most Z, and the cell overlaps the rectangle, so
            // at least one value inside the rectangle lets the object show.
            if (largestOfFound <= z) return true;
        }
        // Level 1 was still mixed. Level 0 is not consulted, so this can be true where ScanShows
        // is false: the value that shows may lie in the part of the cell outside the rectangle.
        return true;
    }

    // True when some level-0 value of the clamped rectangle is at most Z (drawn no nearer than the
    // object): there the object shows.
    bool ScanShows(float scale, float left, float top, float right, float bottom, float depth) const {
        // Z and the corners are computed exactly as in Query. A different rounding here would make
        // the two disagree at cell borders for reasons unrelated to the descent.
        uint32_t z = uint32_t(depth * 32768.0f);
        uint32_t x0 = Clamp(left * scale, size - 1), y0 = Clamp(top * scale, size - 1);
        uint32_t x1 = Clamp(right * scale, size - 1), y1 = Clamp(bottom * scale, size - 1);
        for (uint32_t y = y0; y <= y1; ++y)
            for (uint32_t x = x0; x <= x1; ++x)
                if (At(x, y) <= z) return true;
        return false;
    }
};

// Writes level 0 only. The coarser levels still describe the previous grid until Build is called.
// Both grids must have the same size.
void Fill(CDepthPyramid& pyramid, const DirectPyramid& direct) {
    for (uint32_t y = 0; y < pyramid.size; ++y)
        for (uint32_t x = 0; x < pyramid.size; ++x)
            pyramid.GridValue(x, y) = direct.At(x, y);
}

// A grid of blobs: a far background with nearer rectangles, the shape a drawn scene gives.
DirectPyramid RandomGrid(std::mt19937& rng, uint32_t size, uint32_t maxValue) {
    DirectPyramid d{size, std::vector<uint16_t>(size_t(size) * size)};
    std::uniform_int_distribution<uint32_t> value(0, maxValue);
    std::uniform_int_distribution<uint32_t> coord(0, size - 1);
    // Division by eight keeps the background far: with maxValue 32767 it is at most 4095, so most
    // blobs stand in front of it.
    uint16_t background = uint16_t(value(rng) / 8);
    std::fill(d.values.begin(), d.values.end(), background);
    // Gives 1 to 12 blobs. With size 1 the coordinate is always 0, so there is exactly one.
    int blobs = int(coord(rng) % 12) + 1;
    for (int b = 0; b < blobs; ++b) {
        uint32_t xa = coord(rng), xb = coord(rng), ya = coord(rng), yb = coord(rng);
        uint16_t v = uint16_t(value(rng));
        // The two corners come in no particular order, hence the min and max. A later blob
        // overwrites an earlier one even when it is farther.
        for (uint32_t y = std::min(ya, yb); y <= std::max(ya, yb); ++y)
            for (uint32_t x = std::min(xa, xb); x <= std::max(xa, xb); ++x)
                d.values[size_t(y) * size + x] = v;
    }
    // Single-cell noise so that cells are rarely uniform.
    for (int i = 0; i < int(size); ++i)
        d.values[size_t(coord(rng)) * size + coord(rng)] = uint16_t(value(rng));
    return d;
}

TEST(DepthPyramidTest, ResizeLaysTheLevelsOutOneAfterAnother) {
    struct Case {
        uint32_t asked, size;
        int levelCount;
    };
    // A size that is not a power of two is rounded down, 100 to 64, and 0 becomes 1. The level
    // count excludes level 0, so it is the base-two logarithm of the size: 64 gives 6, and 1 gives
    // none.
    const Case cases[] = {{2, 2, 1}, {8, 8, 3}, {64, 64, 6}, {100, 64, 6}, {0, 1, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        CDepthPyramid pyramid(c.asked);
        EXPECT_EQ(pyramid.size, c.size);
        EXPECT_EQ(pyramid.LevelCount(), c.levelCount);
        EXPECT_EQ(pyramid.maxCoordX, float(c.size - 1));
        EXPECT_EQ(pyramid.maxCoordY, float(c.size - 1));
        EXPECT_EQ(pyramid.grid.format.GetId(), uint32_t(PF_Z16));
        EXPECT_EQ(pyramid.pitches[0], int32_t(c.size));
        EXPECT_EQ(pyramid.levels[0], pyramid.grid.bits);
        EXPECT_FALSE(pyramid.grid.IsLocked());
        // A grid of one value has nothing to reduce, so there is no cell image to examine.
        if (c.levelCount == 0) continue;
        EXPECT_EQ(pyramid.cells.format.GetId(), uint32_t(PF_A8R8G8B8));
        EXPECT_EQ(pyramid.levels[1], pyramid.cells.bits);
        EXPECT_FALSE(pyramid.cells.IsLocked());
        // The pitch counts elements rather than bytes, and the shift counts the levels left up to
        // the top. For size 64, level 0 has pitch 64 and shift 6, and level 6 has pitch 1 and
        // shift 0.
        for (int k = 0; k <= c.levelCount; ++k) {
            EXPECT_EQ(pyramid.pitches[k], int32_t(c.size >> k)) << k;
            EXPECT_EQ(pyramid.shifts[k], uint8_t(std::countr_zero(c.size) - k)) << k;
        }
        // Starts at 2 because level 0 lives in a separate image. Each level takes pitch squared
        // cells of four bytes: for size 64, level 1 holds 32 x 32 cells, so level 2 begins 4096
        // bytes after it.
        for (int k = 2; k <= c.levelCount; ++k)
            EXPECT_EQ(pyramid.levels[k] - pyramid.levels[k - 1],
                      ptrdiff_t(pyramid.pitches[k - 1]) * pyramid.pitches[k - 1] * 4);
        // A null entry follows the coarsest level.
        EXPECT_EQ(pyramid.levels[c.levelCount + 1], nullptr);
    }
    // Size 16 has four levels, so levels[3] was in use before shrinking. After Resize(4) it must
    // be null and not keep the old pointer.
    CDepthPyramid pyramid(16);
    pyramid.Resize(4);
    EXPECT_EQ(pyramid.size, 4u);
    EXPECT_EQ(pyramid.LevelCount(), 2);
    EXPECT_EQ(pyramid.levels[3], nullptr);
    // The scale turns screen units into grid cells and so depends on the current size, which is
    // why it is set after Resize.
    pyramid.SetScale(640, 480);
    EXPECT_FLOAT_EQ(pyramid.scaleX, 4.0f / 640.0f);
    EXPECT_FLOAT_EQ(pyramid.scaleY, 4.0f / 480.0f);
}

TEST(DepthPyramidTest, BuildKeepsTheExtremesOfEveryCellInEachForm) {
    std::mt19937 rng(11);
    for (uint32_t size : {2u, 4u, 32u, 128u}) {
        for (uint32_t maxValue : {32767u, 65535u}) {
            DirectPyramid direct = RandomGrid(rng, size, maxValue);
            for (PyramidForm form : ALL_FORMS) {
                // These two forms compare words as signed while reducing, so grids with values
                // above 32767 are left out here.
                bool isSigned = form == PyramidForm::Mmx || form == PyramidForm::MmxExt;
                if (isSigned && maxValue > 32767) continue;
                SCOPED_TRACE(testing::Message() << "size " << size << " form " << int(form));
                CDepthPyramid pyramid(size);
                Fill(pyramid, direct);
                pyramid.Build(form);
                for (int l = 1; l <= pyramid.LevelCount(); ++l)
                    for (uint32_t y = 0; y < size >> l; ++y)
                        for (uint32_t x = 0; x < size >> l; ++x) {
                            uint32_t lo, hi;
                            direct.CellRange(l, x, y, lo, hi);
                            // A cell packs the largest value in its low half and the complement of
                            // the smallest in its high half. With the complement, a smaller value
                            // gives a larger half. For extremes 100 and 40000 the word is
                            // 0xFF9B9C40.
                            ASSERT_EQ(pyramid.Cell(l, x, y), hi | ((0xFFFF - lo) << 16))
                                << l << " " << x << "," << y;
                        }
            }
        }
    }
}

TEST(DepthPyramidTest, SignedBuildFormsMisorderValuesAbove32767) {
    // 40000 read as a signed word is negative: the fast forms take 100 for the largest value.
    CDepthPyramid pyramid(2);
    pyramid.GridValue(0, 0) = 40000;
    pyramid.GridValue(1, 0) = 100;
    pyramid.GridValue(0, 1) = 100;
    pyramid.GridValue(1, 1) = 100;
    pyramid.Build(PyramidForm::Portable);
    EXPECT_EQ(pyramid.Cell(1, 0, 0), 40000u | (uint32_t(0xFFFF - 100) << 16));
    for (PyramidForm form : {PyramidForm::Mmx, PyramidForm::MmxExt}) {
        pyramid.Build(form);
        // As a signed word 40000 is -25536, so the two extremes trade places: 100 is stored as the
        // largest and the complement of 40000 as the smallest.
        EXPECT_EQ(pyramid.Cell(1, 0, 0), 100u | (uint32_t(0xFFFF - 40000) << 16));
    }
}

TEST(DepthPyramidTest, QueryEqualsTheDirectDescentAndNeverHidesWhatTheScanShows) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    bool seen[2] = {false, false}; // the random cases reach both answers
    // Size 1 exercises a pyramid without coarser levels, where each query comes down to one
    // comparison.
    for (uint32_t size : {1u, 2u, 8u, 64u}) {
        for (uint32_t maxValue : {32767u, 65535u}) {
            for (int gridRound = 0; gridRound < 6; ++gridRound) {
                DirectPyramid direct = RandomGrid(rng, size, maxValue);
                CDepthPyramid pyramid(size);
                pyramid.SetScale(640, 640);
                Fill(pyramid, direct);
                pyramid.Build(PyramidForm::Portable);
                for (int q = 0; q < 300; ++q) {
                    // Rectangles reaching a little off the screen on every side, some a single cell.
                    float ax = unit(rng) * 720.0f - 40.0f, bx = unit(rng) * 720.0f - 40.0f;
                    float ay = unit(rng) * 720.0f - 40.0f, by = unit(rng) * 720.0f - 40.0f;
                    // At size 64 a cell is ten screen units wide, so a one-unit rectangle usually
                    // falls within one cell and takes the level-0 path.
                    if (q % 5 == 0) bx = ax + 1.0f, by = ay + 1.0f;
                    float left = std::min(ax, bx), right = std::max(ax, bx);
                    float top = std::min(ay, by), bottom = std::max(ay, by);
                    // Staying below 2.0 keeps Z within 16 bits: 1.99 gives at most 65208. Grids
                    // limited to 32767 need only depths up to 1.0.
                    float depth = maxValue > 32767 ? unit(rng) * 1.99f : unit(rng);
                    // Replaces the random depth so that Z = 32768, one past the signed range, is
                    // met regularly.
                    if (q % 7 == 0) depth = 1.0f;
                    SCOPED_TRACE(testing::Message() << "size " << size << " rect " << left << "," << top
                                                    << " " << right << "," << bottom << " depth " << depth);
                    // Must match SetScale(640, 640) above. The reference takes one scale for both
                    // axes, which is why the screen is square here.
                    float scale = float(size) / 640.0f;
                    bool expected = direct.Query(scale, left, top, right, bottom, depth);
                    seen[expected] = true;
                    // The check runs one way only. The descent may call a rectangle visible that
                    // the scan finds hidden, but the reverse would make a visible object
                    // disappear.
                    if (direct.ScanShows(scale, left, top, right, bottom, depth)) {
                        ASSERT_TRUE(expected);
                    }
                    for (PyramidForm form : UNSIGNED_QUERY_FORMS)
                        ASSERT_EQ(pyramid.QueryDepthPyramid(form, left, top, right, bottom, depth), expected);
                    if (maxValue <= 32767) {
                        for (PyramidForm form : SIGNED_QUERY_FORMS)
                            ASSERT_EQ(pyramid.QueryDepthPyramid(form, left, top, right, bottom, depth),
                                      expected);
                    }
                }
            }
        }
    }
    // Without both answers the comparisons above could pass with a query that returns a constant.
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(DepthPyramidTest, QueryEdgeCases) {
    CDepthPyramid pyramid(8);
    pyramid.SetScale(8, 8); // one screen unit per cell
    for (PyramidForm form : ALL_FORMS)
        pyramid.Clear(form);

    // A cleared grid shows everything.
    for (PyramidForm form : ALL_FORMS) {
        // All grid values are 0, which is at most any Z, so even depth 0 shows.
        pyramid.Build(form);
        for (float depth : {0.0f, 0.25f, 0.999f, 1.0f})
            for (float w : {0.0f, 3.0f, 7.9f})
                EXPECT_TRUE(pyramid.QueryDepthPyramid(form, 0.0f, 0.0f, w, w, depth));
    }

    // A one-cell rectangle compares that level-0 value alone.
    pyramid.GridValue(3, 4) = 16384;
    pyramid.Build(PyramidForm::Portable);
    struct Single {
        float depth;
        bool shows;
    };
    // The bound is inclusive: 0.5 gives Z = 16384, equal to the stored value, and shows. 0.49998
    // gives 16383 after truncation and is hidden.
    for (Single s : {Single{0.5f, true}, Single{0.49998f, false}, Single{0.75f, true}, Single{0.1f, false}})
        for (PyramidForm form : ALL_FORMS)
            EXPECT_EQ(pyramid.QueryDepthPyramid(form, 3.2f, 4.1f, 3.9f, 4.9f, s.depth), s.shows) << s.depth;

    // A depth of 1.0 gives Z = 32768. The portable forms order it as an unsigned number; the fast forms
    // stop it at 32767 and agree with them on grids up to 32767, but read larger grid values as negative.
    struct Wide {
        uint16_t value;
        float depth;
        bool portable, fast;
    };
    // In the fourth case Z is 29491: unsigned 32768 lies above it and hides, while the signed
    // reading -32768 lies below it and shows. In the fifth, 40000 exceeds 32768 as unsigned but is
    // -25536 as signed.
    for (Wide w :
         {Wide{32768, 1.0f, true, true}, Wide{32767, 1.0f, true, true}, Wide{20000, 1.0f, true, true},
          Wide{32768, 0.9f, false, true}, Wide{40000, 1.0f, false, true}}) {
        // No Build is needed after this write, since a one-cell rectangle never reads the coarser
        // levels.
        pyramid.GridValue(3, 4) = w.value;
        for (PyramidForm form : UNSIGNED_QUERY_FORMS)
            EXPECT_EQ(pyramid.QueryDepthPyramid(form, 3.5f, 4.5f, 3.5f, 4.5f, w.depth), w.portable)
                << w.value;
        for (PyramidForm form : SIGNED_QUERY_FORMS)
            EXPECT_EQ(pyramid.QueryDepthPyramid(form, 3.5f, 4.5f, 3.5f, 4.5f, w.depth), w.fast) << w.value;
    }
    pyramid.GridValue(3, 4) = 0;

    // Clamping: partly left of and above the screen reads column and row 0; partly right of and
    // below it, column and row 7.
    std::fill(pyramid.levels[0], pyramid.levels[0] + 8 * 8 * 2, uint8_t(0xFF)); // all nearest
    // Only two opposite corners are far, so a query shows only if its clamped rectangle reaches
    // one of them.
    pyramid.GridValue(0, 0) = 0;
    pyramid.GridValue(7, 7) = 0;
    pyramid.Build(PyramidForm::Portable);
    for (PyramidForm form : ALL_FORMS) {
        if (form == PyramidForm::ThreeDNow || form == PyramidForm::Sse) continue; // 0xFFFF is -1 signed
        EXPECT_TRUE(pyramid.QueryDepthPyramid(form, -50.0f, -50.0f, 0.5f, 0.5f, 0.2f));
        EXPECT_TRUE(pyramid.QueryDepthPyramid(form, 7.5f, 7.5f, 90.0f, 1e9f, 0.2f));
        EXPECT_FALSE(pyramid.QueryDepthPyramid(form, 2.0f, 2.0f, 5.9f, 5.9f, 0.2f));
        // Clamps to column 7 and row 0, a corner that is still nearest, so a mix-up of the axes or
        // of the two ends would not pass unnoticed.
        EXPECT_FALSE(pyramid.QueryDepthPyramid(form, 7.5f, -50.0f, 90.0f, 0.5f, 0.2f));
    }

    // The coarsest cell of the rectangle (level 3, all the grid) holds a far value at (0, 0) outside
    // the rectangle; level 2 is still ambiguous, level 1 shows everything in the rectangle nearer.
    std::vector<uint16_t> values(64, 30000);
    values[0] = 0;
    // 64 values of two bytes, copied in one piece because the rows follow each other without
    // padding.
    std::memcpy(pyramid.levels[0], values.data(), 128);
    for (PyramidForm form : ALL_FORMS) {
        pyramid.Build(form);
        // Z is 10000. The level 2 cell at the origin spans columns and rows 0 to 3 and still
        // includes the 0, but the level 1 cells 1 and 2 span only 2 to 5, where all values are
        // 30000.
        EXPECT_FALSE(pyramid.QueryDepthPyramid(form, 2.0f, 2.0f, 5.5f, 5.5f, 10000.0f / 32768.0f));
        // This rectangle includes (0, 0) itself. The level 1 cell there holds both 0 and 30000, so
        // the descent ends undecided and answers visible.
        EXPECT_TRUE(pyramid.QueryDepthPyramid(form, 0.5f, 0.5f, 5.5f, 5.5f, 10000.0f / 32768.0f));
        // Z equals the largest value in the grid, so the level 3 cell settles the query at once.
        EXPECT_TRUE(pyramid.QueryDepthPyramid(form, 2.0f, 2.0f, 5.5f, 5.5f, 30000.0f / 32768.0f));
    }
}

// Depth images of 4-byte pixels, filled from a function of the pixel position.
template <typename T, typename F> void FillDepth(CMemoryImage& image, F f) {
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            // The result is stored in a T first so that its four bytes can be copied as they are.
            // T must therefore be a 4-byte type matching the image's format.
            T v = f(x, y);
            std::memcpy(image.Row(y) + 4 * x, &v, 4);
        }
}

TEST(DepthPyramidTest, DownsampleTakesTheFarthestDepthOfEachBlock) {
    // Float depths (1/z): the block minimum times 32768, truncated.
    auto floatDepth = [](uint32_t x, uint32_t y) { return 0.001f * float((x * 7 + y * 13) % 97) + 0.3f; };
    for (PyramidForm form : {PyramidForm::Portable, PyramidForm::Mmx, PyramidForm::MmxExt}) {
        CDepthPyramid pyramid(8);
        // 32 x 24 over an 8 x 8 grid gives blocks four wide and three high, so width and height
        // have to be handled separately.
        CMemoryImage depth(32, 24, PixelFormatFromId(PF_D32));
        FillDepth<float>(depth, floatDepth);
        DownsampleDepth(form, pyramid.grid, depth);
        EXPECT_FALSE(pyramid.grid.IsLocked());
        for (uint32_t gy = 0; gy < 8; ++gy)
            for (uint32_t gx = 0; gx < 8; ++gx) {
                // Starts above the largest depth the function gives, which is below 0.4.
                float smallest = 2.0f;
                for (uint32_t y = 0; y < 3; ++y)
                    for (uint32_t x = 0; x < 4; ++x)
                        smallest = std::min(smallest, floatDepth(gx * 4 + x, gy * 3 + y));
                ASSERT_EQ(pyramid.GridValue(gx, gy), uint16_t(smallest * 32768.0f)) << gx << "," << gy;
            }
    }

    // Integer depths: the block minimum shifted right by 16; the fast forms stop at 32767 on 4 x 4
    // blocks of a square grid, and other shapes keep the whole range.
    auto intDepth = [](uint32_t x, uint32_t y) {
        // The values start at 0x90000000 and grow with both x and y without overflowing, so a
        // block's minimum is its first pixel. Shifted right by 16 it is at least 0x9000, or 36864,
        // so every cell of a clamping case comes out as 32767.
        return uint32_t(0x9000'0000u + (x * 0x0101'0101u) + y * 0x10000u);
    };
    struct Case {
        PyramidForm form;
        uint32_t w, h;
        bool clamps;
    };
    // Over the 8 x 8 grid these images give blocks of 4 x 4, 2 x 2 and 4 x 3. Only the first shape
    // clamps, and only in the fast forms.
    const Case cases[] = {{PyramidForm::Portable, 32, 32, false},
                          {PyramidForm::Mmx, 32, 32, true},
                          {PyramidForm::MmxExt, 32, 32, true},
                          {PyramidForm::MmxExt, 16, 16, false},
                          {PyramidForm::Mmx, 32, 24, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.form) << " " << c.w << "x" << c.h);
        CDepthPyramid pyramid(8);
        CMemoryImage depth(c.w, c.h, PixelFormatFromId(PF_Z32));
        FillDepth<uint32_t>(depth, intDepth);
        DownsampleDepth(c.form, pyramid.grid, depth);
        uint32_t bw = c.w / 8, bh = c.h / 8;
        for (uint32_t gy = 0; gy < 8; ++gy)
            for (uint32_t gx = 0; gx < 8; ++gx) {
                uint32_t smallest = 0xFFFFFFFF;
                for (uint32_t y = 0; y < bh; ++y)
                    for (uint32_t x = 0; x < bw; ++x)
                        smallest = std::min(smallest, intDepth(gx * bw + x, gy * bh + y));
                uint32_t expected = smallest >> 16;
                if (c.clamps) expected = std::min(expected, 32767u);
                ASSERT_EQ(pyramid.GridValue(gx, gy), expected) << gx << "," << gy;
            }
    }

    // Any other pair of formats writes nothing.
    CDepthPyramid pyramid(4);
    // A marker value: any write by the two rejected calls that reached this cell would replace it.
    pyramid.GridValue(1, 1) = 1234;
    CMemoryImage colour(16, 16, PixelFormatFromId(PF_A8R8G8B8));
    DownsampleDepth(PyramidForm::Portable, pyramid.grid, colour);
    // Here the source format is accepted and only the destination is not, the opposite of the call
    // before.
    CMemoryImage wrongGrid(4, 4, PixelFormatFromId(PF_D16));
    CMemoryImage depth(16, 16, PixelFormatFromId(PF_D32));
    FillDepth<float>(depth, floatDepth);
    DownsampleDepth(PyramidForm::Portable, wrongGrid, depth);
    EXPECT_EQ(pyramid.GridValue(1, 1), 1234);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(wrongGrid.Row(y)[2 * x], 0);
}

TEST(DepthPyramidTest, ClearFormsZeroTheWholeGridAndFrameUseWorksEndToEnd) {
    for (PyramidForm form : ALL_FORMS) {
        CDepthPyramid pyramid(64);
        // A non-zero pattern over all 64 x 64 two-byte values makes any part that a clear form
        // leaves untouched visible.
        std::memset(pyramid.levels[0], 0x5A, 64 * 64 * 2);
        pyramid.Clear(form);
        EXPECT_FALSE(pyramid.grid.IsLocked());
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                ASSERT_EQ(pyramid.GridValue(x, y), 0) << int(form);
    }

    // A frame: a near wall drawn over the left half of a 256 x 256 screen, far sky elsewhere.
    CDepthPyramid pyramid(32);
    // Per frame the order is clear, downsample, build, then query: Build reads the grid that the
    // downsampling wrote, and queries descend through the levels Build made.
    pyramid.SetScale(256, 256);
    pyramid.Clear();
    CMemoryImage depth(256, 256, PixelFormatFromId(PF_D32));
    // The 8 x 8 pixel blocks turn the wall into columns 0 to 15 with value 16384 and the sky into
    // 327.
    FillDepth<float>(depth, [](uint32_t x, uint32_t) { return x < 128 ? 0.5f : 0.01f; });
    DownsampleDepth(pyramid.grid, depth);
    pyramid.Build();
    EXPECT_FALSE(pyramid.cells.IsLocked());
    // Z is 3276. The top cell mixes wall and sky, but the level 4 cells under columns 1 to 12 hold
    // only wall, so the descent returns hidden there.
    EXPECT_FALSE(pyramid.QueryDepthPyramid(10.0f, 10.0f, 100.0f, 200.0f, 0.1f));  // behind the wall
    EXPECT_TRUE(pyramid.QueryDepthPyramid(10.0f, 10.0f, 100.0f, 200.0f, 0.6f));   // in front of it
    EXPECT_TRUE(pyramid.QueryDepthPyramid(100.0f, 10.0f, 200.0f, 200.0f, 0.1f));  // reaches the sky
    EXPECT_TRUE(pyramid.QueryDepthPyramid(150.0f, 10.0f, 250.0f, 200.0f, 0.02f)); // in front of the sky
}

TEST(DepthPyramidTest, FormsFollowTheFeatureWordInTheirOrderOfPreference) {
    struct Case {
        uint32_t word;
        PyramidForm clear, downsample, query;
    };
    // SSE comes with the MMX extensions, MMX and CMOV. The same word is expected below as the one
    // reported on x86-64.
    const uint32_t sse = CPU_FEATURE_SSE | CPU_FEATURE_MMX_EXT | CPU_FEATURE_MMX | CPU_FEATURE_CMOV;
    const Case cases[] = {
        {0, PyramidForm::Portable, PyramidForm::Portable, PyramidForm::Portable},
        {CPU_FEATURE_CMOV, PyramidForm::Portable, PyramidForm::Portable, PyramidForm::Cmov},
        {CPU_FEATURE_MMX | CPU_FEATURE_CMOV, PyramidForm::Portable, PyramidForm::Mmx, PyramidForm::Cmov},
        {CPU_FEATURE_3DNOW | CPU_FEATURE_MMX_EXT | CPU_FEATURE_MMX, PyramidForm::MmxExt, PyramidForm::MmxExt,
         PyramidForm::ThreeDNow},
        {sse | CPU_FEATURE_3DNOW, PyramidForm::Sse, PyramidForm::MmxExt, PyramidForm::Sse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClearFormFor(c.word), c.clear) << c.word;
        EXPECT_EQ(DownsampleFormFor(c.word), c.downsample) << c.word;
        // Build follows the same preference as downsampling, so one column serves both.
        EXPECT_EQ(BuildFormFor(c.word), c.downsample) << c.word;
        EXPECT_EQ(QueryFormFor(c.word), c.query) << c.word;
    }
    SetPyramidFeatureOverride(CPU_FEATURE_CMOV);
    EXPECT_EQ(PyramidFeatureWord(), CPU_FEATURE_CMOV);
    // The override reaches the default forms: a grid value of 40000 is ordered as unsigned by the
    // CMOV form and as a negative word by the SSE form.
    CDepthPyramid pyramid(2);
    pyramid.SetScale(2, 2);
    pyramid.GridValue(0, 0) = 40000;
    pyramid.Build();
    // Z is 29491, below 40000 as an unsigned number, so the object is hidden.
    EXPECT_FALSE(pyramid.QueryDepthPyramid(0.5f, 0.5f, 0.5f, 0.5f, 0.9f));
    // The override is shared state that outlives this test, so -1 has to remove it before other
    // code asks for default forms.
    SetPyramidFeatureOverride(-1);
#if defined(__x86_64__)
    EXPECT_EQ(PyramidFeatureWord(), sse);
    // The grid is unchanged and needs no new Build, because one cell is compared at level 0. Only
    // the form differs: 40000 is now negative, below Z, and the object shows.
    EXPECT_TRUE(pyramid.QueryDepthPyramid(0.5f, 0.5f, 0.5f, 0.5f, 0.9f));
#else
    // With no feature bits the portable form is chosen for every operation, as in the first case
    // of the table.
    EXPECT_EQ(PyramidFeatureWord(), 0u);
#endif
}

} // namespace
} // namespace Zarngen
