// The same pictures from every span path and every thread count: each state
// combination is drawn over a busy scene once on the calling thread with the
// SSE2 kernels, then with every other path and with 2, 3, 7 and the default
// number of threads, and colour and depth must match bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/rasterizer.h"
#include "tests/platform/display/raster_fixture.h"

namespace {

using namespace platform;
using raster_test::AppendFan;
using raster_test::V;

// Renders identical scenes under different span paths and thread counts and demands exactly equal
// buffers. Configs lists the state set-ups; Render draws a base scene with the default states,
// applies one set-up, draws two more batches and returns a Picture for the first test to compare.
// The tests after it use local render functions on scenes shaped for one risk each: band
// boundaries, repeated textures and short spans. Scenes and textures come from fixed seeds or
// formulas, so every render gets the same input, and the reference is always another render of the
// same run, never a stored image.
constexpr int W = 203, H = 131; // odd sizes: rows end in partial groups, bands in partial bands

RasterTexture MakeTexture(int w, int h, uint32_t seed) {
    std::vector<uint32_t> t(static_cast<size_t>(w) * h);
    for (auto& texel : t) {
        // Unsigned arithmetic wraps at 2^32, so a seed always gives the same texels. Alpha varies
        // along with the colours, which gives the alpha tests and blends a spread of values.
        seed = seed * 1664525u + 1013904223u;
        texel = seed;
    }
    RasterTexture out;
    out.Decode(t.data(), w * 4, TexelFormat::A8R8G8B8, w, h);
    return out;
}

// Overlapping triangles of every size, some past the target's edges, in
// perspective and flat, with varied colours, fog and depth.
std::vector<RasterVertex> Busy(uint32_t seed, bool affine, int count = 160) {
    // Returns a value from 0 up to but not including 1: the top 24 bits of the seed divided by
    // 2^24, which a float holds exactly. Every call advances the shared seed, so adding or moving
    // a call changes all later triangles.
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<RasterVertex> tris;
    for (int i = 0; i < count; ++i) {
        // Of every 160 triangles 8 are larger than the target, 32 are medium and 120 are small. A
        // count of 600 gives 32, 128 and 440.
        const float size = i % 160 < 8 ? 260.0f : i % 160 < 40 ? 60.0f : 9.0f;
        const float cx = next() * (W + 40) - 20, cy = next() * (H + 40) - 20;
        for (int k = 0; k < 3; ++k) {
            // next() stays below 1, so the alpha is cut to 0 to 254.
            const uint32_t colour =
                static_cast<uint32_t>(next() * 16777216.0f) | (static_cast<uint32_t>(next() * 255) << 24);
            const uint32_t fog = static_cast<uint32_t>(next() * 255) << 24 | 0xFFFFFF;
            // Perspective values run from 0.2 to 1.2 and so stay clear of zero, by which texture
            // coordinates would have to be divided.
            const float rhw = affine ? 1.0f : 0.2f + next();
            // Texture coordinates from -1 to 2 leave the texture on both sides, so wrapping and
            // clamping both matter. z from -0.05 to 1.05 also reaches past both ends of the depth
            // range.
            RasterVertex v = V(cx + (next() - 0.5f) * size, cy + (next() - 0.5f) * size, colour,
                               next() * 3 - 1, next() * 3 - 1, next() * 1.1f - 0.05f, rhw, fog);
            // Replaces the copy of the first coordinates that V makes, so a stage that reads the
            // wrong set draws a different picture.
            v.u1 = next() * 2;
            v.v1 = next() * 2;
            tris.push_back(v);
        }
    }
    // A full-target quad first, so every pixel has a colour and a depth.
    std::vector<RasterVertex> all;
    // Every batch starts with this same quad at z 0.9, whatever its seed. The EQUAL and LESS
    // set-ups depend on that: a later batch's quad meets the depth an earlier one left.
    AppendFan(all, {V(-1, -1, 0xFF204060u, 0, 0, 0.9f), V(W + 1, -1, 0xFF604020u, 1, 0, 0.9f),
                    V(W + 1, H + 1, 0xFF406020u, 1, 1, 0.9f), V(-1, H + 1, 0xFF206040u, 0, 1, 0.9f)});
    all.insert(all.end(), tris.begin(), tris.end());
    return all;
}

// format and depth shape the canvas, and affine applies to the batches drawn after states has run.
// states gets the 16 x 16 texture first and the 13 x 7 one second, and changes only what differs
// from the defaults.
struct Config {
    std::string name;
    ColourFormat format;
    DepthFormat depth;
    bool affine;
    std::function<void(Rasterizer&, const RasterTexture*, const RasterTexture*)> states;
};

// The arguments read as "a1 op a2", first for colour and then for alpha. T, Modulate, D, T,
// SelectArg1, D means texture times diffuse for colour and the texture's alpha alone; the operand
// a select skips has no effect.
void Stage(Rasterizer& r, uint32_t s, uint32_t a1, uint32_t op, uint32_t a2, uint32_t aa1, uint32_t aop,
           uint32_t aa2) {
    r.SetTextureStageState(s, StageStateId::ColorArg1, a1);
    r.SetTextureStageState(s, StageStateId::ColorOp, op);
    r.SetTextureStageState(s, StageStateId::ColorArg2, a2);
    r.SetTextureStageState(s, StageStateId::AlphaArg1, aa1);
    r.SetTextureStageState(s, StageStateId::AlphaOp, aop);
    r.SetTextureStageState(s, StageStateId::AlphaArg2, aa2);
}

// Both filters are set, so it makes no difference whether a triangle enlarges or shrinks the
// texture.
void Linear(Rasterizer& r, uint32_t s, uint32_t filter = TextureFilter::Linear) {
    r.SetTextureStageState(s, StageStateId::MagFilter, filter);
    r.SetTextureStageState(s, StageStateId::MinFilter, filter);
}

// Blending stays on for all later draws; there is no counterpart here that turns it off.
void Blend(Rasterizer& r, uint32_t src, uint32_t dst) {
    r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
    r.SetRenderState(RenderStateId::SrcBlend, src);
    r.SetRenderState(RenderStateId::DestBlend, dst);
}

constexpr uint32_t T = StageArg::Texture, D = StageArg::Diffuse, C = StageArg::Current;

// Grey triangles of w x h nearer than what follows, stepped over a target of
// tw x th: holes in its depth test.
void DrawSlivers(raster_test::Canvas& canvas, int count, int stepX, int stepY, int tw, int th, float w,
                 float h) {
    std::vector<RasterVertex> slivers;
    for (int i = 0; i < count; ++i) {
        // The remainders keep every start on the target. With 12 slivers stepped by 7 and 1 over
        // 77 x 9, the last starts at x = 77 % 77 = 0 and y = 11 % 9 = 2.
        const float x = static_cast<float>(i * stepX % tw), y = static_cast<float>(i * stepY % th);
        AppendFan(slivers, {V(x, y, 0xFF808080u, 0, 0, 0.25f), V(x + w, y, 0xFF808080u, 0, 0, 0.25f),
                            V(x + w, y + h, 0xFF808080u, 0, 0, 0.25f)});
    }
    canvas.Draw(slivers);
}

// The span paths this machine runs.
std::vector<SpanPath> AvailablePaths() {
    std::vector<SpanPath> paths;
    // Portable comes first and the SIMD paths follow, so more than one entry means that SSE2 is
    // there.
    for (SpanPath p : {SpanPath::Portable, SpanPath::Sse2, SpanPath::Avx2})
        if (SpanPathAvailable(p)) paths.push_back(p);
    return paths;
}

// Stage 0 as bilinear texture x diffuse.
void ModulateTexture(Rasterizer& r, const RasterTexture& texture) {
    r.SetTexture(0, &texture);
    Linear(r, 0);
    Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
}

std::vector<Config> Configs() {
    using R = Rasterizer;
    using Tex = const RasterTexture*;
    const auto X = ColourFormat::X1R5G5B5, P = ColourFormat::R5G6B5;
    const auto D32 = DepthFormat::D32, D16 = DepthFormat::D16, NONE = DepthFormat::None;
    std::vector<Config> c;
    c.push_back({"diffuse", X, D32, false,
                 [](R& r, Tex, Tex) { Stage(r, 0, T, StageOp::SelectArg2, D, T, StageOp::SelectArg2, D); }});
    // Colour is the vertex colour, but alpha is taken from stage 0's texture, and none is bound.
    // The canvas has no depth buffer at all.
    c.push_back({"diffuse, opaque alpha, no depth", P, NONE, true,
                 [](R& r, Tex, Tex) { Stage(r, 0, T, StageOp::SelectArg2, D, T, StageOp::SelectArg1, D); }});
    c.push_back({"texture", X, D32, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::SelectArg1, D, T, StageOp::SelectArg1, D);
                 }});
    // The filter is left at its default. D stands in the first alpha argument, so SelectArg1
    // yields the vertex alpha here and not the texture's.
    c.push_back({"texture, vertex alpha, point", P, D16, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Stage(r, 0, T, StageOp::SelectArg1, D, D, StageOp::SelectArg1, T);
                 }});
    c.push_back({"modulate, affine", X, D32, true, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                 }});
    c.push_back({"modulate, texture alpha, clamped", X, D32, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     r.SetTextureStageState(0, StageStateId::Address, TextureAddress::Clamp);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::SelectArg1, D);
                 }});
    // Neither 13 nor 7 is a power of two, so a bit mask cannot wrap these coordinates.
    c.push_back({"modulate, vertex alpha, odd size", P, D32, false, [](R& r, Tex, Tex odd) {
                     r.SetTexture(0, odd);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, D, StageOp::SelectArg1, T);
                 }});
    // Only v is clamped and u keeps the default, so the two directions need separate handling.
    c.push_back({"odd size, point, clamped in v", X, D16, true, [](R& r, Tex, Tex odd) {
                     r.SetTexture(0, odd);
                     Linear(r, 0, TextureFilter::Point);
                     r.SetTextureStageState(0, StageStateId::AddressV, TextureAddress::Clamp);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                 }});
    // Stage 1 reads u1 and v1, which Busy sets apart from u and v, and multiplies its texture into
    // stage 0's result. Alpha passes through stage 1 unchanged.
    c.push_back({"lightmap, second coordinates", X, D32, false, [](R& r, Tex t, Tex odd) {
                     r.SetTexture(0, t);
                     r.SetTexture(1, odd);
                     Linear(r, 0);
                     Linear(r, 1);
                     r.SetTextureStageState(1, StageStateId::TexCoordIndex, 1);
                     Stage(r, 0, T, StageOp::SelectArg1, D, T, StageOp::SelectArg1, D);
                     Stage(r, 1, T, StageOp::Modulate, C, T, StageOp::SelectArg2, C);
                 }});
    // Stage 1 has the texture as second colour argument but first alpha argument, and it keeps its
    // default filter while stage 0 is bilinear.
    c.push_back({"general: add, two stages", P, D32, false, [](R& r, Tex t, Tex odd) {
                     r.SetTexture(0, t);
                     r.SetTexture(1, odd);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Add, D, D, StageOp::Modulate, T);
                     Stage(r, 1, C, StageOp::Modulate, T, T, StageOp::Add, C);
                 }});
    c.push_back({"unbound texture reads white", X, D32, false, [](R& r, Tex, Tex) {
                     r.SetTexture(0, nullptr);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::SelectArg1, D);
                 }});
    // With blending on and no depth write, overlapping triangles build up on each other. The
    // result depends on their order, so threads that apply them in another order give another
    // picture.
    c.push_back({"fog, blend by alpha", X, D32, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     r.SetRenderState(RenderStateId::FogEnable, 1);
                     r.SetRenderState(RenderStateId::FogColor, 0xFF5090C0u);
                     r.SetRenderState(RenderStateId::ZWriteEnable, 0);
                     Blend(r, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
                 }});
    c.push_back({"additive, fog, affine", P, D16, true, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     r.SetRenderState(RenderStateId::FogEnable, 1);
                     r.SetRenderState(RenderStateId::FogColor, 0xFF102030u);
                     Blend(r, BlendFactor::SrcAlpha, BlendFactor::One);
                 }});
    // Source times destination plus destination times (1 - source) is the destination again in
    // exact arithmetic. What this changes is therefore rounding, which must agree between the
    // paths too.
    c.push_back({"multiply by destination", X, D32, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::SelectArg1, D);
                     Blend(r, BlendFactor::DestColor, BlendFactor::InvSrcColor);
                 }});
    c.push_back({"blend by source colour and inverse destination, no depth write", P, D32, true,
                 [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     r.SetRenderState(RenderStateId::ZWriteEnable, 0);
                     Blend(r, BlendFactor::SrcColor, BlendFactor::InvDestColor);
                 }});
    // The target has no alpha: destination alpha reads as one. An unknown
    // factor reads as one for the source and zero for the destination.
    c.push_back({"blend by destination alpha, zero and unknown factors", X, D16, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::SelectArg1, D);
                     // Destination alpha counts as one, so the source factor is 0 and the unknown
                     // destination factor is 0 as well: pixels that pass the depth test turn
                     // black.
                     Blend(r, BlendFactor::InvDestAlpha, 77);
                 }});
    c.push_back({"blend by destination alpha, no depth", X, NONE, true, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     // The factors come to one and zero, so the blend must leave the source colour
                     // as it is.
                     Blend(r, BlendFactor::DestAlpha, BlendFactor::Zero);
                 }});
    c.push_back({"blend with an unknown source factor", P, D16, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     // Again one for the source and 1 - 1 = 0 for the destination, this time
                     // reached through the unknown factor.
                     Blend(r, 0, BlendFactor::InvDestAlpha);
                 }});
    c.push_back({"fog, opaque, no depth write", P, D32, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     r.SetRenderState(RenderStateId::FogEnable, 1);
                     r.SetRenderState(RenderStateId::FogColor, 0xFF5090C0u);
                     r.SetRenderState(RenderStateId::ZWriteEnable, 0);
                 }});
    // Random triangles seldom meet an equal depth. Busy's opening quad does: it passes wherever
    // the base scene left that quad visible.
    c.push_back({"modulate, EQUAL depth", P, D16, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     r.SetRenderState(RenderStateId::ZFunc, CompareFunc::Equal);
                 }});
    // Here the repeated quad fails against its own depth, so an implementation that treats LESS as
    // LESSEQUAL is found out.
    c.push_back({"modulate, LESS depth", X, D16, true, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     r.SetRenderState(RenderStateId::ZFunc, CompareFunc::Less);
                 }});
    c.push_back({"alpha test greater, EQUAL depth", X, D32, false, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Linear(r, 0);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::SelectArg1, D);
                     // Alpha 0x80 itself fails and 0x81 passes. The next set-up uses GreaterEqual,
                     // where an alpha equal to the reference passes.
                     r.SetRenderState(RenderStateId::AlphaTestEnable, 1);
                     r.SetRenderState(RenderStateId::AlphaFunc, CompareFunc::Greater);
                     r.SetRenderState(RenderStateId::AlphaRef, 0x80);
                     r.SetRenderState(RenderStateId::ZFunc, CompareFunc::Equal);
                 }});
    c.push_back({"alpha test greater-equal, blend", P, D16, true, [](R& r, Tex t, Tex) {
                     r.SetTexture(0, t);
                     Stage(r, 0, T, StageOp::Modulate, D, T, StageOp::Modulate, D);
                     r.SetRenderState(RenderStateId::AlphaTestEnable, 1);
                     r.SetRenderState(RenderStateId::AlphaFunc, CompareFunc::GreaterEqual);
                     r.SetRenderState(RenderStateId::AlphaRef, 0x40);
                     Blend(r, BlendFactor::InvSrcAlpha, BlendFactor::SrcAlpha);
                 }});
    return c;
}

struct Picture {
    std::vector<uint16_t> colour;
    // Widened to 32 bits for both formats and filled with zeros when there is no depth buffer, so
    // one loop can compare depth beside colour at every index.
    std::vector<uint32_t> depth;
    RasterStats stats;
};

Picture Render(const Config& config, SpanPath path, int threads, const RasterTexture& square,
               const RasterTexture& odd) {
    raster_test::Canvas canvas(W, H, config.format, config.depth);
    Rasterizer& r = canvas.r;
    EXPECT_TRUE(r.SetSpanPath(path));
    r.SetThreadCount(threads);
    // Leaves 3 columns on the left, 2 on the right, 2 rows on top and 1 below outside the
    // viewport. Spans cut at the left edge start at column 3, off any group boundary, and a write
    // outside the viewport on one path alone shows as a difference.
    r.SetViewport(3, 2, W - 5, H - 3);
    const std::vector<RasterVertex> base = Busy(7, false);
    canvas.Draw(base); // the defaults: modulate by an unbound texture, depth LESSEQUAL with write
    // Must come after the base draw, which needs the default states to fill colour and depth. The
    // states then hold for both batches below.
    config.states(r, &square, &odd);
    // A draw of few triangles (workers share its bands out) and one of many
    // (each worker owns every Nth band).
    canvas.Draw(Busy(99, config.affine));
    canvas.Draw(Busy(98, config.affine, 600));
    Picture p;
    p.colour = canvas.colour;
    if (config.depth == DepthFormat::D16)
        p.depth.assign(canvas.depth16.begin(), canvas.depth16.end());
    else if (config.depth == DepthFormat::D32)
        p.depth = canvas.depth32;
    else
        p.depth.assign(p.colour.size(), 0);
    p.stats = r.Stats();
    return p;
}

TEST(RasterPaths, EveryPathAndThreadCountDrawsTheSamePixels) {
    const RasterTexture square = MakeTexture(16, 16, 3), odd = MakeTexture(13, 7, 5);
    const std::vector<SpanPath> paths = AvailablePaths();
    ASSERT_TRUE(SpanPathAvailable(SpanPath::Portable));
    // If SSE2 is missing, the portable path is its own reference and the test compares thread
    // counts only.
    const SpanPath first = paths.size() > 1 ? SpanPath::Sse2 : SpanPath::Portable;
    // 0 asks for the default number of threads.
    const int threadCounts[] = {1, 2, 3, 7, 0};
    for (const Config& config : Configs()) {
        const Picture expected = Render(config, first, 1, square, odd);
        // The reference path on one thread is drawn once more as well, which shows that a render
        // repeats itself.
        for (SpanPath path : paths)
            for (int threads : threadCounts) {
                const Picture got = Render(config, path, threads, square, odd);
                int differ = 0, firstAt = -1;
                // Counts every differing pixel instead of stopping at the first, and keeps the
                // first index in row order. Index 410 is reported as 4,2 because 410 = 2 * 203 +
                // 4.
                for (size_t i = 0; i < expected.colour.size(); ++i)
                    if (got.colour[i] != expected.colour[i] || got.depth[i] != expected.depth[i]) {
                        if (firstAt < 0) firstAt = static_cast<int>(i);
                        ++differ;
                    }
                EXPECT_EQ(differ, 0) << config.name << ", path " << static_cast<int>(path) << ", " << threads
                                     << " threads: first at " << firstAt % W << "," << firstAt / W;
                // The totals may not depend on how the work was split: a triangle that several
                // bands touch still counts once.
                EXPECT_EQ(got.stats.triangles, expected.stats.triangles) << config.name;
                EXPECT_EQ(got.stats.pixels, expected.stats.pixels) << config.name;
            }
    }
}

// Thin triangles whose top or bottom lies on, or a snap step either side of,
// the boundary between two bands of rows: with workers, each band must still
// draw its rows of them. Many triangles, so that the workers bin them.
TEST(RasterPaths, TrianglesAtBandEdgesAreDrawnByEveryThreadCount) {
    // The index i % 8 also fixes whether i is even. Entries 0, 2, 4 and 6 therefore move triangles
    // with their top on the edge, and entries 1, 3, 5 and 7 those with their bottom there.
    const float nudges[] = {0.0f, -1.0f / 1024, 1.0f / 1024, -1.0f / 512, 1.0f / 512, 0.5f, -0.5f, 0.499f};
    std::vector<RasterVertex> tris;
    for (int i = 0; i < 800; ++i) {
        // The edges are the multiples of 8 from 8 to 120, all within the 131 rows.
        const float edge = static_cast<float>(8 * (1 + i % 15)) + nudges[i % 8];
        // x is at most 196 and the triangles are 5 wide, so none reaches the right side of the
        // target.
        const float x = static_cast<float>((i * 7) % (W - 6));
        const float height = i % 3 == 0 ? 0.75f : i % 3 == 1 ? 1.0f : 2.5f;
        // The product wraps at 2^32 and its upper 24 bits become the colour, so consecutive
        // triangles look different and a swapped pair is noticed.
        const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
        if (i % 2 == 0) { // top on the edge
            tris.push_back(V(x, edge, colour));
            tris.push_back(V(x + 5, edge, colour));
            tris.push_back(V(x + 2, edge + height, colour));
        } else { // bottom on the edge
            tris.push_back(V(x + 2, edge - height, colour));
            tris.push_back(V(x + 5, edge, colour));
            tris.push_back(V(x, edge, colour));
        }
    }
    auto render = [&](int threads) {
        raster_test::Canvas canvas(W, H);
        canvas.r.SetThreadCount(threads);
        // Without a depth test the last triangle in the list wins each overlap, so this also
        // checks that every band keeps the list's order.
        canvas.r.SetRenderState(RenderStateId::ZEnable, 0);
        canvas.Draw(tris);
        return std::make_pair(canvas.colour, canvas.r.Stats().pixels);
    };
    const auto expected = render(1);
    // Makes sure the scene isn't nearly empty: more pixels than there are triangles.
    EXPECT_GT(expected.second, 800u);
    for (int threads : {2, 3, 7})
        EXPECT_TRUE(render(threads) == expected) << threads << " threads";
}

// Texture x diffuse with a bilinear, wrapped, power-of-two texture over the
// whole target: rows end at the target's right edge after partial chunks,
// narrow textures put texel pairs across their last column, and nearer
// slivers drawn first leave holes in the depth test.
TEST(RasterPaths, RepeatedTexturesMatchAtEdgesAndHoles) {
    constexpr int TW = 77, TH = 9; // two chunks and 13 pixels a row
    const std::vector<SpanPath> paths = AvailablePaths();
    struct Case {
        ColourFormat format;
        DepthFormat depth;
        bool perspective;
        int textureWidth, textureHeight;
    };
    const Case cases[] = {
        {ColourFormat::X1R5G5B5, DepthFormat::D32, false, 2, 4},
        {ColourFormat::R5G6B5, DepthFormat::D16, true, 4, 2},
        {ColourFormat::R5G6B5, DepthFormat::D32, false, 32, 8},
        {ColourFormat::X1R5G5B5, DepthFormat::D16, true, 16, 16},
    };
    for (const Case& k : cases) {
        const RasterTexture texture = MakeTexture(k.textureWidth, k.textureHeight, 11);
        auto render = [&](SpanPath path, int threads) {
            raster_test::Canvas canvas(TW, TH, k.format, k.depth);
            Rasterizer& r = canvas.r;
            EXPECT_TRUE(r.SetSpanPath(path));
            r.SetThreadCount(threads);
            // Drawn before the texture is set, with the default states. At z 0.25 the slivers hide
            // parts of the quad, which lies at 0.5.
            DrawSlivers(canvas, 12, 7, 1, TW, TH, 2.5f, 1.5f);
            ModulateTexture(r, texture);
            // rhw 1 on the left and 0.3 on the right makes a perspective quad; 1 at all corners
            // makes an affine one.
            const float far = k.perspective ? 0.3f : 1.0f;
            std::vector<RasterVertex> quad;
            // u covers six repeats over 82 columns. A texture 2 wide is stretched over about 7
            // pixels a texel, while one 32 wide is stepped through at more than 2 texels a pixel.
            // The negative start also tests wrapping below zero.
            AppendFan(quad, {V(-2, -1, 0xFFFF8040u, -0.7f, -0.3f, 0.5f, 1.0f),
                             V(TW + 3, -1, 0xC040FF80u, 5.3f, -0.3f, 0.5f, far),
                             V(TW + 3, TH + 1, 0x8080C0FFu, 5.3f, 2.9f, 0.5f, far),
                             V(-2, TH + 1, 0xFFFFFFFFu, -0.7f, 2.9f, 0.5f, 1.0f)});
            canvas.Draw(quad);
            // Only one of the two depth vectors holds anything, so joining them gives the buffer
            // in use whatever the format.
            std::vector<uint32_t> depth = canvas.depth32;
            depth.insert(depth.end(), canvas.depth16.begin(), canvas.depth16.end());
            return std::make_pair(canvas.colour, depth);
        };
        const auto expected = render(SpanPath::Portable, 1);
        for (SpanPath path : paths)
            for (int threads : {1, 3})
                EXPECT_TRUE(render(path, threads) == expected)
                    << "texture " << k.textureWidth << " x " << k.textureHeight << ", path "
                    << static_cast<int>(path) << ", " << threads << " threads";
    }
}

// Texture x diffuse on a repeated texture in spans of 1 to 17 pixels, each
// placed inside the row and flush with the target's right edge, over nearer
// slivers that leave holes in the depth test; with and without blending, fog,
// perspective and depth writes, on both target and depth formats.
TEST(RasterPaths, ShortModulatedSpansMatchEveryPath) {
    constexpr int TW = 45, TH = 24;
    const std::vector<SpanPath> paths = AvailablePaths();
    struct Case {
        ColourFormat format;
        DepthFormat depth;
        bool perspective, blend, fog, depthWrite;
    };
    const Case cases[] = {
        {ColourFormat::X1R5G5B5, DepthFormat::D32, false, false, false, true},
        {ColourFormat::R5G6B5, DepthFormat::D16, true, false, false, true},
        {ColourFormat::R5G6B5, DepthFormat::D32, false, true, false, false},
        {ColourFormat::X1R5G5B5, DepthFormat::D16, true, false, true, false},
        {ColourFormat::R5G6B5, DepthFormat::D16, false, true, true, true},
    };
    // Groups of 4, 8 and 16 come out exactly full, and 5, 9 and 17 leave one pixel over. The eight
    // widths take three rows each, which fills TH = 24.
    const int widths[] = {1, 4, 5, 7, 8, 9, 16, 17};
    const RasterTexture texture = MakeTexture(8, 4, 21);
    for (const Case& k : cases) {
        auto render = [&](SpanPath path) {
            raster_test::Canvas canvas(TW, TH, k.format, k.depth);
            Rasterizer& r = canvas.r;
            EXPECT_TRUE(r.SetSpanPath(path));
            r.SetThreadCount(1);
            DrawSlivers(canvas, 20, 11, 5, TW, TH, 1.5f, 2.5f);
            ModulateTexture(r, texture);
            // Set after the slivers, which must write their depth in every case to leave holes.
            r.SetRenderState(RenderStateId::ZWriteEnable, k.depthWrite ? 1 : 0);
            if (k.blend) Blend(r, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
            if (k.fog) {
                r.SetRenderState(RenderStateId::FogEnable, 1);
                r.SetRenderState(RenderStateId::FogColor, 0xFF5090C0u);
            }
            const float far = k.perspective ? 0.3f : 1.0f;
            std::vector<RasterVertex> spans;
            for (int i = 0; i < 8; ++i) {
                const float w = static_cast<float>(widths[i]), y = static_cast<float>(3 * i);
                // The two spans of a row never overlap. The widest, 17 pixels at i = 7, cover
                // columns 10 to 26 and 28 to 44. Each span is two rows high and the third row
                // stays empty.
                for (float x : {3.0f + i, TW - w}) {
                    // The top byte rises by 0x20 a step from 0x20 to 0xE0 and wraps to 0 at i = 7.
                    // The lower corners take its complement, so fog changes down the span: 0x20
                    // above, 0xDF below.
                    const uint32_t fog = 0x20FFFFFFu + (static_cast<uint32_t>(i) << 29);
                    AppendFan(
                        spans,
                        {V(x, y, 0xFFFF8040u, x * 0.37f, y * 0.3f, 0.5f, 1.0f, fog),
                         V(x + w, y, 0x80C040FFu, x * 0.37f + w * 0.41f, y * 0.3f, 0.5f, far, fog),
                         V(x + w, y + 2, 0xC080C0FFu, x * 0.37f + w * 0.41f, y * 0.3f + 0.7f, 0.5f, far,
                           ~fog | 0xFFFFFF),
                         V(x, y + 2, 0x40FFFFFFu, x * 0.37f, y * 0.3f + 0.7f, 0.5f, 1.0f, ~fog | 0xFFFFFF)});
                }
            }
            canvas.Draw(spans);
            std::vector<uint32_t> depth = canvas.depth32;
            depth.insert(depth.end(), canvas.depth16.begin(), canvas.depth16.end());
            return std::make_pair(canvas.colour, depth);
        };
        const auto expected = render(SpanPath::Portable);
        for (SpanPath path : paths)
            EXPECT_TRUE(render(path) == expected)
                << "format " << static_cast<int>(k.format) << ", depth " << static_cast<int>(k.depth)
                << (k.blend ? ", blend" : "") << (k.fog ? ", fog" : "") << ", path "
                << static_cast<int>(path);
    }
}

TEST(RasterPaths, ThreadCountAndPathSettings) {
    // The default is one worker a core unless BRASK_RASTER_THREADS says otherwise
    // (the test runner sets it).
    const char* saved = std::getenv("BRASK_RASTER_THREADS");
    // Copied at once, because the pointer from getenv may no longer be valid after the variable is
    // changed.
    const std::string before = saved ? saved : "";
    unsetenv("BRASK_RASTER_THREADS");
    // Constructed after the variable is removed, so it starts with the machine's default.
    Rasterizer r;
    EXPECT_GE(r.ThreadCount(), 1);
    r.SetThreadCount(3);
    EXPECT_EQ(r.ThreadCount(), 3);
    r.SetThreadCount(1000);
    EXPECT_EQ(r.ThreadCount(), 64);
    const int cores = Rasterizer().ThreadCount();
    // hardware_concurrency may return 0 when the number is unknown, which the lower bound turns
    // into 1.
    EXPECT_EQ(cores, std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 64));
    r.SetThreadCount(0);
    EXPECT_EQ(r.ThreadCount(), cores);
    // BRASK_RASTER_THREADS holds a count from 1 to 64, else it is ignored.
    for (auto [text, want] : {std::pair{"2", 2}, {"64", 64}, {"0", cores}, {"65", cores}, {"3x", cores}}) {
        // Every case needs a new Rasterizer to pick up the changed variable. "3x" must be refused
        // as a whole, not read as 3.
        setenv("BRASK_RASTER_THREADS", text, 1);
        EXPECT_EQ(Rasterizer().ThreadCount(), want) << text;
    }
    // The environment belongs to the whole process, so later tests would otherwise see "3x". The
    // checks above are EXPECTs, which carry on after a failure, so the old value is put back even
    // then.
    if (saved)
        setenv("BRASK_RASTER_THREADS", before.c_str(), 1);
    else
        unsetenv("BRASK_RASTER_THREADS");
    EXPECT_TRUE(SpanPathAvailable(r.GetSpanPath()));
    EXPECT_TRUE(r.SetSpanPath(SpanPath::Portable));
    EXPECT_EQ(r.GetSpanPath(), SpanPath::Portable);
}

} // namespace
