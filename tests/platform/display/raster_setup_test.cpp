// Triangle setup at its edges: tiny triangles on band boundaries, rows of one
// pixel, steep and out-of-range depth, non-finite positions. Every span path
// at every thread count must draw what the portable path draws on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/platform/display/raster_fixture.h"

namespace {

using namespace platform;
using raster_test::V;

constexpr int W = 67, H = 41;

struct Tri {
    float x[3], y[3], z[3];
};

// A vertex colour and texture coordinates that vary with position, so that
// every plane of the setup shows in the pixels.
RasterVertex At(float x, float y, float z) {
    const uint32_t r = static_cast<uint32_t>(static_cast<int>(x * 37.0f)) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(static_cast<int>(y * 53.0f)) & 0xFF;
    return V(x, y, 0xC0000000u | r << 16 | g << 8 | 0x5A, x / 7.0f, y / 5.0f, z, 1.0f, (r ^ g) << 24);
}

std::vector<RasterVertex> Scene() {
    const Tri cases[] = {
        // Tiny triangles across the band boundaries at rows 8, 16 and 24.
        {{10.2f, 12.7f, 10.9f}, {7.4f, 7.9f, 8.6f}, {0.3f, 0.4f, 0.5f}},
        {{20.5f, 22.0f, 20.5f}, {15.5f, 16.5f, 16.5f}, {0.2f, 0.2f, 0.2f}},
        {{30.0f, 31.0f, 30.5f}, {23.9f, 23.9f, 24.2f}, {0.6f, 0.1f, 0.9f}},
        // Slivers: rows of one pixel, one row, one column.
        {{40.5f, 41.4f, 40.9f}, {2.0f, 2.0f, 30.0f}, {0.1f, 0.9f, 0.5f}},
        {{1.0f, 60.0f, 30.0f}, {33.3f, 33.4f, 33.9f}, {0.9f, 0.1f, 0.5f}},
        // Depth steep enough to leave [0, 1] inside a few pixels, either way.
        {{5.0f, 15.0f, 5.0f}, {25.0f, 25.0f, 39.0f}, {-3000.0f, 3000.0f, 0.5f}},
        {{50.0f, 56.0f, 53.0f}, {5.0f, 5.0f, 12.0f}, {1e30f, -1e30f, 0.0f}},
        // Depth crossing 0 and 1 inside the triangle, and on them exactly.
        {{44.0f, 66.0f, 44.0f}, {14.0f, 14.0f, 40.0f}, {-0.2f, 1.2f, 0.5f}},
        {{0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 20.0f}, {0.0f, 1.0f, 1.0f}},
        {{58.0f, 67.0f, 67.0f}, {30.0f, 30.0f, 41.0f}, {1.0f, 1.0f, 0.999f}},
        // Degenerate: collinear, and all three vertices the same.
        {{3.0f, 9.0f, 15.0f}, {3.0f, 6.0f, 9.0f}, {0.5f, 0.5f, 0.5f}},
        {{33.0f, 33.0f, 33.0f}, {20.0f, 20.0f, 20.0f}, {0.5f, 0.5f, 0.5f}},
        // Larger than the target on every side.
        {{-500.0f, 600.0f, 30.0f}, {-400.0f, -300.0f, 700.0f}, {0.7f, 0.8f, 0.75f}},
    };
    std::vector<RasterVertex> v;
    for (int repeat = 0; repeat < 3; ++repeat) // later copies meet the depth of earlier ones
        for (const Tri& t : cases)
            for (int k = 0; k < 3; ++k)
                v.push_back(
                    At(t.x[k] + 0.25f * repeat, t.y[k] + 0.125f * repeat, t.z[k] * (1.0f - 0.1f * repeat)));
    // Many tiny triangles on a grid that straddles every band edge.
    for (int y = 1; y < H - 2; y += 3)
        for (int x = 1; x < W - 3; x += 4) {
            const float fx = x + 0.3f * (y % 3), fy = y + 0.5f;
            const float z = 0.05f * static_cast<float>((x + y) % 20);
            v.push_back(At(fx, fy, z));
            v.push_back(At(fx + 2.7f, fy + 0.2f, z + 0.3f));
            v.push_back(At(fx + 0.4f, fy + 1.9f, z - 0.2f));
        }
    return v;
}

struct Picture {
    std::vector<uint16_t> colour;
    std::vector<uint32_t> depth;
};

// Texture x diffuse in colour and alpha.
void Modulate(Rasterizer& r, const RasterTexture& texture, bool linear) {
    r.SetTexture(0, &texture);
    r.SetTextureStageState(0, StageStateId::ColorArg1, StageArg::Texture);
    r.SetTextureStageState(0, StageStateId::ColorOp, StageOp::Modulate);
    r.SetTextureStageState(0, StageStateId::ColorArg2, StageArg::Diffuse);
    r.SetTextureStageState(0, StageStateId::AlphaOp, StageOp::Modulate);
    r.SetTextureStageState(0, StageStateId::AlphaArg2, StageArg::Diffuse);
    if (linear) {
        r.SetTextureStageState(0, StageStateId::MagFilter, TextureFilter::Linear);
        r.SetTextureStageState(0, StageStateId::MinFilter, TextureFilter::Linear);
    }
}

void Fog(Rasterizer& r) {
    r.SetRenderState(RenderStateId::FogEnable, 1);
    r.SetRenderState(RenderStateId::FogColor, 0x208040);
}

Picture PictureOf(const raster_test::Canvas& canvas, DepthFormat depth) {
    Picture p;
    p.colour = canvas.colour;
    if (depth == DepthFormat::D16)
        p.depth.assign(canvas.depth16.begin(), canvas.depth16.end());
    else
        p.depth = canvas.depth32;
    return p;
}

Picture Render(SpanPath path, int threads, DepthFormat depth, bool fog, const RasterTexture& texture,
               const std::vector<RasterVertex>& scene, ColourFormat format = ColourFormat::R5G6B5,
               bool linear = false) {
    raster_test::Canvas canvas(W, H, format, depth);
    Rasterizer& r = canvas.r;
    EXPECT_TRUE(r.SetSpanPath(path));
    r.SetThreadCount(threads);
    Modulate(r, texture, linear);
    if (fog) Fog(r);
    canvas.Draw(scene);
    return PictureOf(canvas, depth);
}

RasterTexture Texture() {
    std::vector<uint32_t> texels(8 * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0A1B2Cu);
    RasterTexture t;
    t.Decode(texels.data(), 8 * 4, TexelFormat::A8R8G8B8, 8, 4);
    return t;
}

TEST(RasterSetup, EdgeCaseTrianglesMatchThePortablePathOnEveryPathAndThreadCount) {
    const RasterTexture texture = Texture();
    const std::vector<RasterVertex> scene = Scene();
    for (DepthFormat depth : {DepthFormat::D32, DepthFormat::D16})
        for (bool fog : {false, true}) {
            const Picture expected = Render(SpanPath::Portable, 1, depth, fog, texture, scene);
            int drawn = 0;
            for (uint16_t p : expected.colour)
                drawn += p != 0 ? 1 : 0;
            ASSERT_GT(drawn, W * H / 2); // the scene covers the target
            for (SpanPath path : {SpanPath::Portable, SpanPath::Sse2, SpanPath::Avx2}) {
                if (!SpanPathAvailable(path)) continue;
                for (int threads : {1, 2, 3, 0}) {
                    const Picture got = Render(path, threads, depth, fog, texture, scene);
                    int differ = 0, firstAt = -1;
                    for (size_t i = 0; i < expected.colour.size(); ++i)
                        if (got.colour[i] != expected.colour[i] || got.depth[i] != expected.depth[i]) {
                            if (firstAt < 0) firstAt = static_cast<int>(i);
                            ++differ;
                        }
                    EXPECT_EQ(differ, 0) << "depth " << static_cast<int>(depth) << ", fog " << fog
                                         << ", path " << static_cast<int>(path) << ", " << threads
                                         << " threads: first at " << firstAt % W << "," << firstAt / W;
                }
            }
        }
}

// Small triangles: pixel counts either side of 32, tiles sharing edges, depth
// next to 0 and 1, rows ending at the target's right edge, then the same
// triangles again behind them.
std::vector<RasterVertex> SmallScene() {
    std::vector<RasterVertex> v;
    auto tri = [&](float x, float y, float a, float b, float z) {
        v.push_back(At(x, y, z));
        v.push_back(At(x + a, y, z + 0.01f));
        v.push_back(At(x, y + b, z - 0.01f));
    };
    // Right triangles of about 24 to 40 pixels.
    for (int k = 0; k < 24; ++k) {
        const float a = 7.0f + 0.25f * static_cast<float>(k % 8), b = 6.5f + 0.5f * static_cast<float>(k / 8);
        tri(1.0f + 11.0f * static_cast<float>(k % 6) + 0.125f * k, 1.0f + 10.0f * static_cast<float>(k / 6),
            a, b, 0.2f + 0.02f * k);
    }
    // Tiles of two triangles, 3 x 2 pixels, sharing every edge.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const float fx = 20.3f + 3.0f * x, fy = 18.6f + 2.0f * y, z = 0.5f + 0.01f * (x ^ y);
            v.push_back(At(fx, fy, z));
            v.push_back(At(fx + 3.0f, fy, z));
            v.push_back(At(fx + 3.0f, fy + 2.0f, z));
            v.push_back(At(fx, fy, z));
            v.push_back(At(fx + 3.0f, fy + 2.0f, z));
            v.push_back(At(fx, fy + 2.0f, z));
        }
    // Depth next to 0 and 1, and rows that end at the right edge.
    tri(3.2f, 30.1f, 6.0f, 5.0f, 0.0f);
    tri(12.4f, 30.3f, 5.0f, 6.0f, 0.99999f);
    tri(W - 4.6f, 2.2f, 9.0f, 5.0f, 0.4f);
    tri(W - 2.3f, 12.5f, 4.0f, 7.0f, 0.6f);
    tri(W - 7.5f, 35.0f, 7.5f, 6.0f, 0.3f);
    // Everything again, behind what is there: every pixel fails.
    const size_t front = v.size();
    for (size_t k = 0; k < front; ++k) {
        RasterVertex back = v[k];
        back.z = std::min(back.z + 0.05f, 1.0f);
        v.push_back(back);
    }
    return v;
}

TEST(RasterSetup, SmallTrianglesMatchThePortablePathOnEveryPath) {
    const RasterTexture texture = Texture();
    const std::vector<RasterVertex> scene = SmallScene();
    // The scene holds triangles of exactly 32 and 33 pixels.
    bool sizes[2] = {false, false};
    for (size_t k = 0; k < scene.size(); k += 3) {
        raster_test::Canvas one(W, H);
        one.Draw({scene[k], scene[k + 1], scene[k + 2]});
        const uint64_t n = one.r.Stats().pixels;
        if (n == 32 || n == 33) sizes[n - 32] = true;
    }
    ASSERT_TRUE(sizes[0] && sizes[1]);
    for (ColourFormat format : {ColourFormat::R5G6B5, ColourFormat::X1R5G5B5})
        for (DepthFormat depth : {DepthFormat::D32, DepthFormat::D16})
            for (bool fog : {false, true})
                for (bool linear : {false, true}) {
                    const Picture expected =
                        Render(SpanPath::Portable, 1, depth, fog, texture, scene, format, linear);
                    for (SpanPath path : {SpanPath::Sse2, SpanPath::Avx2}) {
                        if (!SpanPathAvailable(path)) continue;
                        for (int threads : {1, 3}) {
                            const Picture got =
                                Render(path, threads, depth, fog, texture, scene, format, linear);
                            EXPECT_TRUE(got.colour == expected.colour && got.depth == expected.depth)
                                << "format " << static_cast<int>(format) << ", depth "
                                << static_cast<int>(depth) << ", fog " << fog << ", linear " << linear
                                << ", path " << static_cast<int>(path) << ", " << threads << " threads";
                        }
                    }
                }
}

// Rows of 1 to 9 pixels: rectangles of exact widths, some ending at or just
// short of eight pixels from the target's right edge, with depth next to 0
// and 1 and depth that leaves [0, 1) inside the row; then the same again,
// half of them a little nearer (some rows pass, some fail, some are equal).
std::vector<RasterVertex> ShortRows() {
    std::vector<RasterVertex> v;
    auto rect = [&](float x, float y, int n, float z, float dz) {
        const float r = x + static_cast<float>(n), b = y + 3.0f;
        v.push_back(At(x, y, z));
        v.push_back(At(r, y, z + dz));
        v.push_back(At(r, b, z + dz));
        v.push_back(At(x, y, z));
        v.push_back(At(r, b, z + dz));
        v.push_back(At(x, b, z));
    };
    const int widths[] = {1, 2, 4, 5, 7, 8, 9};
    for (int k = 0; k < 7; ++k) {
        const int n = widths[k];
        const float y = 1.0f + 4.0f * static_cast<float>(k);
        rect(1.0f, y, n, 0.3f + 0.05f * k, 0.02f);
        rect(12.0f, y, n, 0.0f, 0.001f);   // next to 0
        rect(23.0f, y, n, 0.99999f, 0.0f); // next to 1
        rect(34.0f, y, n, -0.6f, 2.5f);    // leaves [0, 1) inside the row
        rect(W - 8.0f, y, n, 0.5f, -0.1f); // eight pixels to the edge
        rect(W - 7.0f, y + 1.0f, n, 0.45f, 0.1f);
        rect(static_cast<float>(W - n), y + 2.0f, n, 0.4f, 0.0f); // ends at the edge
    }
    const size_t first = v.size();
    for (size_t k = 0; k < first; ++k) {
        RasterVertex again = v[k];
        if (k / 6 % 2 == 0) again.z -= 0.01f;
        again.diffuse ^= 0x00FF00FFu;
        v.push_back(again);
    }
    return v;
}

TEST(RasterSetup, ShortRowsMatchThePortablePathOnEveryPath) {
    const RasterTexture texture = Texture();
    const std::vector<RasterVertex> scene = ShortRows();
    {
        // Each rectangle draws rows of exactly its width.
        raster_test::Canvas one(W, H);
        one.Draw({scene.begin(), scene.begin() + 6});
        EXPECT_EQ(one.r.Stats().pixels, 3u);
        raster_test::Canvas nine(W, H);
        nine.Draw({scene.begin() + 6 * 7 * 6, scene.begin() + 6 * 7 * 6 + 6});
        EXPECT_EQ(nine.r.Stats().pixels, 27u);
    }
    struct Case {
        ColourFormat format;
        DepthFormat depth;
        uint32_t depthFunc;
        bool depthWrite, fog, alphaTest, blend;
    };
    const auto P = ColourFormat::R5G6B5, X = ColourFormat::X1R5G5B5;
    const auto D16 = DepthFormat::D16, D32 = DepthFormat::D32;
    const uint32_t LE = CompareFunc::LessEqual, EQ = CompareFunc::Equal, LT = CompareFunc::Less;
    const Case cases[] = {
        {P, D32, LE, true, false, false, false}, {X, D16, LE, true, false, false, false},
        {P, D16, LE, true, true, false, false},  {X, D32, LE, false, false, false, false},
        {P, D32, EQ, true, false, false, false}, {X, D16, EQ, false, true, false, false},
        {P, D16, LE, true, false, true, false},  {X, D32, EQ, true, false, true, true},
        {P, D32, LE, true, true, false, true},   {X, D16, LT, true, false, false, false},
    };
    for (const Case& k : cases) {
        auto render = [&](SpanPath path, int threads) {
            raster_test::Canvas canvas(W, H, k.format, k.depth);
            Rasterizer& r = canvas.r;
            EXPECT_TRUE(r.SetSpanPath(path));
            r.SetThreadCount(threads);
            Modulate(r, texture, true);
            r.SetRenderState(RenderStateId::ZFunc, k.depthFunc);
            r.SetRenderState(RenderStateId::ZWriteEnable, k.depthWrite ? 1 : 0);
            if (k.fog) Fog(r);
            if (k.alphaTest) {
                r.SetRenderState(RenderStateId::AlphaTestEnable, 1);
                r.SetRenderState(RenderStateId::AlphaFunc, CompareFunc::Greater);
                r.SetRenderState(RenderStateId::AlphaRef, 0x60);
            }
            if (k.blend) {
                r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
                r.SetRenderState(RenderStateId::SrcBlend, BlendFactor::SrcAlpha);
                r.SetRenderState(RenderStateId::DestBlend, BlendFactor::InvSrcAlpha);
            }
            // The depth the rows meet: a far plane, and a near one at 0.5 on the right.
            std::vector<RasterVertex> under = {At(0, 0, 0.9f),     At(W, 0, 0.9f), At(W, H, 0.9f),
                                               At(0, 0, 0.9f),     At(W, H, 0.9f), At(0, H, 0.9f),
                                               At(W - 5, 0, 0.5f), At(W, 0, 0.5f), At(W, H, 0.5f)};
            r.SetRenderState(RenderStateId::ZFunc, CompareFunc::Always);
            canvas.Draw(under);
            r.SetRenderState(RenderStateId::ZFunc, k.depthFunc);
            canvas.Draw(scene);
            return PictureOf(canvas, k.depth);
        };
        const Picture expected = render(SpanPath::Portable, 1);
        for (SpanPath path : {SpanPath::Sse2, SpanPath::Avx2}) {
            if (!SpanPathAvailable(path)) continue;
            for (int threads : {1, 3}) {
                const Picture got = render(path, threads);
                EXPECT_TRUE(got.colour == expected.colour && got.depth == expected.depth)
                    << "format " << static_cast<int>(k.format) << ", depth " << static_cast<int>(k.depth)
                    << ", func " << k.depthFunc << ", write " << k.depthWrite << ", fog " << k.fog
                    << ", alpha test " << k.alphaTest << ", blend " << k.blend << ", path "
                    << static_cast<int>(path) << ", " << threads << " threads";
            }
        }
    }
}

TEST(RasterSetup, TrianglesWithNonFinitePositionsAreSkipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<RasterVertex> good = {At(2, 2, 0.5f),   At(30, 4, 0.5f),  At(10, 30, 0.5f),
                                            At(40, 10, 0.3f), At(60, 12, 0.3f), At(50, 38, 0.3f)};
    std::vector<RasterVertex> mixed;
    const float bad[][2] = {{nan, 5.0f}, {5.0f, nan}, {inf, 5.0f}, {5.0f, -inf}};
    for (int k = 0; k < 4; ++k) {
        // A large triangle with one vertex of a bad position, before each good one.
        std::vector<RasterVertex> tri = {At(0, 0, 0.1f), At(66, 0, 0.1f), At(33, 40, 0.1f)};
        tri[static_cast<size_t>(k % 3)].x = bad[k][0];
        tri[static_cast<size_t>(k % 3)].y = bad[k][1];
        mixed.insert(mixed.end(), tri.begin(), tri.end());
        if (k < 2) mixed.insert(mixed.end(), good.begin() + 3 * k, good.begin() + 3 * k + 3);
    }
    for (SpanPath path : {SpanPath::Portable, SpanPath::Sse2, SpanPath::Avx2}) {
        if (!SpanPathAvailable(path)) continue;
        raster_test::Canvas clean(W, H), dirty(W, H);
        clean.r.SetSpanPath(path);
        dirty.r.SetSpanPath(path);
        clean.Draw(good);
        dirty.Draw(mixed);
        EXPECT_EQ(dirty.colour, clean.colour) << static_cast<int>(path);
        EXPECT_EQ(dirty.depth32, clean.depth32) << static_cast<int>(path);
        EXPECT_EQ(dirty.r.Stats().triangles, clean.r.Stats().triangles);
        EXPECT_GT(clean.r.Stats().pixels, 0u);
    }
}

// The vertex order (by y, then x) holds for negative coordinates and -0 too:
// triangles reaching above and left of the target draw what the same
// triangles moved by whole pixels into the target draw there.
TEST(RasterSetup, TrianglesAtNegativeCoordinatesDrawAsTheirShiftedCopies) {
    constexpr float SHIFT = 32.0f;
    const float cases[][3][2] = {
        {{-6.5f, -9.25f}, {20.75f, -3.5f}, {4.25f, 18.5f}},
        {{-7.5f, -2.0f}, {-1.25f, -2.0f}, {6.0f, 9.5f}}, // one y, two negative x
        {{-20.25f, 5.5f}, {12.5f, -8.75f}, {-9.0f, 14.0f}},
        {{-12.0f, -6.0f}, {-3.0f, -6.0f}, {9.0f, 7.0f}},
        {{20.25f, -3.0f}, {-5.5f, -3.0f}, {7.0f, 12.0f}}, // one y, x either side of 0
        {{20.25f, -0.0f}, {-5.5f, 0.0f}, {7.0f, 12.0f}},  // -0 and +0 are one y
        {{-4.75f, 9.0f}, {8.0f, -6.0f}, {25.5f, 9.0f}},
    };
    const uint32_t colours[3] = {0xFFF80000u, 0xFF00F800u, 0xFF0000F8u};
    const float depths[3] = {0.2f, 0.7f, 0.45f};
    for (const auto& tri : cases)
        for (int first = 0; first < 3; ++first) {
            std::vector<RasterVertex> near, far;
            for (int k = 0; k < 3; ++k) {
                const int i = (first + k) % 3;
                near.push_back(V(tri[i][0], tri[i][1], colours[i], 0, 0, depths[i]));
                far.push_back(V(tri[i][0] + SHIFT, tri[i][1] + SHIFT, colours[i], 0, 0, depths[i]));
            }
            raster_test::Canvas a(W, H), b(W, H);
            a.Draw(near);
            b.Draw(far);
            int drawn = 0, differ = 0;
            for (int y = 0; y + SHIFT < H; ++y)
                for (int x = 0; x + SHIFT < W; ++x) {
                    const int sx = x + static_cast<int>(SHIFT), sy = y + static_cast<int>(SHIFT);
                    drawn += a.At(x, y) != 0 ? 1 : 0;
                    differ += a.At(x, y) != b.At(sx, sy) || a.DepthAt(x, y) != b.DepthAt(sx, sy) ? 1 : 0;
                }
            EXPECT_GT(drawn, 0) << tri[0][0] << "," << tri[0][1];
            EXPECT_EQ(differ, 0) << tri[0][0] << "," << tri[0][1] << " from vertex " << first;
        }
}

// Texture coordinates go perspective-correct only when every rhw is positive
// and finite and they are not all equal; otherwise the triangle draws as with
// rhw 1 everywhere.
TEST(RasterSetup, PerspectiveOnlyForUsableDistinctRhw) {
    const RasterTexture texture = Texture();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto draw = [&](const float(&rhw)[3]) {
        raster_test::Canvas canvas(W, H);
        canvas.r.SetTexture(0, &texture);
        canvas.r.SetTextureStageState(0, StageStateId::ColorArg1, StageArg::Texture);
        canvas.r.SetTextureStageState(0, StageStateId::ColorOp, StageOp::SelectArg1);
        const float x[3] = {2.0f, 64.0f, 20.0f}, y[3] = {1.0f, 9.0f, 39.0f};
        std::vector<RasterVertex> tri;
        for (int k = 0; k < 3; ++k)
            tri.push_back(V(x[k], y[k], 0xFFFFFFFFu, x[k] / 9.0f, y[k] / 7.0f, 0.5f, rhw[k]));
        canvas.Draw(tri);
        return canvas.colour;
    };
    const std::vector<uint16_t> affine = draw({1.0f, 1.0f, 1.0f});
    const float asAffine[][3] = {
        {0.5f, 0.5f, 0.5f}, {inf, 1.0f, 0.5f}, {1.0f, nan, 0.5f}, {1.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 0.25f},
    };
    for (const auto& rhw : asAffine)
        EXPECT_EQ(draw(rhw), affine) << rhw[0] << " " << rhw[1] << " " << rhw[2];
    const float asPerspective[][3] = {{1.0f, 1.0f, 0.25f}, {0.25f, 1.0f, 1.0f}, {1.0f, 0.25f, 1.0f}};
    for (const auto& rhw : asPerspective)
        EXPECT_NE(draw(rhw), affine) << rhw[0] << " " << rhw[1] << " " << rhw[2];
}

} // namespace
