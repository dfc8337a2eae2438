// What triangle setup hands to the span kernels: the states resolved once per
// draw, the planes of one triangle, and the kernel tables.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/display/raster_internal.h"
#include "platform/display/rasterizer.h"

#if defined(__GNUC__)
#define RASTER_INLINE inline __attribute__((always_inline))
#define RASTER_LAMBDA_INLINE __attribute__((always_inline))
#else
#define RASTER_INLINE inline
#define RASTER_LAMBDA_INLINE
#endif

namespace platform::raster {

// Span template bits.
constexpr unsigned F_TEX0 = 1;     // stage 0 samples a texture
constexpr unsigned F_TEX1 = 2;     // stage 1 samples a texture
constexpr unsigned F_PERSP = 4;    // perspective-correct texture coordinates
constexpr unsigned F_FOG = 8;      // vertex fog
constexpr unsigned F_ATEST = 16;   // alpha test
constexpr unsigned F_BLEND = 32;   // blending with the target
constexpr unsigned F_DEPTH = 64;   // depth test and/or write
constexpr unsigned F_REPEAT = 128; // every sampled texture is bilinear, wrapped, power-of-two
constexpr unsigned F_COUNT = 256;

// Canonical stage operations.
enum : uint8_t { OP_SELECT, OP_MODULATE, OP_ADD };

struct StageProgram {
    uint8_t colourOp, colourArg1, colourArg2;
    uint8_t alphaOp, alphaArg1, alphaArg2;
};

struct Sampler {
    const uint32_t* texels = nullptr;
    int width = 1, height = 1;
    float fw = 1.0f, fh = 1.0f;
    bool wrapU = true, wrapV = true;
    bool linear = true;
    bool pow2W = true, pow2H = true;
    bool repeat = true; // bilinear, wrapped both ways, power-of-two sizes
    int shiftW = 0;     // log2(width) for power-of-two widths
    uint32_t maskW = 0, maskH = 0;
};

struct DrawContext {
    RasterTarget target;
    RasterRect viewport;
    ColourFormat format;
    DepthFormat depthFormat;
    uint32_t depthFunc;
    bool depthWrite;
    uint32_t alphaFunc;
    uint32_t alphaRef;
    uint32_t srcBlend, dstBlend;
    uint32_t fogR, fogG, fogB;
    int stageCount; // active stages; 0 draws the diffuse colour
    StageProgram stage[2];
    Sampler sampler[2];
    // The vector kernels' reading of the stages, made once per draw by
    // PrepareVectorSpans: per stage the colour kind, the alpha kind and whether
    // the alpha comes out of the colour operation; the program they form.
    uint8_t stageKind[2][3];
    int program;
};

// A value as a plane: v(x, y) = v0 + dx * (x - ox) + dy * (y - oy).
struct Plane {
    float v0 = 0, dx = 0, dy = 0;
};

// The slots of the planes in a triangle's groups of four: (b, g, r, a),
// (fog, w, u0, v0), (u1, v1, 0, 0); u and v are times rhw in perspective.
enum : int {
    PLANE_B,
    PLANE_G,
    PLANE_R,
    PLANE_A,
    PLANE_FOG,
    PLANE_W,
    PLANE_U0,
    PLANE_V0,
    PLANE_U1,
    PLANE_V1,
};

struct TriangleSetup {
    float ox, oy;     // plane origin: the first vertex
    int64_t depthRef; // fixed-point depth at (depthX, depthY)
    int64_t depthDx, depthDy;
    int depthX, depthY;
    // Every pixel the rows can hold has its depth in [0, 1): a span's depth
    // needs neither overflow checks nor clamps.
    bool depthInside;
    // The planes, four to a group, a group per store so that the vector
    // kernels' group loads read straight from the stores. Planes a draw does
    // not use are zero.
    alignas(16) float rowV0[12];
    alignas(16) float rowDx[12];
    alignas(16) float rowDy[12];

    Plane At(int slot) const { return {rowV0[slot], rowDx[slot], rowDy[slot]}; }
};

// Pixels [x0, x1) of row y.
struct SpanRow {
    int y, x0, x1;
};

// Draws the rows of one triangle, in order. A triangle's rows go in one call
// so that the kernel sets up what they share once.
using SpanFn = void (*)(const DrawContext&, const TriangleSetup&, const SpanRow* rows, int count);

// The kernel for a set of template bits: the plain one, and the vector ones
// (null where the build has none).
SpanFn PlainSpan(unsigned flags);
SpanFn VectorSpan(unsigned flags);
SpanFn VectorSpanAvx2(unsigned flags);
// Fills what the vector kernels read of a draw's context.
void PrepareVectorSpans(DrawContext& c, unsigned flags);

// A plane along a span of n pixels as a 16.16 start and step, both ends
// clamped to [0, 255] so that no pixel needs a clamp.
inline void SpanRamp(const Plane& p, float sx, float sy, int n, int32_t& value, int32_t& step) {
    constexpr float TOP = 255.99f;
    const float first = p.v0 + p.dx * sx + p.dy * sy;
    const float last = first + p.dx * static_cast<float>(n - 1);
    const float a = std::clamp(first, 0.0f, TOP), b = std::clamp(last, 0.0f, TOP);
    value = static_cast<int32_t>(a * 65536.0f);
    step = n > 1 ? static_cast<int32_t>((b - a) * 65536.0f / static_cast<float>(n - 1)) : 0;
}

// The fixed-point depth at the start of a span, kept inside 2^61.
inline int64_t SpanDepth(const TriangleSetup& t, int y, int x0) {
    constexpr int64_t LIMIT64 = int64_t{1} << 61;
    int64_t ax, ay, sum;
    if (!__builtin_mul_overflow(t.depthDx, static_cast<int64_t>(x0 - t.depthX), &ax) &&
        !__builtin_mul_overflow(t.depthDy, static_cast<int64_t>(y - t.depthY), &ay) &&
        !__builtin_add_overflow(t.depthRef, ax, &sum) && !__builtin_add_overflow(sum, ay, &sum))
        return sum > LIMIT64 ? LIMIT64 : sum < -LIMIT64 ? -LIMIT64 : sum;
    const __int128 d = static_cast<__int128>(t.depthRef) +
                       static_cast<__int128>(t.depthDx) * (x0 - t.depthX) +
                       static_cast<__int128>(t.depthDy) * (y - t.depthY);
    constexpr __int128 LIMIT = static_cast<__int128>(1) << 61;
    return static_cast<int64_t>(d > LIMIT ? LIMIT : d < -LIMIT ? -LIMIT : d);
}

// The depth and alpha test of one pixel.
RASTER_INLINE bool Compare(uint32_t func, uint32_t a, uint32_t b) {
    switch (func) {
    case CompareFunc::Never:
        return false;
    case CompareFunc::Less:
        return a < b;
    case CompareFunc::Equal:
        return a == b;
    case CompareFunc::LessEqual:
        return a <= b;
    case CompareFunc::Greater:
        return a > b;
    case CompareFunc::NotEqual:
        return a != b;
    case CompareFunc::GreaterEqual:
        return a >= b;
    default:
        return true;
    }
}

} // namespace platform::raster
