// Triangle setup and row stepping.
//
// Coverage: vertices snap to 1/256 pixel; a pixel is drawn when its centre
// (integer coordinates) lies inside, with the top-left rule on the edges, so
// triangles that share an edge never both draw a pixel of it. Each row's span
// comes from exact integer stepping of the edges.
//
// Depth is a fixed-point plane computed only from the vertex values, in a
// canonical vertex order, and stepped in integers: the same triangle gives the
// same depth at a pixel whatever the states or the span bounds.
//
// Pixel pipeline (the span kernels): texture stages, fog from the specular
// alpha, alpha test, depth test and write, blend with the 16-bit target,
// write. The kernel is chosen once per draw from the states.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/display/raster_internal.h"
#include "platform/display/raster_span.h"
#include "platform/display/raster_workers.h"
#include "platform/display/rasterizer.h"

namespace platform {

namespace {

using namespace raster;

constexpr int SUBPIXEL_BITS = 8;
constexpr int64_t SUBPIXEL_ONE = int64_t{1} << SUBPIXEL_BITS;
constexpr double MAX_COORD = 2097152.0; // 2^21 pixels either way

// ceil(n / d) for d > 0, with the remainder e = q * d - n in [0, d).
struct EdgeStep {
    int64_t x = 0;   // first pixel column at or right of the edge
    int64_t err = 0; // x * den - num
    int64_t den = 1;
    int64_t stepQ = 0, stepR = 0;

    // Edge from (xa, ya) to (xb, yb) in subpixels, ya < yb, starting at row y.
    // Snapped coordinates lie within 2^29, so dx and dy fit in 32 bits and
    // the step's division takes the cheaper 32-bit form.
    void Init(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t y) {
        const int64_t dy = yb - ya, dx = xb - xa;
        den = dy * SUBPIXEL_ONE;
        const int64_t num = xa * dy + (y * SUBPIXEL_ONE - ya) * dx;
        // num = q * den + rem with the remainder of num's sign, so that
        // x * den - num = (rem > 0 ? den : 0) - rem.
        const int64_t rem = num % den;
        x = num / den + (rem > 0 ? 1 : 0);
        err = (rem > 0 ? den : 0) - rem;
        // floor(SUBPIXEL_ONE * dx / den) = floor(dx / dy).
        const int32_t dx32 = static_cast<int32_t>(dx), dy32 = static_cast<int32_t>(dy);
        const int32_t q = dx32 / dy32;
        stepQ = q - (dx32 - q * dy32 < 0 ? 1 : 0);
        stepR = SUBPIXEL_ONE * dx - stepQ * den; // in [0, den)
    }
    // Without a branch: slopes of general triangles make err's sign
    // unpredictable from row to row.
    void Next() {
        x += stepQ;
        err -= stepR;
        const int64_t carry = err >> 63; // all ones when err < 0
        x -= carry;
        err += den & carry;
    }
};

// Minimum and maximum as values, for conditional moves.
RASTER_INLINE int64_t Min(int64_t a, int64_t b) {
    return b < a ? b : a;
}
RASTER_INLINE int64_t Max(int64_t a, int64_t b) {
    return b > a ? b : a;
}

struct SnappedVertex {
    int64_t x, y;
    const RasterVertex* v;
};

// std::llround of a d known to be inside +-2^62.
inline int64_t RoundInRange(double d) {
    const int64_t i = static_cast<int64_t>(d);
    const double f = d - static_cast<double>(i); // exact
    return i + (f >= 0.5 ? 1 : 0) - (f <= -0.5 ? 1 : 0);
}

// std::llround (halves away from zero) without the call; NaN and values out
// of range give the extremes.
inline int64_t RoundToInt(double d) {
    if (!(d > -9.2e18 && d < 9.2e18)) return d > 0 ? INT64_MAX : INT64_MIN;
    return RoundInRange(d);
}

#if !defined(__SSE2__)
// floor(d) of a finite d inside +-2^31.
inline int FloorToInt(double d) {
    const int i = static_cast<int>(d);
    return i - (static_cast<double>(i) > d ? 1 : 0);
}
#endif

[[maybe_unused]] int64_t Snap(float f) {
    const double d = std::clamp(static_cast<double>(f), -MAX_COORD, MAX_COORD);
    return RoundToInt(d * static_cast<double>(SUBPIXEL_ONE));
}

#if defined(__SSE2__)
// A table of vector constants the compiler cannot see into, so that each
// loads whole rather than as a scalar load and a shuffle.
template <typename T> RASTER_INLINE const T* Opaque(const T* table) {
#if defined(__GNUC__)
    asm("" : "+r"(table));
#endif
    return table;
}

// The x and y of a vertex in the low half, zeros above.
RASTER_INLINE __m128 LoadPosition(const RasterVertex* v) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v->x)));
}
#endif

// Snap of the three vertices of a triangle with finite coordinates, four
// coordinates to a register: the clamp and the scale by a power of two are
// exact in single precision, so the rounding sees the same values.
inline void SnapTriangle(const RasterVertex* const* tri, SnappedVertex* s) {
#if defined(__SSE2__)
    constexpr float LIMIT = static_cast<float>(MAX_COORD), SCALE = static_cast<float>(SUBPIXEL_ONE);
    alignas(16) static constexpr float constants[5][4] = {{LIMIT, LIMIT, LIMIT, LIMIT},
                                                          {-LIMIT, -LIMIT, -LIMIT, -LIMIT},
                                                          {SCALE, SCALE, SCALE, SCALE},
                                                          {0.5f, 0.5f, 0.5f, 0.5f},
                                                          {-0.5f, -0.5f, -0.5f, -0.5f}};
    const auto* k = Opaque(constants);
    const __m128 limit = _mm_load_ps(k[0]), minusLimit = _mm_load_ps(k[1]);
    const __m128 scale = _mm_load_ps(k[2]);
    const __m128 half = _mm_load_ps(k[3]), minusHalf = _mm_load_ps(k[4]);
    alignas(16) int32_t out[8];
    auto round = [&](__m128 v, int at) {
        const __m128 d = _mm_mul_ps(_mm_min_ps(_mm_max_ps(v, minusLimit), limit), scale);
        const __m128i i = _mm_cvttps_epi32(d); // |d| <= 2^29
        const __m128 f = _mm_sub_ps(d, _mm_cvtepi32_ps(i));
        const __m128i up = _mm_castps_si128(_mm_cmpge_ps(f, half));
        const __m128i down = _mm_castps_si128(_mm_cmple_ps(f, minusHalf));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + at), _mm_add_epi32(_mm_sub_epi32(i, up), down));
    };
    round(_mm_movelh_ps(LoadPosition(tri[0]), LoadPosition(tri[1])), 0);
    round(LoadPosition(tri[2]), 4);
    for (int k = 0; k < 3; ++k)
        s[k] = {out[2 * k], out[2 * k + 1], tri[k]};
#else
    for (int k = 0; k < 3; ++k)
        s[k] = {Snap(tri[k]->x), Snap(tri[k]->y), tri[k]};
#endif
}

#if defined(__SSE2__)

// Whether the x and y in p and q are all finite.
RASTER_INLINE bool FinitePositions(__m128 p, __m128 q) {
    // x - x is 0 only for finite x.
    const __m128 zero = _mm_setzero_ps();
    return _mm_movemask_ps(
               _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(p, p), zero), _mm_cmpeq_ps(_mm_sub_ps(q, q), zero))) == 15;
}

// Finite positions (x, y) as 64-bit integers, y high and x low, that order
// as the floats do by y, then x; -0 and +0 give one key.
RASTER_INLINE __m128i PositionKeys(__m128 p) {
    const __m128i i = _mm_castps_si128(_mm_add_ps(p, _mm_setzero_ps()));
    const __m128i ordered = _mm_xor_si128(i, _mm_srli_epi32(_mm_srai_epi32(i, 31), 1));
    return _mm_xor_si128(ordered, _mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
}
#else
// Whether the three vertices' x and y are all finite.
inline bool FinitePositions(const RasterVertex* const* tri) {
    bool finite = true;
    for (int k = 0; k < 3; ++k)
        finite = finite && std::isfinite(tri[k]->x) && std::isfinite(tri[k]->y);
    return finite;
}
#endif

#if defined(__SSE2__)
// A vertex and its position key.
struct KeyedVertex {
    int64_t key;
    const RasterVertex* v;
};

// Puts p and q in order by y, then x, then the remaining bytes: by their
// keys but for the rare case of two vertices at one position.
RASTER_INLINE void SortPair(KeyedVertex& p, KeyedVertex& q) {
    bool swap = q.key < p.key;
    if (q.key == p.key) [[unlikely]]
        swap = std::memcmp(q.v, p.v, sizeof(RasterVertex)) < 0;
    // Swapped by masks: the order is random, a branch would miss half the time.
    const uint64_t all = 0 - static_cast<uint64_t>(swap);
    const uint64_t keys = (static_cast<uint64_t>(p.key) ^ static_cast<uint64_t>(q.key)) & all;
    const uintptr_t pv = reinterpret_cast<uintptr_t>(p.v), qv = reinterpret_cast<uintptr_t>(q.v);
    const uintptr_t vs = (pv ^ qv) & static_cast<uintptr_t>(all);
    p.key = static_cast<int64_t>(static_cast<uint64_t>(p.key) ^ keys);
    q.key = static_cast<int64_t>(static_cast<uint64_t>(q.key) ^ keys);
    p.v = reinterpret_cast<const RasterVertex*>(pv ^ vs);
    q.v = reinterpret_cast<const RasterVertex*>(qv ^ vs);
}

#else
// By y, then x, then the remaining bytes; without branches but for the rare
// case of two vertices at one position.
RASTER_INLINE bool VertexBefore(const RasterVertex* a, const RasterVertex* b) {
    if ((a->y == b->y) & (a->x == b->x)) [[unlikely]]
        return std::memcmp(a, b, sizeof(RasterVertex)) < 0;
    return (a->y < b->y) | ((a->y == b->y) & (a->x < b->x));
}

// Puts p and q in VertexBefore order.
RASTER_INLINE void SortPair(const RasterVertex*& p, const RasterVertex*& q) {
    const bool swap = VertexBefore(q, p);
    const RasterVertex* first = swap ? q : p;
    q = swap ? p : q;
    p = first;
}

#endif

// With workers, the target is cut into bands of 2^BAND_SHIFT rows; a band is
// an item the workers take as they come, and draws the triangles that may
// touch it in submission order.
constexpr int BAND_SHIFT = 3;

// Draws of up to this many triangles are binned by the caller; larger ones
// by the workers, a run of triangles each.
constexpr uint32_t FEW_TRIANGLES_TO_BIN = 512;

// Draws too small to be worth waking the workers for: a few triangles of
// few pixels in all.
bool SmallDraw(const RasterVertex* v, uint32_t count) {
    constexpr uint32_t FEW_TRIANGLES = 128;
    constexpr float FEW_PIXELS = 32768.0f;
    if (count / 3 >= FEW_TRIANGLES) return false;
    float twiceArea = 0.0f;
    for (uint32_t i = 0; i + 3 <= count; i += 3) {
        const RasterVertex &a = v[i], &b = v[i + 1], &c = v[i + 2];
        const float cross = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (!(std::fabs(cross) < 2.0f * FEW_PIXELS)) return false; // NaN included
        twiceArea += std::fabs(cross);
    }
    return twiceArea < 2.0f * FEW_PIXELS;
}

// The rows [lo, hi) of the viewport that the prefetches of a run of
// triangles look at.
struct PrefetchWindow {
#if defined(__SSE2__)
    __m128 below; // (x1 - 1, first row - 1): a triangle must reach right of and below these
    __m128 above; // (x2, end row): and start left of and above these
    __m128 first; // (x1, first row)
    __m128 last;  // (x2 - 1, end row - 1)
#endif
    float rowLo, rowHi;
    // The target as the prefetches address it.
    const uint8_t* colour;
    const uint8_t* depth; // null without a depth target
    ptrdiff_t colourPitch, depthPitch;
    int depthShift; // log2 of the bytes of a depth value
};

PrefetchWindow WindowOf(const DrawContext& c, int64_t lo, int64_t hi) {
    const RasterRect& vp = c.viewport;
    PrefetchWindow w;
    w.rowLo = static_cast<float>(std::max<int64_t>(lo, vp.y1));
    w.rowHi = static_cast<float>(std::min<int64_t>(hi, vp.y2));
    w.colour = static_cast<const uint8_t*>(c.target.colour);
    w.depth = static_cast<const uint8_t*>(c.target.depth);
    w.colourPitch = c.target.colourPitch;
    w.depthPitch = c.target.depthPitch;
    w.depthShift = c.depthFormat == DepthFormat::D16 ? 1 : 2;
#if defined(__SSE2__)
    const float x1 = static_cast<float>(vp.x1), x2 = static_cast<float>(vp.x2);
    w.below = _mm_setr_ps(x1 - 1.0f, w.rowLo - 1.0f, 0.0f, 0.0f);
    w.above = _mm_setr_ps(x2, w.rowHi, 0.0f, 0.0f);
    w.first = _mm_setr_ps(x1, w.rowLo, 0.0f, 0.0f);
    w.last = _mm_setr_ps(static_cast<float>(vp.x2 - 1), w.rowHi - 1.0f, 0.0f, 0.0f);
#endif
    return w;
}

// Asks for the colour and depth memory of the first rows of a triangle in
// the window's rows, at the left end of each: the kernels' own walk along a
// row finds the rest soon enough.
RASTER_INLINE void PrefetchTriangle([[maybe_unused]] const DrawContext& c, const PrefetchWindow& w,
                                    const RasterVertex* tri) {
#if defined(__SSE2__)
    const __m128 p0 = LoadPosition(tri), p1 = LoadPosition(tri + 1), p2 = LoadPosition(tri + 2);
    const __m128 low = _mm_min_ps(_mm_min_ps(p0, p1), p2);  // (left, top)
    const __m128 high = _mm_max_ps(_mm_max_ps(p0, p1), p2); // (right, bottom)
    // NaN fails the test too.
    if (_mm_movemask_ps(_mm_cmplt_ps(_mm_movelh_ps(low, w.below), _mm_movelh_ps(w.above, high))) != 15)
        return;
    // x0 and y0 from the left and the top clamped to the window, y0 rounded
    // up (its value is >= 0); y1 - 1 from the bottom (> -1, so that row 0 is
    // asked for too when the triangle ends just above it).
    const __m128 from = _mm_max_ps(low, w.first), to = _mm_min_ps(high, w.last);
    const __m128i start = _mm_cvttps_epi32(from);
    const __m128 up =
        _mm_and_ps(_mm_cmplt_ps(_mm_cvtepi32_ps(start), from), _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0)));
    alignas(16) int32_t begin[4], end[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(begin), _mm_sub_epi32(start, _mm_castps_si128(up)));
    _mm_store_si128(reinterpret_cast<__m128i*>(end), _mm_cvttps_epi32(to));
    const int x0 = begin[0], y0 = begin[1];
    const int y1 = std::min(end[1] + 1, y0 + 16);
#else
    const float top = std::min({tri[0].y, tri[1].y, tri[2].y});
    const float bottom = std::max({tri[0].y, tri[1].y, tri[2].y});
    const float left = std::min({tri[0].x, tri[1].x, tri[2].x});
    const float right = std::max({tri[0].x, tri[1].x, tri[2].x});
    const RasterRect& vp = c.viewport;
    const float rowLo = w.rowLo, rowHi = w.rowHi;
    if (!(top < rowHi && bottom > rowLo - 1.0f && left < vp.x2 && right > vp.x1 - 1.0f)) return; // NaN too
    // ceil of a value >= 0 and floor + 1 of one > -1 by truncation (the
    // latter asks for row 0 too when the triangle ends just above it).
    const float from = std::max(top, rowLo);
    int y0 = static_cast<int>(from);
    y0 += static_cast<float>(y0) < from ? 1 : 0;
    const int y1 = std::min(static_cast<int>(std::min(bottom, rowHi - 1.0f)) + 1, y0 + 16);
    const int x0 = static_cast<int>(std::max(left, static_cast<float>(vp.x1)));
#endif
    const ptrdiff_t colourPitch = w.colourPitch;
    const uint8_t* colour = w.colour + y0 * colourPitch;
    if (w.depth == nullptr) {
        for (int y = y0; y < y1; ++y, colour += colourPitch)
            __builtin_prefetch(colour + 2 * x0, 1);
        return;
    }
    const ptrdiff_t depthPitch = w.depthPitch;
    const uint8_t* depth = w.depth + y0 * depthPitch;
    const ptrdiff_t d0 = ptrdiff_t{x0} << w.depthShift;
    for (int y = y0; y < y1; ++y, colour += colourPitch, depth += depthPitch) {
        __builtin_prefetch(colour + 2 * x0, 1);
        __builtin_prefetch(depth + d0, 1);
    }
}

SpanFn PickSpan(SpanPath path, unsigned flags) {
    SpanFn span = nullptr;
    if (path == SpanPath::Avx2) span = VectorSpanAvx2(flags);
    if (path == SpanPath::Sse2) span = VectorSpan(flags);
    return span != nullptr ? span : PlainSpan(flags);
}

float Channel(uint32_t c, int shift) {
    return static_cast<float>((c >> shift) & 0xFF);
}

} // namespace

// Resolves the states once per draw into the span context and template bits.
struct Rasterizer::Impl {
    struct alignas(64) WorkerStats {
        uint64_t triangles = 0, pixels = 0;
    };
    // What every worker reads of one draw; each writes only its own stats.
    struct DrawJob {
        const DrawContext* c;
        unsigned flags;
        bool perspectiveState;
        int coordSet[2];
        SpanFn affineSpan, perspSpan;
        const RasterVertex* verts;
        uint32_t count;
        int workers;
        Bins* bins;
        int firstBand, bands; // the viewport's bands
        WorkerStats stats[64];
    };
    static void Draw(Rasterizer& r, const RasterVertex* verts, uint32_t count);
    static void DrawTriangles(DrawJob& job, WorkerStats& stats, int64_t lo, int64_t hi);
    static void DrawTriangle(const DrawJob& job, WorkerStats& stats, const RasterVertex* first, int64_t lo,
                             int64_t hi);
    static void BinRun(void* job, int worker, int run);
    static void DrawBand(void* job, int worker, int band);
};

void Rasterizer::Impl::Draw(Rasterizer& r, const RasterVertex* verts, uint32_t count) {
    const uint32_t* rs = r.renderStates_;
    DrawContext c{};
    c.target = r.target_;
    c.viewport = r.viewport_;
    c.format = r.target_.format;
    c.depthFormat = r.target_.depthFormat;
    unsigned flags = 0;

    if (rs[RenderStateId::ZEnable] != ZBufferMode::False && r.target_.depth != nullptr) {
        c.depthFunc = rs[RenderStateId::ZFunc];
        c.depthWrite = rs[RenderStateId::ZWriteEnable] != 0;
        if (c.depthWrite || c.depthFunc != CompareFunc::Always) flags |= F_DEPTH;
    }
    if (rs[RenderStateId::AlphaTestEnable] != 0) {
        c.alphaFunc = rs[RenderStateId::AlphaFunc];
        c.alphaRef = rs[RenderStateId::AlphaRef] & 0xFF;
        if (c.alphaFunc != CompareFunc::Always) flags |= F_ATEST;
    }
    if (rs[RenderStateId::AlphaBlendEnable] != 0) {
        c.srcBlend = rs[RenderStateId::SrcBlend];
        c.dstBlend = rs[RenderStateId::DestBlend];
        if (!(c.srcBlend == BlendFactor::One && c.dstBlend == BlendFactor::Zero)) flags |= F_BLEND;
    }
    if (rs[RenderStateId::FogEnable] != 0) {
        const uint32_t fc = rs[RenderStateId::FogColor];
        c.fogR = (fc >> 16) & 0xFF;
        c.fogG = (fc >> 8) & 0xFF;
        c.fogB = fc & 0xFF;
        flags |= F_FOG;
    }

    // Texture stages: canonical operations; CURRENT at stage 0 is DIFFUSE.
    int coordSet[2] = {0, 1};
    bool repeatAll = true;
    c.stageCount = 0;
    for (int s = 0; s < 2; ++s) {
        const uint32_t* st = r.stageStates_[s];
        if (st[StageStateId::ColorOp] == StageOp::Disable) break;
        auto arg = [&](uint32_t a) -> uint8_t {
            a &= 0x0F;
            if (a == StageArg::Current && s == 0) return StageArg::Diffuse;
            if (a == StageArg::Texture || a == StageArg::Current) return static_cast<uint8_t>(a);
            return StageArg::Diffuse;
        };
        auto canon = [&](uint32_t op, uint32_t a1, uint32_t a2, uint8_t& outOp, uint8_t& outA1,
                         uint8_t& outA2) {
            outA1 = arg(a1);
            outA2 = arg(a2);
            switch (op) {
            case StageOp::SelectArg2:
                outOp = OP_SELECT;
                outA1 = outA2;
                break;
            case StageOp::Modulate:
                outOp = OP_MODULATE;
                break;
            case StageOp::Add:
                outOp = OP_ADD;
                break;
            default:
                outOp = OP_SELECT;
                break;
            }
        };
        StageProgram& p = c.stage[s];
        canon(st[StageStateId::ColorOp], st[StageStateId::ColorArg1], st[StageStateId::ColorArg2], p.colourOp,
              p.colourArg1, p.colourArg2);
        if (st[StageStateId::AlphaOp] == StageOp::Disable) {
            p.alphaOp = OP_SELECT;
            p.alphaArg1 = p.alphaArg2 = arg(StageArg::Current);
        } else {
            canon(st[StageStateId::AlphaOp], st[StageStateId::AlphaArg1], st[StageStateId::AlphaArg2],
                  p.alphaOp, p.alphaArg1, p.alphaArg2);
        }
        const bool usesTexture = p.colourArg1 == StageArg::Texture ||
                                 (p.colourOp != OP_SELECT && p.colourArg2 == StageArg::Texture) ||
                                 p.alphaArg1 == StageArg::Texture ||
                                 (p.alphaOp != OP_SELECT && p.alphaArg2 == StageArg::Texture);
        const RasterTexture* tex = r.textures_[s];
        if (usesTexture && tex != nullptr && tex->width > 0 && tex->height > 0 &&
            tex->texels.size() >= static_cast<size_t>(tex->width) * tex->height) {
            Sampler& sm = c.sampler[s];
            sm.texels = tex->texels.data();
            sm.width = tex->width;
            sm.height = tex->height;
            sm.fw = static_cast<float>(tex->width);
            sm.fh = static_cast<float>(tex->height);
            sm.pow2W = (tex->width & (tex->width - 1)) == 0;
            sm.pow2H = (tex->height & (tex->height - 1)) == 0;
            sm.wrapU = st[StageStateId::AddressU] != TextureAddress::Clamp;
            sm.wrapV = st[StageStateId::AddressV] != TextureAddress::Clamp;
            sm.linear = st[StageStateId::MagFilter] != TextureFilter::Point;
            sm.maskW = static_cast<uint32_t>(tex->width - 1);
            sm.maskH = static_cast<uint32_t>(tex->height - 1);
            while ((1 << sm.shiftW) < tex->width)
                ++sm.shiftW;
            sm.repeat = sm.linear && sm.wrapU && sm.wrapV && sm.pow2W && sm.pow2H;
            if (!sm.repeat) repeatAll = false;
            flags |= s == 0 ? F_TEX0 : F_TEX1;
            coordSet[s] = (st[StageStateId::TexCoordIndex] & 0xFFFF) == 1 ? 1 : 0;
        }
        c.stageCount = s + 1;
    }

    if (repeatAll && (flags & (F_TEX0 | F_TEX1)) != 0) flags |= F_REPEAT;
    if (c.viewport.x1 >= c.viewport.x2 || c.viewport.y1 >= c.viewport.y2) return;
    PrepareVectorSpans(c, flags);

    DrawJob job;
    job.c = &c;
    job.flags = flags;
    job.perspectiveState = rs[RenderStateId::TexturePerspective] != 0;
    job.coordSet[0] = coordSet[0];
    job.coordSet[1] = coordSet[1];
    job.affineSpan = PickSpan(r.spanPath_, flags);
    job.perspSpan = PickSpan(r.spanPath_, flags | F_PERSP);
    job.verts = verts;
    job.count = count;
    job.workers = r.threads_ > 1 && !SmallDraw(verts, count) ? r.threads_ : 1;
    if (job.workers == 1) {
        DrawTriangles(job, job.stats[0], c.viewport.y1, c.viewport.y2);
    } else {
        if (r.workers_ == nullptr || r.workers_->Asked() != job.workers)
            r.workers_ = std::make_unique<Workers>(job.workers);
        if (r.bins_ == nullptr) r.bins_ = std::make_unique<Bins>();
        const RasterRect& vp = c.viewport;
        job.bins = r.bins_.get();
        job.firstBand = vp.y1 >> BAND_SHIFT;
        job.bands = ((vp.y2 - 1) >> BAND_SHIFT) - job.firstBand + 1;
        const int runs = count / 3 <= FEW_TRIANGLES_TO_BIN ? 1 : job.workers;
        if (job.bins->runs.size() < static_cast<size_t>(runs))
            job.bins->runs.resize(static_cast<size_t>(runs));
        job.bins->runCount = runs;
        if (runs == 1)
            BinRun(&job, 0, 0);
        else
            r.workers_->ForEach(runs, BinRun, &job);
        r.workers_->ForEach(job.bands, DrawBand, &job);
    }
    for (int k = 0; k < job.workers; ++k) {
        r.stats_.triangles += job.stats[k].triangles;
        r.stats_.pixels += job.stats[k].pixels;
    }
}

namespace {

// The bands a triangle may touch, relative to the first band of the
// viewport; none when first > last.
void BandsOf(const RasterVertex* tri, const RasterRect& vp, int firstBand, int& first, int& last) {
    const float low = std::min({tri[0].y, tri[1].y, tri[2].y});
    const float high = std::max({tri[0].y, tri[1].y, tri[2].y});
    first = 1;
    last = 0;
    if (!(low <= high)) return; // NaN
    const float top = static_cast<float>(vp.y1), bottom = static_cast<float>(vp.y2);
    // Snapping moves a vertex by at most 1/512 pixel: the rows whose centre
    // lies in [ceil(low), ceil(high)) are inside these.
    const int64_t from = static_cast<int64_t>(std::clamp(std::floor(low), top, bottom));
    const int64_t end = static_cast<int64_t>(std::clamp(std::floor(high + 0.5f) + 1.0f, top, bottom));
    if (from >= end) return;
    first = static_cast<int>(from >> BAND_SHIFT) - firstBand;
    last = static_cast<int>((end - 1) >> BAND_SHIFT) - firstBand;
}

} // namespace

// Bins one run of the draw's triangles: for each band, the triangles of the
// run that may touch it, in order.
void Rasterizer::Impl::BinRun(void* context, int, int run) {
    DrawJob& job = *static_cast<DrawJob*>(context);
    Bins::Run& bin = job.bins->runs[static_cast<size_t>(run)];
    const uint32_t triangles = job.count / 3;
    const uint32_t begin = static_cast<uint32_t>(uint64_t{triangles} * run / job.bins->runCount);
    const uint32_t end = static_cast<uint32_t>(uint64_t{triangles} * (run + 1) / job.bins->runCount);
    const size_t bands = static_cast<size_t>(job.bands);
    bin.start.assign(bands + 1, 0);
    bin.spans.resize(end - begin);
    const RasterRect& vp = job.c->viewport;
    for (uint32_t i = begin; i < end; ++i) {
        int first, last;
        BandsOf(job.verts + 3 * i, vp, job.firstBand, first, last);
        bin.spans[i - begin] = {first, last};
        for (int b = first; b <= last; ++b)
            ++bin.start[static_cast<size_t>(b) + 1];
    }
    for (size_t b = 0; b < bands; ++b)
        bin.start[b + 1] += bin.start[b];
    bin.cursor.assign(bin.start.begin(), bin.start.end() - 1);
    bin.triangles.resize(bin.start[bands]);
    for (uint32_t i = begin; i < end; ++i) {
        const auto [first, last] = bin.spans[i - begin];
        for (int b = first; b <= last; ++b)
            bin.triangles[bin.cursor[static_cast<size_t>(b)]++] = i;
    }
}

// One band of a draw: the triangles of every run's bin, in order.
void Rasterizer::Impl::DrawBand(void* context, int worker, int band) {
    DrawJob& job = *static_cast<DrawJob*>(context);
    const RasterRect& vp = job.c->viewport;
    WorkerStats& stats = job.stats[worker];
    const int64_t row = static_cast<int64_t>(job.firstBand + band) << BAND_SHIFT;
    const int64_t lo = std::max<int64_t>(row, vp.y1);
    const int64_t hi = std::min<int64_t>(row + (1 << BAND_SHIFT), vp.y2);
    constexpr uint32_t AHEAD = 4;
    const PrefetchWindow window = WindowOf(*job.c, lo, hi);
    for (int k = 0; k < job.bins->runCount; ++k) {
        const Bins::Run& bin = job.bins->runs[static_cast<size_t>(k)];
        const uint32_t* list = bin.triangles.data() + bin.start[static_cast<size_t>(band)];
        const uint32_t n = bin.start[static_cast<size_t>(band) + 1] - bin.start[static_cast<size_t>(band)];
        for (uint32_t i = 0; i < AHEAD && i < n; ++i)
            PrefetchTriangle(*job.c, window, job.verts + 3 * list[i]);
        for (uint32_t i = 0; i < n; ++i) {
            if (i + AHEAD < n) PrefetchTriangle(*job.c, window, job.verts + 3 * list[i + AHEAD]);
            DrawTriangle(job, stats, job.verts + 3 * list[i], lo, hi);
        }
    }
}

// The triangles of a draw, in order, in the rows [lo, hi).
void Rasterizer::Impl::DrawTriangles(DrawJob& job, WorkerStats& stats, int64_t lo, int64_t hi) {
    // Small triangles stall on the first touch of their rows: ask for the
    // memory of a triangle a few ahead, so that it arrives while the ones
    // before it are drawn.
    constexpr uint32_t AHEAD = 4;
    const uint32_t triangles = job.count / 3;
    const PrefetchWindow window = WindowOf(*job.c, lo, hi);
    for (uint32_t i = 0; i < AHEAD && i < triangles; ++i)
        PrefetchTriangle(*job.c, window, job.verts + 3 * i);
    uint32_t i = 0;
    for (; i + AHEAD < triangles; ++i) {
        PrefetchTriangle(*job.c, window, job.verts + 3 * (i + AHEAD));
        DrawTriangle(job, stats, job.verts + 3 * i, lo, hi);
    }
    for (; i < triangles; ++i)
        DrawTriangle(job, stats, job.verts + 3 * i, lo, hi);
}

// One triangle in the rows [lo, hi).
void Rasterizer::Impl::DrawTriangle(const DrawJob& job, WorkerStats& stats, const RasterVertex* first,
                                    int64_t lo, int64_t hi) {
    const DrawContext& c = *job.c;
    const unsigned flags = job.flags;
    const bool textured = (flags & (F_TEX0 | F_TEX1)) != 0;
    const RasterRect vp = c.viewport;
    const int* coordSet = job.coordSet;
    const RasterVertex* tri[3] = {first, first + 1, first + 2};
    // Canonical order: by y, then x, then the remaining bytes.
#if defined(__SSE2__)
    {
        const __m128 p01 = _mm_movelh_ps(LoadPosition(first), LoadPosition(first + 1));
        const __m128 p2 = LoadPosition(first + 2);
        if (!FinitePositions(p01, p2)) return;
        alignas(16) int64_t keys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(keys), PositionKeys(p01));
        _mm_store_si128(reinterpret_cast<__m128i*>(keys + 2), PositionKeys(p2));
        KeyedVertex k[3] = {{keys[0], first}, {keys[1], first + 1}, {keys[2], first + 2}};
        SortPair(k[0], k[1]);
        SortPair(k[1], k[2]);
        SortPair(k[0], k[1]);
        tri[0] = k[0].v;
        tri[1] = k[1].v;
        tri[2] = k[2].v;
    }
#else
    if (!FinitePositions(tri)) return;
    SortPair(tri[0], tri[1]);
    SortPair(tri[1], tri[2]);
    SortPair(tri[0], tri[1]);
#endif

    SnappedVertex s[3];
    SnapTriangle(tri, s);
    const int64_t sx0 = s[0].x, sy0 = s[0].y, sx1 = s[1].x, sy1 = s[1].y, sx2 = s[2].x, sy2 = s[2].y;
    const int64_t area = (sx1 - sx0) * (sy2 - sy0) - (sx2 - sx0) * (sy1 - sy0);
    if (area == 0) return;

    // Rows whose centre lies in [y0, y2), clipped to the viewport.
    auto ceilRow = [](int64_t ys) {
        return ys >= 0 ? (ys + SUBPIXEL_ONE - 1) >> SUBPIXEL_BITS : -((-ys) >> SUBPIXEL_BITS);
    };
    const int64_t rowTop = std::max<int64_t>(ceilRow(sy0), vp.y1);
    const int64_t rowMid = ceilRow(sy1);
    const int64_t rowEnd = std::min<int64_t>(ceilRow(sy2), vp.y2);
    if (rowTop >= rowEnd) return;
    // Quick reject: bounding box outside the viewport.
    const int64_t minX = Min(Min(sx0, sx1), sx2), maxX = Max(Max(sx0, sx1), sx2);
    if ((maxX >> SUBPIXEL_BITS) + 1 <= vp.x1 || (minX >> SUBPIXEL_BITS) - 1 >= vp.x2) return;
    // The band holding the first row counts the triangle.
    if (rowTop >= lo && rowTop < hi) ++stats.triangles;
    const int64_t firstRow = std::max(rowTop, lo);
    const int64_t lastRow = std::min(rowEnd, hi);
    if (firstRow >= lastRow) return;

    // Planes from the vertex values, relative to the first vertex.
    TriangleSetup t;
    const RasterVertex& a = *tri[0];
    const RasterVertex& b = *tri[1];
    const RasterVertex& cv = *tri[2];
    const double x10 = static_cast<double>(b.x) - a.x, y10 = static_cast<double>(b.y) - a.y;
    const double x20 = static_cast<double>(cv.x) - a.x, y20 = static_cast<double>(cv.y) - a.y;
    const double det = x10 * y20 - x20 * y10;
    const double inv = det != 0.0 ? 1.0 / det : 0.0;
#if !defined(__SSE2__)
    auto gradients = [&](double v0, double v1, double v2, double& gx, double& gy) {
        const double d1 = v1 - v0, d2 = v2 - v0;
        gx = (d1 * y20 - d2 * y10) * inv;
        gy = (d2 * x10 - d1 * x20) * inv;
        if (!std::isfinite(gx) || !std::isfinite(gy)) gx = gy = 0.0;
    };
#endif
    t.ox = a.x;
    t.oy = a.y;
    // Perspective when every rhw is positive and finite, and not all equal.
    bool persp = false;
#if defined(__SSE2__)
    // Equal rhw, as in every 2D draw, settle it at once.
    if (textured && job.perspectiveState && !(a.rhw == b.rhw && b.rhw == cv.rhw)) {
        const __m128 w = _mm_setr_ps(a.rhw, b.rhw, cv.rhw, a.rhw);
        const __m128 usable =
            _mm_and_ps(_mm_cmpgt_ps(w, _mm_setzero_ps()),
                       _mm_cmplt_ps(w, _mm_set1_ps(std::numeric_limits<float>::infinity())));
        persp = _mm_movemask_ps(usable) == 15;
    }
#else
    if (textured)
        persp = job.perspectiveState && a.rhw > 0.0f && b.rhw > 0.0f && cv.rhw > 0.0f &&
                std::isfinite(a.rhw) && std::isfinite(b.rhw) && std::isfinite(cv.rhw) &&
                !(a.rhw == b.rhw && b.rhw == cv.rhw);
#endif
    const bool fogged = (flags & F_FOG) != 0;
    const bool sampled[2] = {(flags & F_TEX0) != 0, (flags & F_TEX1) != 0};
#if defined(__SSE2__)
    // Two planes at a time, with the same operations in the same order; the
    // floats in the low halves.
    struct PlanePair {
        __m128 v0, dx, dy;
    };
    const __m128d vx10 = _mm_set1_pd(x10), vy10 = _mm_set1_pd(y10);
    const __m128d vx20 = _mm_set1_pd(x20), vy20 = _mm_set1_pd(y20), vinv = _mm_set1_pd(inv);
    auto planes = [&](__m128d v0, __m128d v1, __m128d v2) {
        const __m128d d1 = _mm_sub_pd(v1, v0), d2 = _mm_sub_pd(v2, v0);
        __m128d gx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, vy20), _mm_mul_pd(d2, vy10)), vinv);
        __m128d gy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, vx10), _mm_mul_pd(d1, vx20)), vinv);
        // x - x is 0 only for finite x.
        const __m128d zero = _mm_setzero_pd();
        const __m128d finite =
            _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(gx, gx), zero), _mm_cmpeq_pd(_mm_sub_pd(gy, gy), zero));
        gx = _mm_and_pd(gx, finite);
        gy = _mm_and_pd(gy, finite);
        return PlanePair{_mm_cvtpd_ps(v0), _mm_cvtpd_ps(gx), _mm_cvtpd_ps(gy)};
    };
    auto store = [&](int group, const PlanePair& lo, const PlanePair& hi) {
        _mm_store_ps(t.rowV0 + 4 * group, _mm_movelh_ps(lo.v0, hi.v0));
        _mm_store_ps(t.rowDx + 4 * group, _mm_movelh_ps(lo.dx, hi.dx));
        _mm_store_ps(t.rowDy + 4 * group, _mm_movelh_ps(lo.dy, hi.dy));
    };
    const PlanePair none = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    // The diffuse channels as doubles: (b, g) and (r, a).
    auto channels = [](uint32_t c, __m128d& bg, __m128d& ra) {
        const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), _mm_setzero_si128());
        const __m128 f = _mm_cvtepi32_ps(_mm_unpacklo_epi16(bytes, _mm_setzero_si128())); // b, g, r, a
        bg = _mm_cvtps_pd(f);
        ra = _mm_cvtps_pd(_mm_movehl_ps(f, f));
    };
    {
        __m128d bg0, ra0, bg1, ra1, bg2, ra2;
        channels(a.diffuse, bg0, ra0);
        channels(b.diffuse, bg1, ra1);
        channels(cv.diffuse, bg2, ra2);
        store(0, planes(bg0, bg1, bg2), planes(ra0, ra1, ra2));
    }
    // (u, v) of a vertex for a stage, times its w (its rhw in perspective,
    // else 1, and the product would be the value itself), as doubles.
    auto uv = [&](int st, const RasterVertex& v) {
        static_assert(offsetof(RasterVertex, v0) == offsetof(RasterVertex, u0) + 4 &&
                      offsetof(RasterVertex, u1) == offsetof(RasterVertex, u0) + 8 &&
                      offsetof(RasterVertex, v1) == offsetof(RasterVertex, u0) + 12);
        const char* set = reinterpret_cast<const char*>(&v) + offsetof(RasterVertex, u0) + 8 * coordSet[st];
        const __m128d f =
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(set))));
        return persp ? _mm_mul_pd(f, _mm_set1_pd(v.rhw)) : f;
    };
    auto stage = [&](int st) { return sampled[st] ? planes(uv(st, a), uv(st, b), uv(st, cv)) : none; };
    PlanePair fogW = none;
    if (fogged || persp) {
        // Lanes of what the draw does not use are zero.
        auto pair = [&](const RasterVertex& v) {
            return _mm_setr_pd(fogged ? Channel(v.specular, 24) : 0.0, persp ? v.rhw : 0.0);
        };
        fogW = planes(pair(a), pair(b), pair(cv));
    }
    store(1, fogW, stage(0));
    store(2, stage(1), none);
#else
    // Each vertex's w: its rhw in perspective, else 1.
    const double wa = persp ? a.rhw : 1.0, wb = persp ? b.rhw : 1.0, wc = persp ? cv.rhw : 1.0;
    auto plane = [&](int slot, double v0, double v1, double v2) {
        double gx, gy;
        gradients(v0, v1, v2, gx, gy);
        t.rowV0[slot] = static_cast<float>(v0);
        t.rowDx[slot] = static_cast<float>(gx);
        t.rowDy[slot] = static_cast<float>(gy);
    };
    for (int k = 0; k < 12; ++k)
        t.rowV0[k] = t.rowDx[k] = t.rowDy[k] = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const int shift = 8 * k; // b, g, r, a
        plane(PLANE_B + k, Channel(a.diffuse, shift), Channel(b.diffuse, shift), Channel(cv.diffuse, shift));
    }
    if (fogged) plane(PLANE_FOG, Channel(a.specular, 24), Channel(b.specular, 24), Channel(cv.specular, 24));
    if (persp) plane(PLANE_W, wa, wb, wc);
    for (int st = 0; st < 2; ++st) {
        if (!sampled[st]) continue;
        const bool second = coordSet[st] == 1;
        auto uOf = [&](const RasterVertex& v) { return second ? v.u1 : v.u0; };
        auto vOf = [&](const RasterVertex& v) { return second ? v.v1 : v.v0; };
        plane(PLANE_U0 + 2 * st, uOf(a) * wa, uOf(b) * wb, uOf(cv) * wc);
        plane(PLANE_V0 + 2 * st, vOf(a) * wa, vOf(b) * wb, vOf(cv) * wc);
    }
#endif

    if (flags & F_DEPTH) {
#if defined(__SSE2__)
        // The three z clamped to [-16, 17], NaN as 1, at once: the clamp is
        // exact in single precision.
        constexpr float LIMIT = static_cast<float>(MAX_COORD);
        alignas(16) static constexpr float constants[5][4] = {{-16.0f, -16.0f, -16.0f, -16.0f},
                                                              {17.0f, 17.0f, 17.0f, 17.0f},
                                                              {1.0f, 1.0f, 1.0f, 1.0f},
                                                              {LIMIT, LIMIT, LIMIT, LIMIT},
                                                              {-LIMIT, -LIMIT, -LIMIT, -LIMIT}};
        const auto* k = Opaque(constants);
        const __m128 zs = _mm_setr_ps(a.z, b.z, cv.z, 0.0f);
        const __m128 nan = _mm_cmpunord_ps(zs, zs);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(zs, _mm_load_ps(k[0])), _mm_load_ps(k[1]));
        const __m128 zf = _mm_or_ps(_mm_and_ps(nan, _mm_load_ps(k[2])), _mm_andnot_ps(nan, clamped));
        const __m128d zaa = _mm_cvtps_pd(_mm_shuffle_ps(zf, zf, _MM_SHUFFLE(0, 0, 0, 0)));
        const double za = _mm_cvtsd_f64(zaa);
        // The gradients with the planes' operations, lane by lane:
        // (d1 * y20 - d2 * y10) * inv and (d2 * x10 - d1 * x20) * inv, both
        // zero unless both are finite.
        const __m128d d12 = _mm_sub_pd(_mm_cvtps_pd(_mm_shuffle_ps(zf, zf, _MM_SHUFFLE(3, 3, 2, 1))), zaa);
        const __m128d d21 = _mm_shuffle_pd(d12, d12, 1);
        __m128d g = _mm_mul_pd(
            _mm_sub_pd(_mm_mul_pd(d12, _mm_setr_pd(y20, x10)), _mm_mul_pd(d21, _mm_setr_pd(y10, x20))), vinv);
        const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(g, g), _mm_setzero_pd());
        g = _mm_and_pd(g, _mm_and_pd(finite, _mm_shuffle_pd(finite, finite, 1)));
        const double gx = _mm_cvtsd_f64(g), gy = _mm_cvtsd_f64(_mm_unpackhi_pd(g, g));
#else
        auto zOf = [](float z) { return std::isnan(z) ? 1.0 : std::clamp<double>(z, -16.0, 17.0); };
        const double za = zOf(a.z), zb = zOf(b.z), zc = zOf(cv.z);
        double gx, gy;
        gradients(za, zb, zc, gx, gy);
#endif
        constexpr double ONE = static_cast<double>(raster::DEPTH_ONE);
        constexpr double GMAX = 70368744177664.0; // 2^46: 64 z per pixel
#if defined(__SSE2__)
        {
            // Both floors at once: the clamp is exact in single precision.
            const __m128 p = _mm_min_ps(_mm_max_ps(LoadPosition(&a), _mm_load_ps(k[4])), _mm_load_ps(k[3]));
            const __m128i i = _mm_cvttps_epi32(p);
            const __m128i floor = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), p)));
            t.depthX = _mm_cvtsi128_si32(floor);
            t.depthY = _mm_cvtsi128_si32(_mm_shuffle_epi32(floor, _MM_SHUFFLE(1, 1, 1, 1)));
        }
#else
        t.depthX = FloorToInt(std::clamp<double>(a.x, -MAX_COORD, MAX_COORD));
        t.depthY = FloorToInt(std::clamp<double>(a.y, -MAX_COORD, MAX_COORD));
#endif
        const double zref =
            za + gx * (t.depthX - static_cast<double>(a.x)) + gy * (t.depthY - static_cast<double>(a.y));
        // zref is NaN when a far vertex makes both of its products infinite;
        // the gradients are finite, so their clamps bound them.
#if defined(__SSE2__)
        // std::clamp without branches (min and max keep a NaN), and the
        // rounding of RoundToInt: its NaN truncates to INT64_MIN.
        auto clamp = [](double v, double lo, double hi) {
            return _mm_max_sd(_mm_set_sd(lo), _mm_min_sd(_mm_set_sd(hi), _mm_set_sd(v)));
        };
        auto round = [](__m128d v) {
            const int64_t i = _mm_cvttsd_si64(v);
            const double f = _mm_cvtsd_f64(v) - static_cast<double>(i); // exact
            return i + (f >= 0.5 ? 1 : 0) - (f <= -0.5 ? 1 : 0);
        };
        t.depthRef = round(_mm_mul_sd(clamp(zref, -32.0, 33.0), _mm_set_sd(ONE)));
        t.depthDx = round(clamp(gx * ONE, -GMAX, GMAX));
        t.depthDy = round(clamp(gy * ONE, -GMAX, GMAX));
#else
        t.depthRef = RoundToInt(std::clamp(zref, -32.0, 33.0) * ONE);
        t.depthDx = RoundInRange(std::clamp(gx * ONE, -GMAX, GMAX));
        t.depthDy = RoundInRange(std::clamp(gy * ONE, -GMAX, GMAX));
#endif
        // The plane's extremes over the box of pixels the rows can hold are
        // at its corners. Within 2^13 pixels of the reference every product
        // and sum stays far inside 64 bits.
        const int64_t bx0 = std::max<int64_t>(minX >> SUBPIXEL_BITS, vp.x1);
        const int64_t bx1 = std::min<int64_t>((maxX >> SUBPIXEL_BITS) + 1, vp.x2 - 1);
        const int64_t by0 = firstRow, by1 = lastRow - 1;
        auto near = [](int64_t v, int64_t ref) { return v - ref > -8192 && v - ref < 8192; };
        t.depthInside = false;
        if (bx0 <= bx1 && near(bx0, t.depthX) && near(bx1, t.depthX) && near(by0, t.depthY) &&
            near(by1, t.depthY)) {
            const int64_t d00 = t.depthRef + t.depthDx * (bx0 - t.depthX) + t.depthDy * (by0 - t.depthY);
            const int64_t ax = t.depthDx * (bx1 - bx0), ay = t.depthDy * (by1 - by0);
            const int64_t low = d00 + std::min<int64_t>(ax, 0) + std::min<int64_t>(ay, 0);
            const int64_t high = d00 + std::max<int64_t>(ax, 0) + std::max<int64_t>(ay, 0);
            t.depthInside = low >= 0 && high < raster::DEPTH_ONE;
        }
    } else {
        t.depthInside = false;
        t.depthRef = t.depthDx = t.depthDy = 0;
        t.depthX = t.depthY = 0;
    }

    const SpanFn span = persp ? job.perspSpan : job.affineSpan;
    // The long edge 0-2 is on the left when vertex 1 lies right of it. The
    // edges start exactly at the first row, whatever the band; the short
    // edge turns at vertex 1, at row `turn` when that is inside the rows.
    EdgeStep longEdge, shortEdge;
    longEdge.Init(sx0, sy0, sx2, sy2, firstRow);
    int64_t turn = lastRow;
    if (firstRow < rowMid) {
        shortEdge.Init(sx0, sy0, sx1, sy1, firstRow);
        turn = Min(rowMid, lastRow);
    } else {
        shortEdge.Init(sx1, sy1, sx2, sy2, firstRow);
    }
    constexpr int ROWS = 64;
    SpanRow rows[ROWS];
    SpanRow* out = rows;
    uint64_t pixels = 0;
    const int64_t left = vp.x1, right = vp.x2;
    // An edge's column at a row lies between the columns of its ends, so
    // the rows of a triangle inside the viewport's columns need no clamp.
    const bool inside = minX > (left - 1) * SUBPIXEL_ONE && maxX <= right * SUBPIXEL_ONE;
    // The rows between the left and the right edge; the batch goes to the
    // kernel when full, so that no row needs a check of its own.
    auto walk = [&]<bool CLAMP>(EdgeStep& l, EdgeStep& r) RASTER_LAMBDA_INLINE {
        int64_t y = firstRow, end = turn;
        for (;;) {
            const int64_t stop = Min(end, y + (rows + ROWS - out));
            for (; y < stop; ++y) {
                const int64_t xl = CLAMP ? Max(l.x, left) : l.x, xr = CLAMP ? Min(r.x, right) : r.x;
                if (xl < xr) {
                    pixels += static_cast<uint64_t>(xr - xl);
                    *out++ = {static_cast<int>(y), static_cast<int>(xl), static_cast<int>(xr)};
                }
                l.Next();
                r.Next();
            }
            if (out == rows + ROWS) {
                span(c, t, rows, ROWS);
                out = rows;
            }
            if (y < end) continue;
            if (end == lastRow) return;
            shortEdge.Init(sx1, sy1, sx2, sy2, y);
            end = lastRow;
        }
    };
    if (inside) {
        if (area > 0)
            walk.template operator()<false>(longEdge, shortEdge);
        else
            walk.template operator()<false>(shortEdge, longEdge);
    } else {
        if (area > 0)
            walk.template operator()<true>(longEdge, shortEdge);
        else
            walk.template operator()<true>(shortEdge, longEdge);
    }
    if (out != rows) span(c, t, rows, static_cast<int>(out - rows));
    stats.pixels += pixels;
}

bool SpanPathAvailable(SpanPath path) {
    switch (path) {
    case SpanPath::Portable:
        return true;
    case SpanPath::Sse2:
        return VectorSpan(0) != nullptr;
    case SpanPath::Avx2:
#if defined(__x86_64__) || defined(__i386__)
        return VectorSpanAvx2(0) != nullptr && __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

SpanPath DefaultSpanPath() {
    struct Name {
        const char* text;
        SpanPath path;
    };
    static const Name names[] = {
        {"portable", SpanPath::Portable}, {"sse2", SpanPath::Sse2}, {"avx2", SpanPath::Avx2}};
    if (const char* text = std::getenv("BRASK_RASTER_SPANS"))
        for (const Name& n : names)
            if (std::strcmp(text, n.text) == 0 && SpanPathAvailable(n.path)) return n.path;
    for (SpanPath p : {SpanPath::Avx2, SpanPath::Sse2})
        if (SpanPathAvailable(p)) return p;
    return SpanPath::Portable;
}

Rasterizer::~Rasterizer() = default;

void Rasterizer::SetThreadCount(int count) {
    threads_ = count <= 0 ? raster::DefaultThreadCount() : std::min(count, 64);
}

bool Rasterizer::SetSpanPath(SpanPath path) {
    if (!SpanPathAvailable(path)) return false;
    spanPath_ = path;
    return true;
}

void Rasterizer::DrawTriangleList(const void* vertices, uint32_t vertexCount) {
    if (vertices == nullptr || vertexCount < 3 || target_.colour == nullptr) return;
    Impl::Draw(*this, static_cast<const RasterVertex*>(vertices), vertexCount);
}

} // namespace platform
