// Depth: LESSEQUAL and EQUAL, write on and off, clamping, repeatable passes,
// and Clear.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/display/rasterizer.h"
#include "tests/platform/display/raster_fixture.h"

namespace {

using namespace platform;
using raster_test::AppendFan;
using raster_test::Canvas;
using raster_test::V;

// Draws small meshes and quads into a Canvas, or clears parts of one, and reads the colour and
// depth buffers back. Tests that draw call DiffuseOnly first, so a pixel's colour is the vertex
// colour; a colour of 0 then marks a pixel no triangle reached, and drawn colours must keep at
// least one 5-bit unit. Render states stay in force between draws, so each pass sets what it
// changes just before its Draw. Expected depths are z times 2^32 for D32 or 2^16 for D16, capped
// at the format's largest value.
void DiffuseOnly(Rasterizer& r) {
    r.SetTextureStageState(0, StageStateId::ColorOp, StageOp::SelectArg2);
    r.SetTextureStageState(0, StageStateId::ColorArg2, StageArg::Diffuse);
    r.SetTextureStageState(0, StageStateId::AlphaOp, StageOp::SelectArg2);
    r.SetTextureStageState(0, StageStateId::AlphaArg2, StageArg::Diffuse);
}

// A perspective mesh: a tilted, jittered grid with depth and rhw that vary
// per vertex, in fans of alternating winding.
std::vector<RasterVertex> Mesh(uint32_t colour) {
    std::vector<RasterVertex> tris;
    // Cells that share a corner compute it from the same i and j, so they get bit-identical
    // vertices and neighbouring cells leave no crack.
    auto vertex = [&](int i, int j) {
        // The depth stays above 1.8, so z = 1 - 1/depth lies strictly between 0 and 1 and clamping
        // plays no part here. Corner (0, 0) has depth 2: it lands at (-21.5, -35.5), off the
        // target, with z and rhw both 0.5.
        const float depth = 2.0f + i * 0.7f + j * 0.31f + std::sin(i * 1.3f + j) * 0.2f;
        const float x = 40.0f + (i - 3) * 41.0f / depth + std::sin(j * 2.1f + i) * 1.3f;
        const float y = 20.0f + (j - 3) * 37.0f / depth;
        const float z = 1.0f - 1.0f / depth;
        return V(x, y, colour, i * 0.25f, j * 0.25f, z, 1.0f / depth, 0x80FFFFFFu);
    };
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            std::vector<RasterVertex> q = {vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1),
                                           vertex(i, j + 1)};
            // Reversing flips the winding and also moves the start of the fan, so the cell is
            // split along its other diagonal.
            if ((i + j) % 2) std::reverse(q.begin(), q.end());
            AppendFan(tris, q);
        }
    return tris;
}

// Redrawing the same triangles with EQUAL passes at every pixel the first
// pass drew, whatever else differs between the passes: textures,
// blending, depth writes, the viewport, the order of corners and triangles.
TEST(RasterDepth, EqualPassesMatchTheFirstPass) {
    // One grey in every texel makes the texture's value the same wherever it is sampled and
    // however it is filtered.
    std::vector<uint32_t> texels(16, 0xFF808080u);
    RasterTexture tex;
    tex.Decode(texels.data(), 16, TexelFormat::A8R8G8B8, 4, 4);
    for (DepthFormat format : {DepthFormat::D16, DepthFormat::D32}) {
        Canvas c(80, 48, ColourFormat::X1R5G5B5, format);
        DiffuseOnly(c.r);
        c.Draw(Mesh(0xFF000008u)); // blue 1
        const std::vector<uint16_t> first = c.colour;

        // Second pass: textured, additive, no depth write, narrower
        // viewport, corners rotated and triangles in reverse order.
        std::vector<RasterVertex> again = Mesh(0xFF080000u); // red 1
        std::vector<RasterVertex> rotated;
        // Each triangle's corners a, b, c become b, c, a, which keeps the winding. t is unsigned:
        // the loop ends at 0, before t - 3 could wrap around.
        for (size_t t = again.size(); t >= 3; t -= 3)
            rotated.insert(rotated.end(), {again[t - 2], again[t - 1], again[t - 3]});
        c.r.SetViewport(5, 3, 70, 40);
        c.r.SetRenderState(RenderStateId::ZFunc, CompareFunc::Equal);
        // With depth writes off, the buffer still holds the first pass's values for every EQUAL
        // test. A depth that came out one unit different would lose its pixel.
        c.r.SetRenderState(RenderStateId::ZWriteEnable, 0);
        c.r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
        c.r.SetRenderState(RenderStateId::SrcBlend, BlendFactor::One);
        c.r.SetRenderState(RenderStateId::DestBlend, BlendFactor::One);
        c.r.SetTexture(0, &tex);
        c.r.SetTextureStageState(0, StageStateId::ColorOp, StageOp::Modulate);
        c.r.SetTextureStageState(0, StageStateId::ColorArg1, StageArg::Texture);
        c.r.SetTextureStageState(0, StageStateId::MagFilter, TextureFilter::Linear);
        // Red 16 times 128/255 is about 8, which is one 5-bit unit, so additive blending raises
        // red by exactly 1.
        for (auto& v : rotated)
            v.diffuse = 0xFF100000u; // red 2 after the texture's half
        c.Draw(rotated);

        int drawn = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint16_t before = first[static_cast<size_t>(y) * c.width + x];
                const bool inViewport = x >= 5 && x < 75 && y >= 3 && y < 43;
                // A pixel the first pass missed must stay black, so the second pass may not cover
                // anything new either.
                if (before == 0) {
                    EXPECT_EQ(c.At(x, y), 0) << x << "," << y;
                    continue;
                }
                ++drawn;
                // The first pass left red at 0, so the OR equals an addition: 0x0001 becomes
                // 0x0401. A pixel drawn twice would show red 2 and fail.
                const uint16_t want = inViewport ? (before | (1 << 10)) : before;
                EXPECT_EQ(c.At(x, y), want) << x << "," << y << " format " << static_cast<int>(format);
            }
        // Keeps the test from succeeding on an almost blank canvas; the target has 3840 pixels.
        EXPECT_GT(drawn, 1000);
    }
}

// Each case draws a blue quad at firstZ and then a red one at secondZ; the colour left at (2, 2)
// tells whether the second passed. The write flag applies to the blue quad alone, since writing is
// switched on again before the red one.
TEST(RasterDepth, LessEqualAndWriteSwitch) {
    struct Case {
        float firstZ, secondZ;
        bool write;
        uint32_t func;
        bool secondDrawn;
    } cases[] = {
        {0.5f, 0.25f, true, CompareFunc::LessEqual, true},
        {0.25f, 0.5f, true, CompareFunc::LessEqual, false},
        {0.5f, 0.5f, true, CompareFunc::LessEqual, true},
        {0.5f, 0.5f, true, CompareFunc::Equal, true},
        {0.5f, 0.25f, true, CompareFunc::Equal, false},
        {0.25f, 0.5f, false, CompareFunc::LessEqual, true}, // the first wrote no depth
    };
    for (const Case& k : cases) {
        Canvas c(4, 4);
        DiffuseOnly(c.r);
        c.r.SetRenderState(RenderStateId::ZWriteEnable, k.write ? 1 : 0);
        std::vector<RasterVertex> a, b;
        AppendFan(a, {V(0, 0, 0xFF0000FFu, 0, 0, k.firstZ), V(4, 0, 0xFF0000FFu, 0, 0, k.firstZ),
                      V(4, 4, 0xFF0000FFu, 0, 0, k.firstZ), V(0, 4, 0xFF0000FFu, 0, 0, k.firstZ)});
        AppendFan(b, {V(0, 0, 0xFFFF0000u, 0, 0, k.secondZ), V(4, 0, 0xFFFF0000u, 0, 0, k.secondZ),
                      V(4, 4, 0xFFFF0000u, 0, 0, k.secondZ), V(0, 4, 0xFFFF0000u, 0, 0, k.secondZ)});
        c.Draw(a);
        // Both z values used here are exact in binary: 0.5 is stored as 0x80000000 and 0.25 as
        // 0x40000000. Without writing, the canvas's initial far value remains.
        EXPECT_EQ(c.DepthAt(1, 1), k.write ? static_cast<uint32_t>(k.firstZ * 4294967296.0) : 0xFFFFFFFFu);
        c.r.SetRenderState(RenderStateId::ZWriteEnable, 1);
        c.r.SetRenderState(RenderStateId::ZFunc, k.func);
        c.Draw(b);
        EXPECT_EQ(c.At(2, 2), k.secondDrawn ? 0x7C00 : 0x001F)
            << k.firstZ << " " << k.secondZ << " " << k.func;
    }
}

// z outside [0, 1] is clamped per pixel: a far corner beyond 1 still draws
// where the interpolated depth is inside, and at 1 where it is beyond.
TEST(RasterDepth, DepthIsClampedPerPixel) {
    for (DepthFormat format : {DepthFormat::D16, DepthFormat::D32}) {
        Canvas c(16, 1, ColourFormat::X1R5G5B5, format);
        DiffuseOnly(c.r);
        std::vector<RasterVertex> tris;
        // z runs from -0.5 at x = 0 to 1.5 at x = 16.
        AppendFan(tris, {V(0, -1, 0xFFFFFFFFu, 0, 0, -0.5f), V(16, -1, 0xFFFFFFFFu, 0, 0, 1.5f),
                         V(16, 2, 0xFFFFFFFFu, 0, 0, 1.5f), V(0, 2, 0xFFFFFFFFu, 0, 0, -0.5f)});
        c.Draw(tris);
        const double maxDepth = format == DepthFormat::D16 ? 65535.0 : 4294967295.0;
        for (int x = 0; x < 16; ++x) {
            EXPECT_NE(c.At(x, 0), 0) << x; // at 1 it still passes LESSEQUAL against the clear
            // Pixel centres lie on whole coordinates, so no half is added to x. Columns 0 to 4
            // give 0, column 8 gives 0.5 and columns 12 to 15 give 1.
            const double z = std::clamp(-0.5 + x * 2.0 / 16.0, 0.0, 1.0);
            // For D16 the tolerance is well under one unit, so the value must be exact. It can be:
            // z moves by 1/8 a column, which is 8192 units, and the end at 65536 is capped to
            // 65535.
            EXPECT_NEAR(c.DepthAt(x, 0), std::min(z * (maxDepth + 1), maxDepth), maxDepth * 1e-6) << x;
        }
    }
}

// The depth at every drawn pixel is the plane through the three vertices at
// the pixel's centre, to about 2^-22, for planes
// that slope both ways and in every vertex order.
TEST(RasterDepth, DepthFollowsThePlaneOfTheVertices) {
    struct Case {
        float x[3], y[3], z[3];
    } cases[] = {
        {{1.3f, 30.6f, 9.1f}, {0.7f, 5.2f, 27.8f}, {0.2f, 0.9f, 0.5f}},
        {{2.0f, 31.0f, 20.5f}, {26.0f, 3.5f, 29.0f}, {0.95f, 0.1f, 0.3f}},
        {{5.5f, 6.5f, 28.0f}, {1.0f, 30.0f, 15.25f}, {0.0f, 0.6f, 1.0f}},
    };
    for (const Case& k : cases)
        for (int order = 0; order < 6; ++order) {
            Canvas c(32, 32);
            DiffuseOnly(c.r);
            std::vector<RasterVertex> tri;
            for (int i = 0; i < 3; ++i) {
                // Orders 0 to 2 rotate the corners; 3 to 5 give 0 2 1, 1 0 2 and 2 1 0, the
                // opposite winding.
                const int j = order < 3 ? (i + order) % 3 : (order - i) % 3;
                tri.push_back(V(k.x[j], k.y[j], 0xFFFFFFFFu, 0, 0, k.z[j]));
            }
            c.Draw(tri);
            const double x10 = k.x[1] - k.x[0], y10 = k.y[1] - k.y[0];
            const double x20 = k.x[2] - k.x[0], y20 = k.y[2] - k.y[0];
            const double det = x10 * y20 - x20 * y10;
            const double z10 = k.z[1] - k.z[0], z20 = k.z[2] - k.z[0];
            // Cramer's rule for the slopes of z in x and y. It works from the case's own corner
            // order, so all six draws are held to the same plane.
            const double gx = (z10 * y20 - z20 * y10) / det, gy = (z20 * x10 - z10 * x20) / det;
            int drawn = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    if (c.At(x, y) == 0) continue;
                    ++drawn;
                    const double z = k.z[0] + gx * (x - k.x[0]) + gy * (y - k.y[0]);
                    EXPECT_NEAR(c.DepthAt(x, y), z * 4294967296.0, 1024.0)
                        << x << "," << y << " order " << order;
                }
            EXPECT_GT(drawn, 100);
        }
}

TEST(RasterClear, RectanglesInsideTheViewport) {
    Canvas c(8, 8);
    c.Fill(0x1234);
    c.r.SetViewport(2, 2, 4, 4);
    const RasterRect rects[] = {{0, 0, 3, 3}, {5, 5, 8, 8}};
    // The viewport spans 2 to 5 both ways, so the first rectangle is cut to pixel (2, 2) and the
    // second to (5, 5). The depth clear below is given only the first, and neither call may touch
    // the other buffer.
    c.r.Clear(ClearFlag::Target, 0xFFFF0000u, 1.0f, rects, 2);
    c.r.Clear(ClearFlag::ZBuffer, 0, 0.5f, rects, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool first = x >= 2 && x < 3 && y >= 2 && y < 3;
            const bool second = x >= 5 && x < 6 && y >= 5 && y < 6;
            EXPECT_EQ(c.At(x, y), first || second ? 0x7C00 : 0x1234) << x << "," << y;
            EXPECT_EQ(c.DepthAt(x, y), first ? 0x80000000u : 0xFFFFFFFFu) << x << "," << y;
        }
    // A full clear in r5g6b5 and d16.
    Canvas d(4, 4, ColourFormat::R5G6B5, DepthFormat::D16);
    const RasterRect all = {0, 0, 4, 4};
    d.r.Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF00FF00u, 0.25f, &all, 1);
    EXPECT_EQ(d.At(3, 3), 0x07E0);
    EXPECT_EQ(d.DepthAt(3, 3), 0x4000u);
}

// Wide rectangles: whole rows filled as one block, rows with margins, runs
// past the 64-byte loop with odd tails, values of equal and of mixed bytes.
TEST(RasterClear, WideRectanglesAndEveryValue) {
    struct Case {
        RasterRect rect;
        uint32_t colour;
        float z;
    };
    // A row of 37 pixels takes 74 bytes at 16 bits and 148 at 32, so both leave a tail after
    // 64-byte steps. The last rectangle runs to column 40 and must be cut at the target's edge.
    const Case cases[] = {{{0, 0, 37, 9}, 0xFF00FF00u, 0.25f},
                          {{1, 1, 36, 8}, 0xFFFFFFFFu, 1.0f},
                          {{0, 2, 37, 5}, 0x00000000u, 0.0f},
                          {{3, 0, 40, 3}, 0xFF102030u, 0.75f}};
    for (DepthFormat format : {DepthFormat::D16, DepthFormat::D32})
        for (const Case& k : cases) {
            Canvas c(37, 9, ColourFormat::R5G6B5, format);
            c.Fill(0x1234);
            c.r.Clear(ClearFlag::Target | ClearFlag::ZBuffer, k.colour, k.z, &k.rect, 1);
            const uint32_t r = (k.colour >> 16) & 0xFF, g = (k.colour >> 8) & 0xFF, b = k.colour & 0xFF;
            const uint16_t pixel = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            const uint32_t far = format == DepthFormat::D16 ? 0xFFFF : 0xFFFFFFFFu;
            // z = 0.75 gives 0xC000 in D16. At z = 1 the product is one past the largest value,
            // hence the cap.
            const uint32_t depth = static_cast<uint32_t>(std::min(k.z * (double(far) + 1), double(far)));
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 37; ++x) {
                    const bool in = x >= k.rect.x1 && x < k.rect.x2 && y >= k.rect.y1 && y < k.rect.y2;
                    ASSERT_EQ(c.At(x, y), in ? pixel : 0x1234) << x << "," << y;
                    ASSERT_EQ(c.DepthAt(x, y), in ? depth : far) << x << "," << y;
                }
        }
}

} // namespace
