// The plain span kernels: one pixel at a time, a template over the state
// bits that gate work. The vector kernels must draw the same pictures.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/display/raster_internal.h"
#include "platform/display/raster_span.h"

namespace platform::raster {

namespace {

// Per-channel round(a * b / 255) of the RGB of two colours.
RASTER_INLINE uint32_t ModulateRgb(uint32_t a, uint32_t b) {
    return (Mul255((a >> 16) & 0xFF, (b >> 16) & 0xFF) << 16) |
           (Mul255((a >> 8) & 0xFF, (b >> 8) & 0xFF) << 8) | Mul255(a & 0xFF, b & 0xFF);
}

// Adds channel by channel so that no carry runs into the neighbour, and stops each sum at 255: 200
// + 100 gives 255, not 44. The top byte of the result is zero.
inline uint32_t AddRgb(uint32_t a, uint32_t b) {
    const uint32_t r = std::min(((a >> 16) & 0xFF) + ((b >> 16) & 0xFF), 255u);
    const uint32_t g = std::min(((a >> 8) & 0xFF) + ((b >> 8) & 0xFF), 255u);
    const uint32_t bl = std::min((a & 0xFF) + (b & 0xFF), 255u);
    return (r << 16) | (g << 8) | bl;
}

// An argument that is neither Texture nor Current reads as the diffuse colour.
RASTER_INLINE uint32_t PickArg(uint8_t arg, uint32_t diffuse, uint32_t current, uint32_t texel) {
    return arg == StageArg::Texture ? texel : arg == StageArg::Current ? current : diffuse;
}

// Colour and alpha run as separate operations on the same three inputs. Each colour path leaves
// the top byte clear, so the alpha can simply be ORed in.
RASTER_INLINE uint32_t RunStage(const StageProgram& p, uint32_t diffuse, uint32_t current, uint32_t texel) {
    const uint32_t c1 = PickArg(p.colourArg1, diffuse, current, texel);
    uint32_t rgb;
    if (p.colourOp == OP_SELECT) {
        // Without the mask the argument's own alpha would mix with the one computed below.
        rgb = c1 & 0x00FFFFFF;
    } else {
        const uint32_t c2 = PickArg(p.colourArg2, diffuse, current, texel);
        rgb = p.colourOp == OP_MODULATE ? ModulateRgb(c1, c2) : AddRgb(c1, c2);
    }
    const uint32_t a1 = PickArg(p.alphaArg1, diffuse, current, texel) >> 24;
    uint32_t a;
    if (p.alphaOp == OP_SELECT) {
        a = a1;
    } else {
        const uint32_t a2 = PickArg(p.alphaArg2, diffuse, current, texel) >> 24;
        a = p.alphaOp == OP_MODULATE ? Mul255(a1, a2) : std::min(a1 + a2, 255u);
    }
    return (a << 24) | rgb;
}

// Blends of two 8-bit colours (weights 0..256): a*(256-f)/256 + b*f/256,
// two channels per multiply.
RASTER_INLINE uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    // Blue and red sit 16 bits apart. The weights add up to 256, so a channel reaches at most 255
    // * 256 + 128 = 65408 and never carries into the next. Halfway (f = 128) from 0 to 255 gives
    // 32768 >> 8 = 128.
    const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
    // Alpha and green are shifted down before the multiply, so their results land in the upper
    // byte of each half, already in place.
    const uint32_t ag =
        (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
    return rb | ag;
}

// A float kept inside +-limit; NaN reads as -limit.
RASTER_INLINE float Sane(float s, float limit) {
#if defined(__SSE2__)
    // maxss returns its second operand when the first is NaN.
    const __m128 v = _mm_max_ss(_mm_set_ss(s), _mm_set_ss(-limit));
    return _mm_cvtss_f32(_mm_min_ss(v, _mm_set_ss(limit)));
#else
    // A comparison with NaN is false, so NaN takes -limit here as it does in the SSE2 branch.
    s = s > -limit ? s : -limit;
    return s < limit ? s : limit;
#endif
}

// The cast truncates towards zero, so negative fractions need one less: -0.25 casts to 0 and
// becomes -1. Callers pass the value through Sane first, because casting a float outside the
// integer's range is undefined.
RASTER_INLINE int64_t FloorToInt(float f) {
    const int64_t i = static_cast<int64_t>(f);
    return i - (f < static_cast<float>(i) ? 1 : 0);
}

RASTER_INLINE int WrapIndex(int64_t i, int n, bool pow2) {
    // The mask wraps negative indices too: -1 & 7 is 7.
    if (pow2) return static_cast<int>(i & (n - 1));
    // The remainder takes the sign of i, so -1 % 6 is -1 and needs n added to become 5.
    int64_t m = i % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

// One texel lookup at normalised (u, v).
RASTER_INLINE uint32_t Sample(const Sampler& s, float u, float v) {
    constexpr float LIMIT = 1073741824.0f; // 2^30 texels, or 1/256 texels when wrapped
    if (!s.linear) {
        // Point sampling takes the texel that contains the coordinate, so there is no half-texel
        // shift as in the bilinear path.
        const float fx = Sane(u * s.fw, LIMIT), fy = Sane(v * s.fh, LIMIT);
        const int64_t ix = FloorToInt(fx), iy = FloorToInt(fy);
        const int x = s.wrapU ? WrapIndex(ix, s.width, s.pow2W)
                              : static_cast<int>(std::clamp<int64_t>(ix, 0, s.width - 1));
        const int y = s.wrapV ? WrapIndex(iy, s.height, s.pow2H)
                              : static_cast<int>(std::clamp<int64_t>(iy, 0, s.height - 1));
        return s.texels[static_cast<ptrdiff_t>(y) * s.width + x];
    }
    // Texel centres lie at halves: u = 0.5 on four texels gives 1.5, an even mix of texels 1 and
    // 2. Only the clamped axes use these two values.
    float fx = u * s.fw - 0.5f, fy = v * s.fh - 0.5f;
    int x0, x1, y0, y1;
    uint32_t wx, wy;
    if (s.wrapU) {
        // Position in 1/256 texels, where 128 is half a texel. For u = 0 on eight texels ix is
        // -128: the weight is 128, x0 wraps from -1 to 7 and x1 is 0, so the two edges blend.
        const int64_t ix = FloorToInt(Sane(u * s.fw * 256.0f - 128.0f, LIMIT));
        wx = static_cast<uint32_t>(ix & 255);
        x0 = WrapIndex(ix >> 8, s.width, s.pow2W);
        x1 = x0 + 1 == s.width ? 0 : x0 + 1;
    } else {
        fx = Sane(fx, LIMIT);
        // Clamping before the conversion keeps x0 inside the row. At the right edge x0 is the last
        // column with weight 0, so x1 can repeat it without changing the result.
        fx = fx > 0.0f ? (fx < s.fw - 1.0f ? fx : s.fw - 1.0f) : 0.0f;
        const int ix = static_cast<int>(fx * 256.0f);
        wx = static_cast<uint32_t>(ix & 255);
        x0 = ix >> 8;
        x1 = x0 + 1 < s.width ? x0 + 1 : x0;
    }
    if (s.wrapV) {
        const int64_t iy = FloorToInt(Sane(v * s.fh * 256.0f - 128.0f, LIMIT));
        wy = static_cast<uint32_t>(iy & 255);
        y0 = WrapIndex(iy >> 8, s.height, s.pow2H);
        y1 = y0 + 1 == s.height ? 0 : y0 + 1;
    } else {
        fy = Sane(fy, LIMIT);
        fy = fy > 0.0f ? (fy < s.fh - 1.0f ? fy : s.fh - 1.0f) : 0.0f;
        const int iy = static_cast<int>(fy * 256.0f);
        wy = static_cast<uint32_t>(iy & 255);
        y0 = iy >> 8;
        y1 = y0 + 1 < s.height ? y0 + 1 : y0;
    }
    const uint32_t* r0 = s.texels + static_cast<ptrdiff_t>(y0) * s.width;
    const uint32_t* r1 = s.texels + static_cast<ptrdiff_t>(y1) * s.width;
    // Across first, then down, rounding at each step. The vector kernels blend in the same order,
    // and another order could round differently.
    return Lerp(Lerp(r0[x0], r0[x1], wx), Lerp(r1[x0], r1[x1], wx), wy);
}

// FloorToInt in 32 bits, enough for values that Sane has kept within 2^30.
RASTER_INLINE int32_t FloorToInt32(float f) {
    const int32_t i = static_cast<int32_t>(f);
    return i - (f < static_cast<float>(i) ? 1 : 0);
}

// Bilinear, wrapped, power-of-two sizes: the common texture of the game.
RASTER_INLINE uint32_t SampleRepeat(const Sampler& s, float u, float v) {
    // Gives the wrapped bilinear result of Sample with masks in place of WrapIndex. It relies on
    // maskW and maskH being the sizes less one and on shiftW being log2 of the width.
    constexpr float LIMIT = 1073741824.0f; // 2^30 in 1/256 texels
    const int32_t ix = FloorToInt32(Sane(u * s.fw * 256.0f - 128.0f, LIMIT));
    const int32_t iy = FloorToInt32(Sane(v * s.fh * 256.0f - 128.0f, LIMIT));
    const uint32_t x0 = static_cast<uint32_t>(ix >> 8) & s.maskW, x1 = (x0 + 1) & s.maskW;
    const uint32_t y0 = static_cast<uint32_t>(iy >> 8) & s.maskH, y1 = (y0 + 1) & s.maskH;
    const uint32_t* r0 = s.texels + (y0 << s.shiftW);
    const uint32_t* r1 = s.texels + (y1 << s.shiftW);
    const uint32_t wx = static_cast<uint32_t>(ix) & 255, wy = static_cast<uint32_t>(iy) & 255;
    return Lerp(Lerp(r0[x0], r0[x1], wx), Lerp(r1[x0], r1[x1], wx), wy);
}

// One bit covers both stages, so a draw may set it only if each texture it samples fits
// SampleRepeat.
template <unsigned F> RASTER_INLINE uint32_t SampleAs(const Sampler& s, float u, float v) {
    if constexpr ((F & F_REPEAT) != 0)
        return SampleRepeat(s, u, v);
    else
        return Sample(s, u, v);
}

// Works on one channel: sc and dc are that channel of source and target, sa the source alpha.
RASTER_INLINE uint32_t BlendFactorValue(uint32_t factor, uint32_t sc, uint32_t sa, uint32_t dc,
                                        uint32_t fallback) {
    switch (factor) {
    case BlendFactor::Zero:
        return 0;
    case BlendFactor::One:
        return 255;
    case BlendFactor::SrcColor:
        return sc;
    case BlendFactor::InvSrcColor:
        return 255 - sc;
    case BlendFactor::SrcAlpha:
        return sa;
    case BlendFactor::InvSrcAlpha:
        return 255 - sa;
    // The target's alpha counts as full, so this factor equals One and its inverse Zero.
    case BlendFactor::DestAlpha:
        return 255;
    case BlendFactor::InvDestAlpha:
        return 0;
    case BlendFactor::DestColor:
        return dc;
    case BlendFactor::InvDestColor:
        return 255 - dc;
    default:
        return fallback;
    }
}

RASTER_INLINE uint32_t BlendChannel(uint32_t srcFactor, uint32_t dstFactor, uint32_t s, uint32_t sa,
                                    uint32_t d) {
    // With both factors unknown the source simply replaces the target.
    const uint32_t fs = BlendFactorValue(srcFactor, s, sa, d, 255);
    const uint32_t fd = BlendFactorValue(dstFactor, s, sa, d, 0);
    // Each product is rounded before the sum, as in the vector kernels. With SrcAlpha and
    // InvSrcAlpha, s = 200, sa = 128 and d = 100 give 100 + 50 = 150. One with One can pass 255,
    // hence the limit.
    return std::min(Mul255(s, fs) + Mul255(d, fd), 255u);
}

// Draws pixels [x0, x1) of row y; an empty span draws nothing. The bounds are not checked here, so
// the caller must keep the span inside the target. Work whose bit is missing from F is compiled
// out.
template <unsigned F> void DrawSpan(const DrawContext& c, const TriangleSetup& t, int y, int x0, int x1) {
    const float sx = static_cast<float>(x0) - t.ox;
    const float sy = static_cast<float>(y) - t.oy;
    auto start = [&](const Plane& p) { return p.v0 + p.dx * sx + p.dy * sy; };

    const int n = x1 - x0;
    int32_t ca, cr, cg, cb, da, dr, dg, db;
    SpanRamp(t.At(PLANE_A), sx, sy, n, ca, da);
    SpanRamp(t.At(PLANE_R), sx, sy, n, cr, dr);
    SpanRamp(t.At(PLANE_G), sx, sy, n, cg, dg);
    SpanRamp(t.At(PLANE_B), sx, sy, n, cb, db);
    int32_t fog = 0, dfog = 0;
    if constexpr ((F & F_FOG) != 0) SpanRamp(t.At(PLANE_FOG), sx, sy, n, fog, dfog);
    float w = 1.0f, dw = 0.0f;
    if constexpr ((F & F_PERSP) != 0) {
        w = start(t.At(PLANE_W));
        dw = t.rowDx[PLANE_W];
    }
    float u0 = 0, v0 = 0, du0 = 0, dv0 = 0, u1 = 0, v1 = 0, du1 = 0, dv1 = 0;
    if constexpr ((F & F_TEX0) != 0) {
        u0 = start(t.At(PLANE_U0));
        v0 = start(t.At(PLANE_V0));
        du0 = t.rowDx[PLANE_U0];
        dv0 = t.rowDx[PLANE_V0];
    }
    if constexpr ((F & F_TEX1) != 0) {
        u1 = start(t.At(PLANE_U1));
        v1 = start(t.At(PLANE_V1));
        du1 = t.rowDx[PLANE_U1];
        dv1 = t.rowDx[PLANE_V1];
    }

    int64_t depth = 0;
    const int64_t ddepth = t.depthDx;
    uint16_t* depth16 = nullptr;
    uint32_t* depth32 = nullptr;
    if constexpr ((F & F_DEPTH) != 0) {
        depth = SpanDepth(t, y, x0);
        // Just one of the two pointers is set; the loop tests depth16 to tell the formats apart.
        if (c.depthFormat == DepthFormat::D16)
            depth16 = raster::DepthRow16(c.target, y);
        else
            depth32 = raster::DepthRow32(c.target, y);
    }
    uint16_t* row = raster::ColourRow(c.target, y);
    const int stages = c.stageCount;

    // Texture coordinates are start + step * index, not running sums, so that
    // every kernel rounds them alike.
    for (int x = x0; x < x1; ++x, ca += da, cr += dr, cg += dg, cb += db, fog += dfog, depth += ddepth) {
        uint32_t z = 0;
        if constexpr ((F & F_DEPTH) != 0) {
            z = raster::DepthFromFixed(depth, c.depthFormat);
            const uint32_t stored = depth16 != nullptr ? depth16[x] : depth32[x];
            // The ramps and the depth step in the loop header, so a skipped pixel still advances
            // them.
            if (!Compare(c.depthFunc, z, stored)) continue;
        }

        // The whole part of a 16.16 ramp is in bits 16 to 23, and each channel is moved from there
        // to its byte. A red of 128.5 is 0x808000 and leaves 0x800000.
        const uint32_t diffuse = (static_cast<uint32_t>(ca & 0xFF0000) << 8) |
                                 static_cast<uint32_t>(cr & 0xFF0000) |
                                 (static_cast<uint32_t>(cg >> 8) & 0xFF00) | static_cast<uint32_t>(cb >> 16);
        uint32_t colour = diffuse;
        if (stages > 0) {
            const float i = static_cast<float>(x - x0);
            float q = 1.0f;
            if constexpr ((F & F_PERSP) != 0) {
                const float wi = w + dw * i;
                // The coordinates were stored times rhw, so dividing by the interpolated w
                // restores them. A w that is zero, negative or NaN gives 0 instead of a division.
                q = wi > 0.0f ? 1.0f / wi : 0.0f;
            }
            // Opaque white stands in for a stage without a texture, so modulating by it changes
            // nothing.
            uint32_t texel0 = 0xFFFFFFFFu;
            if constexpr ((F & F_TEX0) != 0)
                texel0 = SampleAs<F>(c.sampler[0], (u0 + du0 * i) * q, (v0 + dv0 * i) * q);
            // The first stage has no earlier result, so Current reads as diffuse.
            colour = RunStage(c.stage[0], diffuse, diffuse, texel0);
            if (stages > 1) {
                uint32_t texel1 = 0xFFFFFFFFu;
                if constexpr ((F & F_TEX1) != 0)
                    texel1 = SampleAs<F>(c.sampler[1], (u1 + du1 * i) * q, (v1 + dv1 * i) * q);
                colour = RunStage(c.stage[1], diffuse, colour, texel1);
            }
        }

        uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
        // Fog changes only the colour; the alpha test and blending use this alpha.
        const uint32_t a = colour >> 24;
        if constexpr ((F & F_FOG) != 0) {
            // A factor of 255 keeps the pixel's colour and 0 gives pure fog. The weights add up to
            // 255, and the sum is rounded once.
            const uint32_t f = static_cast<uint32_t>(fog >> 16), nf = 255 - f;
            r = raster::Div255(r * f + c.fogR * nf);
            g = raster::Div255(g * f + c.fogG * nf);
            b = raster::Div255(b * f + c.fogB * nf);
        }
        if constexpr ((F & F_ATEST) != 0) {
            // This must come before the depth write, or a rejected pixel would still hide what is
            // drawn behind it later.
            if (!Compare(c.alphaFunc, a, c.alphaRef)) continue;
        }
        if constexpr ((F & F_DEPTH) != 0) {
            if (c.depthWrite) {
                if (depth16 != nullptr)
                    depth16[x] = static_cast<uint16_t>(z);
                else
                    depth32[x] = z;
            }
        }
        if constexpr ((F & F_BLEND) != 0) {
            const uint32_t dst = raster::UnpackColour(row[x], c.format);
            r = BlendChannel(c.srcBlend, c.dstBlend, r, a, (dst >> 16) & 0xFF);
            g = BlendChannel(c.srcBlend, c.dstBlend, g, a, (dst >> 8) & 0xFF);
            b = BlendChannel(c.srcBlend, c.dstBlend, b, a, dst & 0xFF);
        }
        row[x] = raster::PackColour((r << 16) | (g << 8) | b, c.format);
    }
}

// Gives DrawSpan the SpanFn signature, row by row in the order given.
template <unsigned F>
void DrawRows(const DrawContext& c, const TriangleSetup& t, const SpanRow* rows, int count) {
    for (int k = 0; k < count; ++k)
        DrawSpan<F>(c, t, rows[k].y, rows[k].x0, rows[k].x1);
}

template <size_t... I> constexpr std::array<SpanFn, sizeof...(I)> MakeSpanTable(std::index_sequence<I...>) {
    return {{&DrawRows<static_cast<unsigned>(I)>...}};
}

constexpr std::array<SpanFn, F_COUNT> SPAN_TABLE = MakeSpanTable(std::make_index_sequence<F_COUNT>{});

} // namespace

SpanFn PlainSpan(unsigned flags) {
    // The remainder drops bits above the template's and keeps the index inside the table.
    return SPAN_TABLE[flags % F_COUNT];
}

} // namespace platform::raster
