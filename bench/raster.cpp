// Rasterizer throughput into a 640 x 480 r5g5b5 target with a d32 depth
// buffer: fill rate, small triangles, and a typical scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/display/rasterizer.h"

namespace {

using namespace platform;

// Size of the target, and the pixel count behind the fill rates: 640 x 480 = 307,200.
constexpr int W = 640, H = 480;

// Owns the buffers, the textures and the rasterizer that draws with them. The target is described
// by raw pointers into the two vectors, so they must not be resized, and a copied Frame must not
// be drawn with. The rasterizer is declared last and so is destroyed first, while the buffers and
// textures still exist.
struct Frame {
    std::vector<uint16_t> colour = std::vector<uint16_t>(W * H, 0);
    std::vector<uint32_t> depth = std::vector<uint32_t>(W * H, 0xFFFFFFFFu);
    RasterTexture texture;
    RasterTexture translucent; // the same texels at alpha 0x80
    Rasterizer r;

    Frame() {
        RasterTarget t;
        t.colour = colour.data();
        // Pitches are in bytes: 640 x 2 = 1,280 for colour and 640 x 4 = 2,560 for depth.
        t.colourPitch = W * 2;
        t.format = ColourFormat::X1R5G5B5;
        t.width = W;
        t.height = H;
        t.depth = depth.data();
        t.depthPitch = W * 4;
        t.depthFormat = DepthFormat::D32;
        r.SetTarget(t);
        r.SetThreadCount(1); // one core unless a benchmark asks for more
        // Both textures are decoded from this one local array, which is rewritten between the two
        // calls and freed when the constructor ends. That relies on Decode keeping no pointer into
        // it.
        std::vector<uint32_t> texels(256 * 256);
        // Red is x, green is y and blue is x ^ y, all opaque: x = 3, y = 5 gives 0xFF030506.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                texels[y * 256 + x] =
                    0xFF000000u | static_cast<uint32_t>(x << 16 | y << 8 | ((x ^ y) & 0xFF));
        texture.Decode(texels.data(), 256 * 4, TexelFormat::A8R8G8B8, 256, 256);
        // Only the alpha byte changes, so 0xFF030506 becomes 0x80030506.
        for (uint32_t& t : texels)
            t = (t & 0x00FFFFFFu) | 0x80000000u;
        translucent.Decode(texels.data(), 256 * 4, TexelFormat::A8R8G8B8, 256, 256);
        // The states of a textured, lit face: texture x diffuse, bilinear, wrap.
        r.SetRenderState(RenderStateId::CullMode, CullModeValue::None);
        // LessEqual lets geometry drawn again at the same depth pass, which the benchmarks that
        // repeat a list without a clear in between depend on.
        r.SetRenderState(RenderStateId::ZFunc, CompareFunc::LessEqual);
        r.SetTexture(0, &texture);
        r.SetTextureStageState(0, StageStateId::ColorArg1, StageArg::Texture);
        r.SetTextureStageState(0, StageStateId::ColorOp, StageOp::Modulate);
        r.SetTextureStageState(0, StageStateId::ColorArg2, StageArg::Diffuse);
        // Alpha comes from the texture alone, so the alpha of the vertex colour has no effect on
        // blending in this setup. PeerStates changes that.
        r.SetTextureStageState(0, StageStateId::AlphaArg1, StageArg::Texture);
        r.SetTextureStageState(0, StageStateId::AlphaOp, StageOp::SelectArg1);
        r.SetTextureStageState(0, StageStateId::MagFilter, TextureFilter::Linear);
        r.SetTextureStageState(0, StageStateId::MinFilter, TextureFilter::Linear);
    }
    // Resets colour to 0 and depth to 1.0, the far end, through one rectangle that covers the
    // whole target.
    void Clear() {
        const RasterRect all = {0, 0, W, H};
        r.Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f, &all, 1);
    }
};

// Packs the fog factor into the top byte of the second colour, over white: fog 0x80 gives
// 0x80FFFFFF. Only the low 8 bits of fog survive the shift. The same u, v fill both coordinate
// sets, so a second texture stage samples at the same place as the first.
RasterVertex Vertex(float x, float y, float z, float rhw, uint32_t diffuse, float u, float v,
                    uint32_t fog = 0xFF) {
    return RasterVertex{x, y, z, rhw, diffuse, (fog << 24) | 0xFFFFFF, u, v, u, v};
}

// Takes the corners in order around the quad and emits the triangles a b c and c a d, which share
// the diagonal. The two wind in opposite directions, so both show only because Frame sets the cull
// mode to None.
void AddQuad(std::vector<RasterVertex>& out, const RasterVertex& a, const RasterVertex& b,
             const RasterVertex& c, const RasterVertex& d) {
    out.insert(out.end(), {a, b, c, c, a, d});
}

// A full-screen quad in mild perspective, redrawn onto a cleared frame.
void BM_FillTexturedModulatedDepth(benchmark::State& state) {
    Frame f;
    std::vector<RasterVertex> quad;
    // The upper edge has half the rhw of the lower one, which makes it the far edge. The texture
    // repeats 4 times across and 3 times down: 1,024 texels over 640 pixels and 768 over 480, on
    // average 1.6 per pixel both ways.
    AddQuad(quad, Vertex(0, 0, 0.5f, 0.5f, 0xFFFFC080u, 0, 0), Vertex(W, 0, 0.5f, 0.5f, 0xFF80C0FFu, 4, 0),
            Vertex(W, H, 0.3f, 1.0f, 0xFFFFFFFFu, 4, 3), Vertex(0, H, 0.3f, 1.0f, 0xFFC0C0C0u, 0, 3));
    for (auto _ : state) {
        f.Clear();
        f.r.DrawTriangleList(quad.data(), static_cast<uint32_t>(quad.size()));
        benchmark::DoNotOptimize(f.colour.data());
    }
    state.SetItemsProcessed(state.iterations() * W * H);
    // Each iteration adds 0.3072 Mpixel. The clear is inside the timed loop, but its pixels are
    // not counted.
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * W * H / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillTexturedModulatedDepth)->Unit(benchmark::kMillisecond);

// The full-screen quad per program: 0 diffuse only, 1 diffuse with depth,
// 2 texture x diffuse affine, 3 the same in perspective, 4 perspective with
// depth, 5 with fog and (SRCALPHA, INVSRCALPHA) too, 6 the two-stage lightmap.
void BM_FillProgram(benchmark::State& state) {
    Frame f;
    const int program = static_cast<int>(state.range(0));
    // Program 2 gives all four corners rhw 1, so the texture coordinates interpolate linearly.
    // Program 3 differs from it only in the 0.5 of the upper edge.
    const float farRhw = program == 2 ? 1.0f : 0.5f;
    std::vector<RasterVertex> quad;
    AddQuad(quad, Vertex(0, 0, 0.5f, farRhw, 0xC0FFC080u, 0, 0, 0x80),
            Vertex(W, 0, 0.5f, farRhw, 0xC080C0FFu, 4, 0, 0x80), Vertex(W, H, 0.3f, 1.0f, 0xC0FFFFFFu, 4, 3),
            Vertex(0, H, 0.3f, 1.0f, 0xC0C0C0C0u, 0, 3));
    // Programs 0 and 1 select argument 2 of stage 0, which Frame set to the diffuse colour, so no
    // texture is needed.
    if (program <= 1) f.r.SetTexture(0, nullptr);
    f.r.SetTextureStageState(0, StageStateId::ColorOp,
                             program <= 1 ? StageOp::SelectArg2 : StageOp::Modulate);
    // Depth is on for programs 1, 4, 5 and 6, and off for 0, 2 and 3.
    f.r.SetRenderState(RenderStateId::ZEnable, program == 1 || program >= 4 ? 1 : 0);
    if (program == 5) {
        f.r.SetRenderState(RenderStateId::FogEnable, 1);
        f.r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
        f.r.SetRenderState(RenderStateId::SrcBlend, BlendFactor::SrcAlpha);
        f.r.SetRenderState(RenderStateId::DestBlend, BlendFactor::InvSrcAlpha);
    }
    // Stage 0 now passes its texture through unlit and stage 1 multiplies it by the second
    // texture, so the diffuse colour drops out. This has to come after the general ColorOp setting
    // above, which would put Modulate back on stage 0.
    if (program == 6) {
        f.r.SetTexture(1, &f.texture);
        f.r.SetTextureStageState(0, StageStateId::ColorOp, StageOp::SelectArg1);
        f.r.SetTextureStageState(1, StageStateId::ColorArg1, StageArg::Texture);
        f.r.SetTextureStageState(1, StageStateId::ColorOp, StageOp::Modulate);
        f.r.SetTextureStageState(1, StageStateId::ColorArg2, StageArg::Current);
        f.r.SetTextureStageState(1, StageStateId::MagFilter, TextureFilter::Linear);
    }
    for (auto _ : state) {
        f.Clear();
        f.r.DrawTriangleList(quad.data(), static_cast<uint32_t>(quad.size()));
        benchmark::DoNotOptimize(f.colour.data());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * W * H / 1e6,
                                                    benchmark::Counter::kIsRate);
}
// Both ends of the range are included, giving seven runs.
BENCHMARK(BM_FillProgram)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Triangles of 16 pixels each spread over the frame, one call per 3,000.
void BM_SmallTriangles(benchmark::State& state) {
    Frame f;
    std::vector<RasterVertex> tris;
    // Two legs of sqrt(32), about 5.66, enclose 32 / 2 = 16 pixels.
    const float leg = std::sqrt(32.0f);
    for (int i = 0; i < 3000; ++i) {
        // The remainders keep each triangle inside the frame: x is at most 3.3 + 629 = 632.3, and
        // with the leg 637.96, below 640. In y the limit is 2.7 + 469 + 5.66, about 477.4, below
        // 480.
        const float x = 3.3f + (i * 37) % (W - 10), y = 2.7f + (i * 53) % (H - 10);
        const float rhw = 0.5f + (i % 7) * 0.05f;
        tris.push_back(Vertex(x, y, 0.4f, rhw, 0xFFFFFFFFu, 0, 0));
        tris.push_back(Vertex(x + leg, y, 0.41f, rhw * 0.98f, 0xFFC0C0C0u, 0.05f, 0));
        tris.push_back(Vertex(x, y + leg, 0.42f, rhw * 0.97f, 0xFF808080u, 0, 0.05f));
    }
    // Cleared once, outside the timing. Later iterations draw the same list against the depth it
    // left behind, where LessEqual still passes the nearest triangle of each pixel.
    f.Clear();
    uint64_t drawn = 0;
    for (auto _ : state) {
        f.r.DrawTriangleList(tris.data(), static_cast<uint32_t>(tris.size()));
        drawn += 3000;
    }
    state.SetItemsProcessed(static_cast<int64_t>(drawn));
    state.counters["Mtri/s"] =
        benchmark::Counter(static_cast<double>(drawn) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTriangles)->Unit(benchmark::kMillisecond);

// 5,000 textured triangles covering the frame three times, the last 10 %
// translucent, with fog; a frame is a clear and the draw calls of the groups.
void BM_Scene(benchmark::State& state) {
    Frame f;
    std::vector<RasterVertex> opaque, blended;
    const int count = 5000;
    // Average area W * H * 3 / count; quads of two triangles of that size.
    const float side = std::sqrt(2.0f * W * H * 3.0f / count);
    // The fixed seed gives the same scene on every run.
    uint32_t seed = 12345;
    // Keeps 15 bits of the state and divides by their maximum, so results run from 0 to 1 with
    // both ends possible.
    auto next = [&]() {
        seed = seed * 214013u + 2531011u;
        return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    // Makes 2,500 quads with sides of sqrt(368.64) = 19.2 pixels. The first 2,500 * 9 / 10 = 2,250
    // are opaque, and the other 250 give the 500 translucent triangles.
    for (int i = 0; i < count / 2; ++i) {
        const float x = next() * (W - side), y = next() * (H - side);
        const float z = 0.1f + next() * 0.8f;
        // Ties perspective to depth: z = 0.1 gives rhw 0.5 and z = 0.9 gives 0.1.
        const float rhw = 1.0f / (1.0f + z * 10.0f);
        const uint32_t fog = 128 + static_cast<uint32_t>(next() * 127);
        auto& out = i < count / 2 * 9 / 10 ? opaque : blended;
        const uint32_t d = i < count / 2 * 9 / 10 ? 0xFFE0E0E0u : 0x80E0E0E0u;
        AddQuad(out, Vertex(x, y, z, rhw, d, 0, 0, fog), Vertex(x + side, y, z, rhw * 0.95f, d, 1, 0, fog),
                Vertex(x + side, y + side, z, rhw * 0.9f, d, 1, 1, fog),
                Vertex(x, y + side, z, rhw * 0.95f, d, 0, 1, fog));
    }
    f.r.SetRenderState(RenderStateId::FogEnable, 1);
    f.r.SetRenderState(RenderStateId::FogColor, 0xFF406080u);
    for (auto _ : state) {
        f.Clear();
        // The previous iteration ended with blending on, so it has to be switched off again before
        // the opaque groups.
        f.r.SetRenderState(RenderStateId::AlphaBlendEnable, 0);
        f.r.SetRenderState(RenderStateId::ZWriteEnable, 1);
        // 60 vertices are 5 quads. The 13,500 opaque vertices make 225 calls, and the min keeps a
        // shorter last group within the array.
        for (size_t i = 0; i < opaque.size(); i += 60) // face groups of 10 triangles
            f.r.DrawTriangleList(opaque.data() + i,
                                 static_cast<uint32_t>(std::min<size_t>(60, opaque.size() - i)));
        f.r.SetTexture(0, &f.translucent); // alpha from the texture: these really blend
        f.r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
        f.r.SetRenderState(RenderStateId::SrcBlend, BlendFactor::SrcAlpha);
        f.r.SetRenderState(RenderStateId::DestBlend, BlendFactor::InvSrcAlpha);
        f.r.DrawTriangleList(blended.data(), static_cast<uint32_t>(blended.size()));
        // Puts the opaque texture back for the next iteration, which does not set it itself.
        f.r.SetTexture(0, &f.texture);
        benchmark::DoNotOptimize(f.colour.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Scene)->Unit(benchmark::kMillisecond);

// Clear of colour and depth against memset of the same bytes.
void BM_Clear(benchmark::State& state) {
    Frame f;
    for (auto _ : state) {
        f.Clear();
        benchmark::DoNotOptimize(f.colour.data());
    }
    // Six bytes per pixel, 2 of colour and 4 of depth: 1,843,200 bytes per clear.
    state.SetBytesProcessed(state.iterations() * W * H * 6);
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);

// The baseline for BM_Clear: it writes the same number of bytes to the same two buffers without
// going through the rasterizer. Only the amount matters here, not the colour value that results.
void BM_ClearMemset(benchmark::State& state) {
    Frame f;
    for (auto _ : state) {
        std::memset(f.colour.data(), 0x21, f.colour.size() * 2);
        std::memset(f.depth.data(), 0xFF, f.depth.size() * 4);
        benchmark::DoNotOptimize(f.colour.data());
    }
    state.SetBytesProcessed(state.iterations() * W * H * 6);
}
BENCHMARK(BM_ClearMemset)->Unit(benchmark::kMicrosecond);

// The peer measurement's three workloads, with its generator and geometry:
// affine texture x diffuse, bilinear, wrapped, 1.6 texels per pixel, vertex
// colours 128..255, depth LESSEQUAL. The argument is the thread count (0:
// one per core).
struct PeerRandom {
    // Every instance starts from the same seed, so each run builds the same geometry. Pass it by
    // reference, or the sequence starts over in the copy.
    uint32_t state = 12345u;
    float operator()() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, and dividing by 2^24 gives values from 0 up to, but
        // not including, 1.
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
};

// Takes three numbers from the generator for the colour, in separate statements so that red, green
// and blue come in a fixed order. With rhw 1 the mapping is affine. Dividing by 160 spreads 256
// texels over 160 pixels, 1.6 per pixel, so x = 640 lands on u = 4.
RasterVertex PeerVertex(PeerRandom& next, float x, float y, float z, uint32_t alpha) {
    const uint32_t r = static_cast<uint32_t>(128 + 127 * next());
    const uint32_t g = static_cast<uint32_t>(128 + 127 * next());
    const uint32_t b = static_cast<uint32_t>(128 + 127 * next());
    return Vertex(x, y, z, 1.0f, alpha << 24 | r << 16 | g << 8 | b, x / 160.0f, y / 160.0f);
}

// Changes a new Frame in two ways: it replaces the single thread, and it multiplies texture alpha
// by vertex alpha. The second is what makes the alpha given to PeerVertex count, since the texture
// itself is opaque: 255 x 128 leaves about 128.
void PeerStates(Frame& f, int threads) {
    f.r.SetThreadCount(threads);
    f.r.SetTextureStageState(0, StageStateId::AlphaOp, StageOp::Modulate);
    f.r.SetTextureStageState(0, StageStateId::AlphaArg2, StageArg::Diffuse);
}

// A frame: a clear and 20 full-screen quads.
void BM_PeerFill(benchmark::State& state) {
    Frame f;
    PeerStates(f, static_cast<int>(state.range(0)));
    PeerRandom next;
    std::vector<RasterVertex> quad;
    // The corners are built one after another, so each takes its colour from a fixed place in the
    // sequence.
    const RasterVertex a = PeerVertex(next, 0, 0, 0.5f, 255), b = PeerVertex(next, W, 0, 0.5f, 255);
    const RasterVertex c = PeerVertex(next, W, H, 0.5f, 255), d = PeerVertex(next, 0, H, 0.5f, 255);
    quad = {a, b, c, a, c, d};
    constexpr int QUADS = 20;
    for (auto _ : state) {
        f.Clear();
        // All 20 quads lie at depth 0.5. LessEqual passes each of them, so every pixel is shaded
        // 20 times; a strict Less would reject all but the first.
        for (int i = 0; i < QUADS; ++i)
            f.r.DrawTriangleList(quad.data(), static_cast<uint32_t>(quad.size()));
        benchmark::DoNotOptimize(f.colour.data());
    }
    // Each frame counts 20 x 307,200 pixels, which is 6.144 Mpixel.
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * QUADS * W * H / 1e6, benchmark::Counter::kIsRate);
    // Read back from the rasterizer, because the argument 0 does not tell how many threads ran.
    state.counters["threads"] = f.r.ThreadCount();
}
// Real time is used because the default, the CPU time of the main thread, would leave out work
// done on other threads.
BENCHMARK(BM_PeerFill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame: a clear and one draw of 100,000 right triangles, legs 8 x 4.
void BM_PeerTriangles(benchmark::State& state) {
    Frame f;
    PeerStates(f, static_cast<int>(state.range(0)));
    PeerRandom next;
    constexpr int COUNT = 100000;
    std::vector<RasterVertex> tris;
    tris.reserve(3 * COUNT);
    for (int i = 0; i < COUNT; ++i) {
        // The centre stays 4 pixels from the sides and 2 from the top and bottom, so the offsets
        // of 4 and 2 below keep every corner within the frame.
        const float x = 4 + next() * (W - 8), y = 2 + next() * (H - 4), z = next();
        // The random signs turn the right angle towards any of four directions. They also vary the
        // winding, which is harmless with culling off.
        const float sx = next() < 0.5f ? 4.0f : -4.0f;
        const float sy = next() < 0.5f ? 2.0f : -2.0f;
        tris.push_back(PeerVertex(next, x - sx, y - sy, z, 255));
        tris.push_back(PeerVertex(next, x + sx, y - sy, z, 255));
        tris.push_back(PeerVertex(next, x - sx, y + sy, z, 255));
    }
    for (auto _ : state) {
        f.Clear();
        f.r.DrawTriangleList(tris.data(), static_cast<uint32_t>(tris.size()));
        benchmark::DoNotOptimize(f.colour.data());
    }
    state.counters["Mtri/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * COUNT / 1e6,
                                                  benchmark::Counter::kIsRate);
    state.counters["threads"] = f.r.ThreadCount();
}
BENCHMARK(BM_PeerTriangles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame: a clear, 4,500 opaque triangles of log-uniform areas 4 to 1,000
// pixels (three screens in all) in one draw, then 500 at alpha 128 blended
// without depth writes in a second.
void BM_PeerScene(benchmark::State& state) {
    Frame f;
    PeerStates(f, static_cast<int>(state.range(0)));
    PeerRandom next;
    constexpr int COUNT = 5000, BLENDED = COUNT / 10, OPAQUE = COUNT - BLENDED;
    std::vector<double> area(COUNT);
    double sum = 0;
    for (double& a : area) {
        // An even draw on the logarithm makes small triangles as common as large ones per octave:
        // 0 gives 4 pixels, 0.5 gives about 63, and values near 1 approach 1,000.
        a = 4.0 * std::exp(next() * std::log(1000.0 / 4.0));
        sum += a;
    }
    // One common factor brings the total area to 3 x 307,200 = 921,600 pixels and keeps the
    // proportions between triangles.
    const double scale = 3.0 * W * H / sum;
    std::vector<RasterVertex> tris;
    for (int i = 0; i < COUNT; ++i) {
        // Base and height follow from area and ratio so that w * h / 2 = a: area 100 with ratio 2
        // gives w = 20 and h = 10. The value s only slides the apex along the base, which leaves
        // the area unchanged.
        const double a = area[i] * scale, ratio = 0.5 + 1.5 * next(), s = next(), angle = next() * 6.2831853;
        const double w = std::sqrt(2 * a * ratio), h = std::sqrt(2 * a / ratio);
        const double px[3] = {0, w, w * s}, py[3] = {0, 0, h}, ca = std::cos(angle), sa = std::sin(angle);
        double rx[3], ry[3], minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (int k = 0; k < 3; ++k) {
            rx[k] = px[k] * ca - py[k] * sa;
            ry[k] = px[k] * sa + py[k] * ca;
            minX = std::min(minX, rx[k]);
            maxX = std::max(maxX, rx[k]);
            minY = std::min(minY, ry[k]);
            maxY = std::max(maxY, ry[k]);
        }
        const double bw = maxX - minX, bh = maxY - minY;
        // Subtracting the minimum moves the rotated bounding box to 0 before the random offset, so
        // a box 100 wide starts between 0 and 540. A box as wide as the frame starts at 0 and
        // takes no number from the generator.
        const double ox = (bw < W ? next() * (W - bw) : 0) - minX;
        const double oy = (bh < H ? next() * (H - bh) : 0) - minY;
        const float z = next();
        // The translucent triangles must be the last 500 of the list, because the loop below
        // splits it at vertex 3 * 4,500 = 13,500.
        const uint32_t alpha = i >= OPAQUE ? 128 : 255;
        for (int k = 0; k < 3; ++k)
            tris.push_back(
                PeerVertex(next, static_cast<float>(rx[k] + ox), static_cast<float>(ry[k] + oy), z, alpha));
    }
    for (auto _ : state) {
        f.Clear();
        // Both states were changed by the second draw of the previous iteration and have to be
        // restored before the opaque one.
        f.r.SetRenderState(RenderStateId::AlphaBlendEnable, 0);
        f.r.SetRenderState(RenderStateId::ZWriteEnable, 1);
        f.r.DrawTriangleList(tris.data(), 3 * OPAQUE);
        f.r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
        f.r.SetRenderState(RenderStateId::SrcBlend, BlendFactor::SrcAlpha);
        f.r.SetRenderState(RenderStateId::DestBlend, BlendFactor::InvSrcAlpha);
        // The translucent triangles are still tested against the opaque depth, but without writes
        // they do not hide each other.
        f.r.SetRenderState(RenderStateId::ZWriteEnable, 0);
        f.r.DrawTriangleList(tris.data() + 3 * OPAQUE, 3 * BLENDED);
        benchmark::DoNotOptimize(f.colour.data());
    }
    state.counters["threads"] = f.r.ThreadCount();
}
BENCHMARK(BM_PeerScene)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
