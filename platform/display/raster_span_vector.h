// The vector span kernels: four pixels at a time. Colours travel as 16-bit
// lanes (blue, green, red, alpha per pixel, two pixels per register) and
// every step uses the plain kernels' integer formulas, so the pictures match
// theirs bit for bit. Per-draw choices inside a kernel (depth format and
// function, addressing, stage operations, blend factors) are branches per
// four pixels.
//
// Included by one source file per instruction set: the SSE2 build, and the
// AVX2 build (RASTER_AVX2 defined, every function here compiled for AVX2).
// Everything here has internal linkage, so no AVX2 code escapes its file.
#pragma once

#include <emmintrin.h>
#include <immintrin.h>

#include <array>
#include <utility>

#include "platform/display/raster_span.h"

namespace platform::raster {

namespace {

RASTER_INLINE __m128i Set16(int v) {
    return _mm_set1_epi16(static_cast<short>(v));
}

// Four pixels as sixteen 16-bit lanes: pixels 0 and 1 in the low half, 2 and
// 3 in the high half. The SSE2 build keeps the halves in two registers, the
// AVX2 build in one.
#if defined(RASTER_AVX2)
struct Quad {
    __m256i v;
};
RASTER_INLINE Quad MakeQuad(__m128i lo, __m128i hi) {
    return {_mm256_set_m128i(hi, lo)};
}
RASTER_INLINE __m128i Lo(const Quad& q) {
    return _mm256_castsi256_si128(q.v);
}
RASTER_INLINE __m128i Hi(const Quad& q) {
    return _mm256_extracti128_si256(q.v, 1);
}
RASTER_INLINE Quad Splat(int v) {
    return {_mm256_set1_epi16(static_cast<short>(v))};
}
#else
struct Quad {
    __m128i lo, hi;
};
RASTER_INLINE Quad MakeQuad(__m128i lo, __m128i hi) {
    return {lo, hi};
}
RASTER_INLINE __m128i Lo(const Quad& q) {
    return q.lo;
}
RASTER_INLINE __m128i Hi(const Quad& q) {
    return q.hi;
}
RASTER_INLINE Quad Splat(int v) {
    return {Set16(v), Set16(v)};
}
#endif

// (a * (256 - f) + b * f + 128) >> 8 per lane, a and b in 0..255, f in
// 0..255. AVX2: the same value as a + floor(((b - a) * f + 128) / 256), which
// is a + mulhrs(b - a, f * 128) since mulhrs rounds (x * y + 2^14) >> 15.
RASTER_INLINE __m128i Lerp16(__m128i a, __m128i b, __m128i f) {
#if defined(RASTER_AVX2)
    return _mm_add_epi16(a, _mm_mulhrs_epi16(_mm_sub_epi16(b, a), _mm_slli_epi16(f, 7)));
#else
    const __m128i g = _mm_sub_epi16(Set16(256), f);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f));
    return _mm_srli_epi16(_mm_add_epi16(t, Set16(128)), 8);
#endif
}

#if defined(RASTER_AVX2)
// Lerp16 on sixteen lanes, the weight given as f * 128.
RASTER_INLINE __m256i Lerp16s(__m256i a, __m256i b, __m256i f128) {
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), f128));
}
// Lerp16 on sixteen lanes.
RASTER_INLINE __m256i Lerp16y(__m256i a, __m256i b, __m256i f) {
    return Lerp16s(a, b, _mm256_slli_epi16(f, 7));
}
#endif

// round(t / 255) per lane for t in [0, 255 * 255]: (x + (x >> 8)) >> 8 for
// x = t + 128, which is x * 257 >> 16.
RASTER_INLINE __m128i Div255x(__m128i t) {
    return _mm_mulhi_epu16(_mm_add_epi16(t, Set16(128)), Set16(257));
}

// round(a * b / 255) per lane for 8-bit a and b.
RASTER_INLINE __m128i Mul255x(__m128i a, __m128i b) {
    return Div255x(_mm_mullo_epi16(a, b));
}

#if defined(RASTER_AVX2)
RASTER_INLINE __m256i Div255y(__m256i t) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(t, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

RASTER_INLINE Quad Mul(const Quad& a, const Quad& b) {
    return {Div255y(_mm256_mullo_epi16(a.v, b.v))};
}

RASTER_INLINE Quad AddSat(const Quad& a, const Quad& b) {
    return {_mm256_min_epi16(_mm256_add_epi16(a.v, b.v), _mm256_set1_epi16(255))};
}

// The low 16 bits of each 64-bit lane in all four 16-bit lanes of it.
RASTER_INLINE __m256i Broadcast16(__m256i v64) {
    const __m256i pick = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 0,
                                          1, 8, 9, 8, 9, 8, 9, 8, 9);
    return _mm256_shuffle_epi8(v64, pick);
}

// Four 32-bit values (each 0..255) spread over the four lanes of their pixel.
RASTER_INLINE Quad Spread(__m128i v32) {
    return {Broadcast16(_mm256_cvtepu32_epi64(v32))};
}

// Four 0xAARRGGBB words to lanes and back.
RASTER_INLINE Quad Unpack(__m128i argb) {
    return {_mm256_cvtepu8_epi16(argb)};
}
RASTER_INLINE __m128i Pack(const Quad& q) {
    return _mm_packus_epi16(Lo(q), Hi(q));
}

// Takes the alpha lanes from `a` and the colour lanes from `c`.
RASTER_INLINE Quad WithAlpha(const Quad& c, const Quad& a) {
    return {_mm256_blend_epi16(c.v, a.v, 0x88)};
}

// Each pixel's alpha in all four of its lanes.
RASTER_INLINE Quad AlphaOf(const Quad& q) {
    return {_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(q.v, 0xFF), 0xFF)};
}

RASTER_INLINE Quad Invert(const Quad& q) {
    return {_mm256_sub_epi16(_mm256_set1_epi16(255), q.v)};
}
#else
RASTER_INLINE Quad Mul(const Quad& a, const Quad& b) {
    return {Mul255x(a.lo, b.lo), Mul255x(a.hi, b.hi)};
}

RASTER_INLINE Quad AddSat(const Quad& a, const Quad& b) {
    return {_mm_min_epi16(_mm_add_epi16(a.lo, b.lo), Set16(255)),
            _mm_min_epi16(_mm_add_epi16(a.hi, b.hi), Set16(255))};
}

// Four 32-bit values (each 0..255) spread over the four lanes of their pixel.
RASTER_INLINE Quad Spread(__m128i v32) {
    const __m128i w = _mm_packs_epi32(v32, v32);
    const __m128i d = _mm_unpacklo_epi16(w, w);
    return {_mm_unpacklo_epi32(d, d), _mm_unpackhi_epi32(d, d)};
}

// Four 0xAARRGGBB words to lanes and back.
RASTER_INLINE Quad Unpack(__m128i argb) {
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(argb, zero), _mm_unpackhi_epi8(argb, zero)};
}
RASTER_INLINE __m128i Pack(const Quad& q) {
    return _mm_packus_epi16(q.lo, q.hi);
}

// Takes the alpha lanes from `a` and the colour lanes from `c`.
RASTER_INLINE Quad WithAlpha(const Quad& c, const Quad& a) {
    const __m128i am = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return {_mm_or_si128(_mm_andnot_si128(am, c.lo), _mm_and_si128(am, a.lo)),
            _mm_or_si128(_mm_andnot_si128(am, c.hi), _mm_and_si128(am, a.hi))};
}

// Each pixel's alpha in all four of its lanes.
RASTER_INLINE Quad AlphaOf(const Quad& q) {
    return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(q.lo, 0xFF), 0xFF),
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(q.hi, 0xFF), 0xFF)};
}

RASTER_INLINE Quad Invert(const Quad& q) {
    return {_mm_sub_epi16(Set16(255), q.lo), _mm_sub_epi16(Set16(255), q.hi)};
}
#endif

// floor(x) of floats inside +-2^30.
RASTER_INLINE __m128i Floor(__m128 x) {
    const __m128i i = _mm_cvttps_epi32(x);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(i))));
}

// Floats kept inside +-limit; NaN reads as -limit.
RASTER_INLINE __m128 Sane(__m128 s, float limit) {
    return _mm_min_ps(_mm_max_ps(s, _mm_set1_ps(-limit)), _mm_set1_ps(limit));
}

// Texel indices and weights of four pixels along one axis of a texture of n
// texels: i0, i1 the two neighbours, w the weight of i1 in 0..255.
RASTER_INLINE void Axis(__m128 coord, float size, int n, bool wrap, bool pow2, bool linear, __m128i& i0,
                        __m128i& i1, __m128i& w) {
    constexpr float LIMIT = 1073741824.0f; // 2^30
    const __m128i last = _mm_set1_epi32(n - 1);
    const __m128i one = _mm_set1_epi32(1);
    if (!linear) {
        const __m128i i = Floor(Sane(_mm_mul_ps(coord, _mm_set1_ps(size)), LIMIT));
        w = _mm_setzero_si128();
        if (!wrap) {
            // clamp to [0, n - 1]
            __m128i c = _mm_and_si128(i, _mm_cmpgt_epi32(i, _mm_setzero_si128()));
            const __m128i over = _mm_cmpgt_epi32(c, last);
            c = _mm_or_si128(_mm_andnot_si128(over, c), _mm_and_si128(over, last));
            i0 = i1 = c;
            return;
        }
        if (pow2) {
            i0 = i1 = _mm_and_si128(i, last);
            return;
        }
        alignas(16) int32_t v[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(v), i);
        for (int& k : v) {
            const int m = k % n;
            k = m < 0 ? m + n : m;
        }
        i0 = i1 = _mm_load_si128(reinterpret_cast<const __m128i*>(v));
        return;
    }
    if (!wrap) {
        __m128 f = Sane(_mm_sub_ps(_mm_mul_ps(coord, _mm_set1_ps(size)), _mm_set1_ps(0.5f)), LIMIT);
        f = _mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), _mm_set1_ps(size - 1.0f));
        const __m128i i = _mm_cvttps_epi32(_mm_mul_ps(f, _mm_set1_ps(256.0f)));
        w = _mm_and_si128(i, _mm_set1_epi32(255));
        i0 = _mm_srai_epi32(i, 8);
        i1 = _mm_sub_epi32(i0, _mm_cmplt_epi32(i0, last)); // +1 below the last texel
        return;
    }
    const __m128i i =
        Floor(Sane(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(coord, _mm_set1_ps(size)), _mm_set1_ps(256.0f)),
                              _mm_set1_ps(128.0f)),
                   LIMIT));
    w = _mm_and_si128(i, _mm_set1_epi32(255));
    const __m128i t = _mm_srai_epi32(i, 8);
    if (pow2) {
        i0 = _mm_and_si128(t, last);
        i1 = _mm_and_si128(_mm_add_epi32(i0, one), last);
        return;
    }
    alignas(16) int32_t v[4], v1[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), t);
    for (int k = 0; k < 4; ++k) {
        const int m = v[k] % n;
        v[k] = m < 0 ? m + n : m;
        v1[k] = v[k] + 1 == n ? 0 : v[k] + 1;
    }
    i0 = _mm_load_si128(reinterpret_cast<const __m128i*>(v));
    i1 = _mm_load_si128(reinterpret_cast<const __m128i*>(v1));
}

#if defined(RASTER_AVX2)
// The texel pairs of four pixels (left and right texel in each 64-bit lane)
// as the 16-bit lanes of their left texels and of their right ones.
RASTER_INLINE __m256i LeftOf(__m256i pairs) {
    const __m256i pick = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1, 0, -1, 1,
                                          -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1);
    return _mm256_shuffle_epi8(pairs, pick);
}
RASTER_INLINE __m256i RightOf(__m256i pairs) {
    const __m256i pick = _mm256_setr_epi8(4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1, 4, -1,
                                          5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1);
    return _mm256_shuffle_epi8(pairs, pick);
}

// Bilinear samples of four pixels whose two columns sit side by side: the
// texel pairs at the offsets top and bottom by one 64-bit load each, and the
// three blends of four pixels in one register each. fx, fy: the weights
// times 128.
RASTER_INLINE Quad PairsAt(const uint32_t* texels, __m128i top, __m128i bottom, const Quad& fx,
                           const Quad& fy) {
    alignas(16) int32_t t[4], u[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), top);
    _mm_store_si128(reinterpret_cast<__m128i*>(u), bottom);
    // Pixels k and k + 1: their pairs in the low and high 64 bits.
    auto pairs = [&](const int32_t* at, int k) RASTER_LAMBDA_INLINE {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + at[k]));
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(texels + at[k + 1])));
    };
    const __m256i a = _mm256_set_m128i(pairs(t, 2), pairs(t, 0));
    const __m256i b = _mm256_set_m128i(pairs(u, 2), pairs(u, 0));
    const __m256i h0 = Lerp16s(LeftOf(a), RightOf(a), fx.v);
    const __m256i h1 = Lerp16s(LeftOf(b), RightOf(b), fx.v);
    return {Lerp16s(h0, h1, fy.v)};
}

// PairsAt for columns x0 and rows y0, y1 of a texture of 2^shift texels a
// row, with weights wx, wy in 0..255.
RASTER_INLINE Quad PairsOfRows(const uint32_t* texels, __m128i shift, __m128i x0, __m128i y0, __m128i y1,
                               __m128i wx, __m128i wy) {
    return PairsAt(texels, _mm_add_epi32(_mm_sll_epi32(y0, shift), x0),
                   _mm_add_epi32(_mm_sll_epi32(y1, shift), x0), Spread(_mm_slli_epi32(wx, 7)),
                   Spread(_mm_slli_epi32(wy, 7)));
}
#endif

// Bilinear (or point) samples of four pixels at normalised (u, v). REPEAT:
// the sampler is known to be bilinear, wrapped and of power-of-two size.
// The texels of four pixels at columns x0, x1 and rows y0, y1, blended by
// the weights wx, wy.
template <bool REPEAT>
RASTER_INLINE Quad Fetch(const Sampler& s, __m128i x0, __m128i x1, __m128i wx, __m128i y0, __m128i y1,
                         __m128i wy) {
    const Quad fx = Spread(wx), fy = Spread(wy);
    const __m128i zero = _mm_setzero_si128();
    if ((REPEAT || s.linear) &&
        _mm_movemask_epi8(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, _mm_set1_epi32(1)))) == 0xFFFF) {
        // Both columns side by side in every pixel: one 64-bit load per row.
#if defined(RASTER_AVX2)
        if (REPEAT || s.pow2W) return PairsOfRows(s.texels, _mm_cvtsi32_si128(s.shiftW), x0, y0, y1, wx, wy);
#endif
        alignas(16) int32_t top[4], bottom[4];
        if (REPEAT || s.pow2W) {
            const __m128i shift = _mm_cvtsi32_si128(s.shiftW);
            _mm_store_si128(reinterpret_cast<__m128i*>(top), _mm_add_epi32(_mm_sll_epi32(y0, shift), x0));
            _mm_store_si128(reinterpret_cast<__m128i*>(bottom), _mm_add_epi32(_mm_sll_epi32(y1, shift), x0));
        } else {
            alignas(16) int32_t ix[4], iy0[4], iy1[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ix), x0);
            _mm_store_si128(reinterpret_cast<__m128i*>(iy0), y0);
            _mm_store_si128(reinterpret_cast<__m128i*>(iy1), y1);
            for (int k = 0; k < 4; ++k) {
                top[k] = iy0[k] * s.width + ix[k];
                bottom[k] = iy1[k] * s.width + ix[k];
            }
        }
        const uint32_t* t = s.texels;
        auto pairs = [&](const int32_t* at, int k) { // left and right of pixels k, k + 1
            return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + at[k])),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + at[k + 1])));
        };
        auto half = [&](int k, __m128i wxk, __m128i wyk) {
            const __m128i a = pairs(top, k), b = pairs(bottom, k);
            const __m128i h0 = Lerp16(_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero), wxk);
            const __m128i h1 = Lerp16(_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero), wxk);
            return Lerp16(h0, h1, wyk);
        };
        return MakeQuad(half(0, Lo(fx), Lo(fy)), half(2, Hi(fx), Hi(fy)));
    }
    alignas(16) int32_t ix0[4], ix1[4], iy0[4], iy1[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ix0), x0);
    _mm_store_si128(reinterpret_cast<__m128i*>(ix1), x1);
    _mm_store_si128(reinterpret_cast<__m128i*>(iy0), y0);
    _mm_store_si128(reinterpret_cast<__m128i*>(iy1), y1);
    const uint32_t* t = s.texels;
    const ptrdiff_t pitch = s.width;
    const uint32_t* r0[4];
    const uint32_t* r1[4];
    for (int k = 0; k < 4; ++k) {
        r0[k] = t + iy0[k] * pitch;
        r1[k] = t + iy1[k] * pitch;
    }
    auto gather = [&](const uint32_t* const* rows, const int32_t* cols) {
        return _mm_setr_epi32(static_cast<int>(rows[0][cols[0]]), static_cast<int>(rows[1][cols[1]]),
                              static_cast<int>(rows[2][cols[2]]), static_cast<int>(rows[3][cols[3]]));
    };
    const Quad tl = Unpack(gather(r0, ix0)), tr = Unpack(gather(r0, ix1));
    const Quad bl = Unpack(gather(r1, ix0)), br = Unpack(gather(r1, ix1));
#if defined(RASTER_AVX2)
    return {Lerp16y(Lerp16y(tl.v, tr.v, fx.v), Lerp16y(bl.v, br.v, fx.v), fy.v)};
#else
    const Quad top = {Lerp16(tl.lo, tr.lo, fx.lo), Lerp16(tl.hi, tr.hi, fx.hi)};
    const Quad bottom = {Lerp16(bl.lo, br.lo, fx.lo), Lerp16(bl.hi, br.hi, fx.hi)};
    return {Lerp16(top.lo, bottom.lo, fy.lo), Lerp16(top.hi, bottom.hi, fy.hi)};
#endif
}

template <bool REPEAT = false> RASTER_INLINE Quad SampleQuad(const Sampler& s, __m128 u, __m128 v) {
    __m128i x0, x1, wx, y0, y1, wy;
    if constexpr (REPEAT) {
        Axis(u, s.fw, s.width, true, true, true, x0, x1, wx);
        Axis(v, s.fh, s.height, true, true, true, y0, y1, wy);
    } else {
        Axis(u, s.fw, s.width, s.wrapU, s.pow2W, s.linear, x0, x1, wx);
        Axis(v, s.fh, s.height, s.wrapV, s.pow2H, s.linear, y0, y1, wy);
    }
    return Fetch<REPEAT>(s, x0, x1, wx, y0, y1, wy);
}

#if defined(RASTER_AVX2)
// Axis of a bilinear, wrapped, power-of-two texture for eight pixels, with
// the same operations as the four-pixel one.
// The size is a power of two, so coord * (size * 256) rounds as
// (coord * size) * 256 does; the floor of values inside 2^30 is exact.
// scale: the size times 256 in every lane, last: the size - 1.
RASTER_INLINE void RepeatAxis8(__m256 coord, __m256 scale, __m256i last, __m256i& i0, __m256i& i1,
                               __m256i& w) {
    constexpr float LIMIT = 1073741824.0f; // 2^30
    const __m256 x = _mm256_sub_ps(_mm256_mul_ps(coord, scale), _mm256_set1_ps(128.0f));
    const __m256 sane = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-LIMIT)), _mm256_set1_ps(LIMIT));
    const __m256i i = _mm256_cvttps_epi32(_mm256_floor_ps(sane));
    w = _mm256_and_si256(i, _mm256_set1_epi32(255));
    i0 = _mm256_and_si256(_mm256_srai_epi32(i, 8), last);
    i1 = _mm256_and_si256(_mm256_add_epi32(i0, _mm256_set1_epi32(1)), last);
}

// What RepeatAxis8 and the texel offsets read of a repeated texture: per axis
// size * 256 and the last texel, and log2 of the width.
struct RepeatConsts {
    __m256 scaleU, scaleV;
    __m256i lastU, lastV;
    __m128i shift;
    const uint32_t* texels;
};
RASTER_INLINE RepeatConsts RepeatOf(const Sampler& s) {
    return {_mm256_set1_ps(s.fw * 256.0f),   _mm256_set1_ps(s.fh * 256.0f), _mm256_set1_epi32(s.width - 1),
            _mm256_set1_epi32(s.height - 1), _mm_cvtsi32_si128(s.shiftW),   s.texels};
}
#endif

RASTER_INLINE Quad PickArg(uint8_t arg, Quad diffuse, Quad current, Quad texel) {
    return arg == StageArg::Texture ? texel : arg == StageArg::Current ? current : diffuse;
}

RASTER_INLINE Quad RunOp(uint8_t op, uint8_t arg1, uint8_t arg2, Quad diffuse, Quad current, Quad texel) {
    const Quad a = PickArg(arg1, diffuse, current, texel);
    if (op == OP_SELECT) return a;
    const Quad b = PickArg(arg2, diffuse, current, texel);
    return op == OP_MODULATE ? Mul(a, b) : AddSat(a, b);
}

// What one operation of a stage computes, for a switch per four pixels.
enum : uint8_t { K_D, K_C, K_T, K_TD, K_TC, K_DC, K_OTHER, K_WHITE };

inline uint8_t KindOf(uint8_t op, uint8_t a1, uint8_t a2) {
    auto one = [](uint8_t a) -> uint8_t {
        return a == StageArg::Texture ? K_T : a == StageArg::Current ? K_C : K_D;
    };
    if (op == OP_SELECT) return one(a1);
    if (op != OP_MODULATE) return K_OTHER;
    const unsigned pair = (1u << one(a1)) | (1u << one(a2));
    if (pair == ((1u << K_T) | (1u << K_D))) return K_TD;
    if (pair == ((1u << K_T) | (1u << K_C))) return K_TC;
    if (pair == ((1u << K_D) | (1u << K_C))) return K_DC;
    return K_OTHER;
}

struct StageKinds {
    uint8_t colour, alpha;
    bool same; // the alpha lane comes out of the colour operation
};

inline StageKinds KindsOf(const StageProgram& p) {
    const bool same = p.alphaOp == p.colourOp && p.alphaArg1 == p.colourArg1 &&
                      (p.alphaOp == OP_SELECT || p.alphaArg2 == p.colourArg2);
    return {KindOf(p.colourOp, p.colourArg1, p.colourArg2), KindOf(p.alphaOp, p.alphaArg1, p.alphaArg2),
            same};
}

RASTER_INLINE Quad Eval(uint8_t kind, uint8_t op, uint8_t a1, uint8_t a2, Quad d, Quad cur, Quad t) {
    switch (kind) {
    case K_D:
        return d;
    case K_C:
        return cur;
    case K_T:
        return t;
    case K_TD:
        return Mul(t, d);
    case K_TC:
        return Mul(t, cur);
    case K_DC:
        return Mul(d, cur);
    default:
        return RunOp(op, a1, a2, d, cur, t);
    }
}

RASTER_INLINE Quad RunStage(const StageProgram& p, StageKinds k, Quad diffuse, Quad current, Quad texel) {
    const Quad colour = Eval(k.colour, p.colourOp, p.colourArg1, p.colourArg2, diffuse, current, texel);
    if (k.same) return colour;
    return WithAlpha(colour, Eval(k.alpha, p.alphaOp, p.alphaArg1, p.alphaArg2, diffuse, current, texel));
}

RASTER_INLINE Quad BlendFactorQuad(uint32_t factor, const Quad& s, const Quad& sa, const Quad& d,
                                   uint32_t fallback) {
    switch (factor) {
    case BlendFactor::Zero:
        return Splat(0);
    case BlendFactor::One:
        return Splat(255);
    case BlendFactor::SrcColor:
        return s;
    case BlendFactor::InvSrcColor:
        return Invert(s);
    case BlendFactor::SrcAlpha:
        return sa;
    case BlendFactor::InvSrcAlpha:
        return Invert(sa);
    case BlendFactor::DestAlpha:
        return Splat(255);
    case BlendFactor::InvDestAlpha:
        return Splat(0);
    case BlendFactor::DestColor:
        return d;
    case BlendFactor::InvDestColor:
        return Invert(d);
    default:
        return Splat(static_cast<int>(fallback));
    }
}

// A value times its blend factor; unknown factors read as `fallback` (One or
// Zero). Zero and One need no multiply.
RASTER_INLINE Quad Weighted(uint32_t factor, const Quad& v, const Quad& s, const Quad& sa, const Quad& d,
                            uint32_t fallback) {
    uint32_t f = factor;
    if (f == BlendFactor::DestAlpha) f = BlendFactor::One;
    if (f == BlendFactor::InvDestAlpha) f = BlendFactor::Zero;
    if (f < BlendFactor::Zero || f > BlendFactor::InvDestColor)
        f = fallback == 255 ? BlendFactor::One : BlendFactor::Zero;
    if (f == BlendFactor::One) return v;
    if (f == BlendFactor::Zero) return Splat(0);
    return Mul(v, BlendFactorQuad(f, s, sa, d, fallback));
}

// Four 16-bit target pixels as lanes (alpha lane 0).
RASTER_INLINE Quad UnpackTarget(__m128i p4, ColourFormat format) {
    const __m128i d = _mm_unpacklo_epi16(p4, p4);
    const __m128i lo = _mm_unpacklo_epi32(d, d), hi = _mm_unpackhi_epi32(d, d);
    __m128i mask, mul, widen;
    if (format == ColourFormat::R5G6B5) {
        mask = _mm_set_epi16(0, static_cast<short>(0xF800), 0x07E0, 0x001F, 0, static_cast<short>(0xF800),
                             0x07E0, 0x001F);
        mul = _mm_set_epi16(0, 1, 32, 2048, 0, 1, 32, 2048); // to bits 10..15 / 11..15
        widen = _mm_set_epi16(0, 2048, 1024, 2048, 0, 2048, 1024, 2048);
    } else {
        mask = _mm_set_epi16(0, 0x7C00, 0x03E0, 0x001F, 0, 0x7C00, 0x03E0, 0x001F);
        mul = _mm_set_epi16(0, 2, 64, 2048, 0, 2, 64, 2048); // to bits 11..15
        widen = _mm_set_epi16(0, 2048, 2048, 2048, 0, 2048, 2048, 2048);
    }
#if defined(RASTER_AVX2)
    (void)lo;
    (void)hi;
    const __m256i v = Broadcast16(_mm256_cvtepu16_epi64(p4));
    const __m256i m2 = _mm256_set_m128i(mask, mask), mul2 = _mm256_set_m128i(mul, mul);
    const __m256i top = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(v, m2), mul2), 8);
    return {_mm256_or_si256(top, _mm256_mulhi_epu16(top, _mm256_set_m128i(widen, widen)))};
#else
    auto one = [&](__m128i v) {
        const __m128i top = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(v, mask), mul), 8);
        return _mm_or_si128(top, _mm_mulhi_epu16(top, widen));
    };
    return {one(lo), one(hi)};
#endif
}

// Four 0x??RRGGBB words to the target's 16-bit pixels (low 64 bits).
RASTER_INLINE __m128i PackTarget(__m128i c, ColourFormat format) {
    __m128i p;
    if (format == ColourFormat::R5G6B5) {
        p = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 8), _mm_set1_epi32(0xF800)),
                                      _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(0x07E0))),
                         _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F)));
    } else {
        p = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 9), _mm_set1_epi32(0x7C00)),
                                      _mm_and_si128(_mm_srli_epi32(c, 6), _mm_set1_epi32(0x03E0))),
                         _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F)));
    }
    p = _mm_srai_epi32(_mm_slli_epi32(p, 16), 16); // signed, so the pack keeps the bits
    return _mm_packs_epi32(p, p);
}

// Four pixels' lanes (each 0..255) to the target's 16-bit pixels (low 64
// bits), as PackTarget(Pack(q)) gives them. AVX2: each pixel's kept bits of
// blue, green and red summed at their places by one multiply-add.
RASTER_INLINE __m128i PackTargetQuad(const Quad& q, ColourFormat format) {
#if defined(RASTER_AVX2)
    const bool r565 = format == ColourFormat::R5G6B5;
    const __m256i keep =
        r565 ? _mm256_set1_epi64x(0x000000F800FC00F8LL) : _mm256_set1_epi64x(0x000000F800F800F8LL);
    const __m256i place =
        r565 ? _mm256_set1_epi64x(0x0000080000400001LL) : _mm256_set1_epi64x(0x0000040000200001LL);
    const __m256i parts = _mm256_madd_epi16(_mm256_and_si256(q.v, keep), place);
    const __m256i sum = _mm256_srli_epi32(_mm256_add_epi32(parts, _mm256_srli_epi64(parts, 32)), 3);
    // The low 16 bits of each 64-bit lane, two pixels per half.
    const __m256i pick = _mm256_setr_epi8(0, 1, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 8,
                                          9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8(sum, pick);
    return _mm_unpacklo_epi32(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
#else
    return PackTarget(Pack(q), format);
#endif
}

#if defined(RASTER_AVX2)
// Eight pixels' lanes (each 0..255; pixels 0 to 3 in a, 4 to 7 in b) to the
// target's 16-bit pixels, as PackTargetQuad gives them: the kept bits of each
// pixel's bytes summed at their places by two multiply-adds.
struct Pack8 {
    __m256i keep, pairs, place;
};
RASTER_INLINE Pack8 Pack8Of(ColourFormat format) {
    const bool r565 = format == ColourFormat::R5G6B5;
    // blue + green * 2^6 (2^5) and red; then red * 2^11 (2^10) added.
    return {_mm256_set1_epi32(r565 ? 0x00F8FCF8 : 0x00F8F8F8),
            _mm256_set1_epi32(r565 ? 0x00014001 : 0x00012001),
            _mm256_set1_epi32(r565 ? 0x08000001 : 0x04000001)};
}
RASTER_INLINE __m128i PackTarget8(const Quad& a, const Quad& b, const Pack8& k) {
    // Pixels 0, 1, 4, 5 | 2, 3, 6, 7 as bytes blue, green, red, alpha.
    const __m256i bytes = _mm256_packus_epi16(a.v, b.v);
    const __m256i pairs = _mm256_maddubs_epi16(_mm256_and_si256(bytes, k.keep), k.pairs);
    const __m256i sum = _mm256_srli_epi32(_mm256_madd_epi16(pairs, k.place), 3);
    const __m256i words = _mm256_packus_epi32(sum, sum);
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5)));
}
#endif

// The alpha test of four pixels as bits.
RASTER_INLINE unsigned AlphaTest(const Quad& q, uint32_t func, uint32_t ref) {
    if (func == CompareFunc::Greater || func == CompareFunc::GreaterEqual) {
        const __m128i r = Set16(static_cast<int>(func == CompareFunc::Greater ? ref : ref - 1));
        const unsigned lo = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(Lo(q), r)));
        const unsigned hi = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(Hi(q), r)));
        return ((lo >> 6) & 1) | ((lo >> 13) & 2) | ((hi >> 4) & 4) | ((hi >> 11) & 8);
    }
    alignas(16) uint16_t lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), Lo(q));
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), Hi(q));
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k)
        mask |= (Compare(func, lanes[4 * k + 3], ref) ? 1u : 0u) << k;
    return mask;
}

// 32-bit lanes all ones where the bit of their pixel is set.
RASTER_INLINE __m128i LaneMask(unsigned mask) {
    const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(mask)), bits), bits);
}

// The low 32 bits of the four 64-bit lanes of two registers.
RASTER_INLINE __m128i Low32(__m128i a, __m128i b) {
    return _mm_unpacklo_epi64(_mm_shuffle_epi32(a, 0x08), _mm_shuffle_epi32(b, 0x08));
}

// Stored depth of four pixels as 32-bit lanes.
RASTER_INLINE __m128i LoadDepth(const uint16_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
RASTER_INLINE __m128i LoadDepth(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#if defined(RASTER_AVX2)
RASTER_INLINE __m256i LoadDepth8(const uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
RASTER_INLINE __m256i LoadDepth8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
#endif
RASTER_INLINE void StoreDepth(uint16_t* p, __m128i v) {
    v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); // signed, so the pack keeps the bits
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v, v));
}
RASTER_INLINE void StoreDepth(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
#if defined(RASTER_AVX2)
RASTER_INLINE void StoreDepth8(uint16_t* p, __m256i v) {
    const __m256i w = _mm256_packus_epi32(v, v); // values below 2^16: no saturation
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_unpacklo_epi64(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1)));
}
RASTER_INLINE void StoreDepth8(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
#endif

#if defined(RASTER_AVX2)
// Eight pixels of the depth test from `at`, `left` of them in the span, d:
// the fixed-point depth of the first four in 64-bit lanes, s4 four pixels'
// step. The failing (LessEqual) or passing (Equal) pixels as bits; `fused`
// stores the passing pixels' depth, else z gets all eight.
template <typename T>
RASTER_INLINE unsigned DepthGroup8(T* at, int left, bool lessEqual, bool fused, __m256i d, __m256i s4,
                                   __m128i shift, uint32_t* z) {
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i bias8 = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i first = _mm256_permutevar8x32_epi32(_mm256_srl_epi64(d, shift), low);
    const __m256i second = _mm256_permutevar8x32_epi32(_mm256_srl_epi64(_mm256_add_epi64(d, s4), shift), low);
    const __m256i v = _mm256_blend_epi32(first, second, 0xF0);
    const __m256i stored = LoadDepth8(at);
    const __m256i pass = lessEqual
                             ? _mm256_cmpgt_epi32(_mm256_xor_si256(v, bias8), _mm256_xor_si256(stored, bias8))
                             : _mm256_cmpeq_epi32(v, stored);
    if (fused) {
        // pass holds the failing pixels here; pixels from `left` on keep theirs too.
        // Without a branch: from eight on, no lane lies past the span.
        const __m256i keep = _mm256_or_si256(pass, _mm256_cmpgt_epi32(lane, _mm256_set1_epi32(left - 1)));
        StoreDepth8(at, _mm256_blendv_epi8(v, stored, keep));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(z), v);
    }
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
}

// DepthPass of a span of n <= 8 pixels whose eight pixels from x lie inside
// the row, for the vector depth and LessEqual or Equal; d: as DepthGroup8.
template <typename T>
RASTER_INLINE unsigned DepthPassEight(T* row, int x, int n, bool lessEqual, __m256i d, __m256i s4,
                                      __m128i shift, uint32_t* z, bool write, bool& wrote) {
    const bool fused = write && lessEqual;
    wrote = write;
    unsigned mask = DepthGroup8(row + x, n, lessEqual, fused, d, s4, shift, z);
    if (lessEqual) mask = ~mask;
    return mask & ((1u << n) - 1);
}

// DepthPassEight of a span of 9 to 32 pixels whose groups of eight from x
// all lie inside the row.
template <typename T>
RASTER_INLINE unsigned DepthPassEights(T* row, int x, int n, bool lessEqual, __m256i d, __m256i s4,
                                       __m128i shift, uint32_t* z, bool write, bool& wrote) {
    const bool fused = write && lessEqual;
    wrote = write;
    const __m256i s8 = _mm256_add_epi64(s4, s4);
    unsigned mask = 0;
    for (int g = 0; g < n; g += 8, d = _mm256_add_epi64(d, s8))
        mask |= DepthGroup8(row + x + g, n - g, lessEqual, fused, d, s4, shift, z + g) << g;
    if (lessEqual) mask = ~mask;
    return mask & (0xFFFFFFFFu >> (32 - n));
}
#endif

// The depth test of the pixels [x, x + n) of a chunk: the passing pixels as
// bits, their depth values in z. `vector`: the fixed-point depth of the span
// needs no clamp, so it steps in 64-bit lanes (d01, d23: four pixels from x).
// `write`: the passing pixels' depth may be stored here (nothing later can
// reject them); `wrote` tells whether it was, else DepthWrite must do it.
template <typename T>
RASTER_INLINE unsigned DepthPass(T* row, int x, int n, int width, uint32_t func, DepthFormat format,
                                 bool vector, __m128i& d01, __m128i& d23, __m128i step4, __m128i shift,
                                 uint64_t& depth, uint64_t step, uint32_t* z, bool write, bool& wrote) {
    unsigned mask = 0;
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const bool lessEqual = func == CompareFunc::LessEqual, equal = func == CompareFunc::Equal;
    wrote = false;
    if (vector && (lessEqual || equal) && x + ((n + 3) & ~3) <= width) {
        // Every group loads four pixels: no per-group checks. Equal writes
        // back what is stored, so only LessEqual stores.
        const bool fused = write && lessEqual;
        wrote = write;
        int g = 0;
#if defined(RASTER_AVX2)
        {
            // Eight pixels a round: the depth of four in one register of 64-bit lanes.
            __m256i d = _mm256_set_m128i(d23, d01);
            const __m256i s4 = _mm256_set_m128i(step4, step4), s8 = _mm256_add_epi64(s4, s4);
            for (; g + 8 <= ((n + 3) & ~3); g += 8) {
                mask |= DepthGroup8(row + x + g, n - g, lessEqual, fused, d, s4, shift, z + g) << g;
                d = _mm256_add_epi64(d, s8);
            }
            d01 = _mm256_castsi256_si128(d);
            d23 = _mm256_extracti128_si256(d, 1);
        }
#endif
        for (; g < n; g += 4) {
            const __m128i v = Low32(_mm_srl_epi64(d01, shift), _mm_srl_epi64(d23, shift));
            const __m128i stored = LoadDepth(row + x + g);
            const __m128i pass = lessEqual
                                     ? _mm_cmpgt_epi32(_mm_xor_si128(v, bias), _mm_xor_si128(stored, bias))
                                     : _mm_cmpeq_epi32(v, stored);
            mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(pass))) << g;
            if (fused) {
                __m128i keep = pass;
                if (g + 4 > n)
                    keep = _mm_or_si128(
                        keep, _mm_cmpgt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n - g - 1)));
                StoreDepth(row + x + g, _mm_or_si128(_mm_and_si128(keep, stored), _mm_andnot_si128(keep, v)));
            } else {
                _mm_store_si128(reinterpret_cast<__m128i*>(z + g), v);
            }
            d01 = _mm_add_epi64(d01, step4);
            d23 = _mm_add_epi64(d23, step4);
        }
        if (lessEqual) mask = ~mask;
        depth += static_cast<uint64_t>((n + 3) & ~3) * step;
        return n == 32 ? mask : mask & ((1u << n) - 1);
    }
    for (int g = 0; g < n; g += 4) {
        const int count = n - g < 4 ? n - g : 4;
        unsigned bits;
        if (vector && (lessEqual || equal) && (count == 4 || x + g + 4 <= width)) {
            const __m128i v = Low32(_mm_srl_epi64(d01, shift), _mm_srl_epi64(d23, shift));
            const __m128i stored = LoadDepth(row + x + g);
            _mm_store_si128(reinterpret_cast<__m128i*>(z + g), v);
            if (lessEqual) {
                const __m128i over = _mm_cmpgt_epi32(_mm_xor_si128(v, bias), _mm_xor_si128(stored, bias));
                bits = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(over))) & 15u;
            } else {
                bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, stored))));
            }
            bits &= (1u << count) - 1;
        } else {
            bits = 0;
            for (int k = 0; k < count; ++k) {
                const uint32_t v = DepthFromFixed(static_cast<int64_t>(depth + k * step), format);
                z[g + k] = v;
                bits |= (Compare(func, v, row[x + g + k]) ? 1u : 0u) << k;
            }
        }
        mask |= bits << g;
        depth += 4 * step;
        d01 = _mm_add_epi64(d01, step4);
        d23 = _mm_add_epi64(d23, step4);
    }
    return mask;
}

// Writes the depth of the pixels of `mask` among [x, x + n); `vector`: z
// holds four values for every group.
template <typename T>
RASTER_INLINE void DepthWrite(T* row, int x, int n, int width, bool vector, unsigned mask,
                              const uint32_t* z) {
    for (int g = 0; g < n; g += 4) {
        const unsigned bits = (mask >> g) & 15u;
        if (bits == 0) continue;
        if (bits == 15) {
            StoreDepth(row + x + g, _mm_load_si128(reinterpret_cast<const __m128i*>(z + g)));
        } else if (vector && x + g + 4 <= width) {
            const __m128i m = LaneMask(bits);
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(z + g));
            StoreDepth(row + x + g,
                       _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, LoadDepth(row + x + g))));
        } else {
            for (int k = 0; k < 4; ++k)
                if ((bits >> k) & 1) row[x + g + k] = static_cast<T>(z[g + k]);
        }
    }
}

// Four pixels' lanes stored at `at` (32-byte aligned) and read back.
RASTER_INLINE void StoreQuad(uint16_t* at, const Quad& q) {
#if defined(RASTER_AVX2)
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), q.v);
#else
    _mm_store_si128(reinterpret_cast<__m128i*>(at), q.lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(at + 8), q.hi);
#endif
}
RASTER_INLINE Quad LoadQuad(const uint16_t* at) {
#if defined(RASTER_AVX2)
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(at))};
#else
    return {_mm_load_si128(reinterpret_cast<const __m128i*>(at)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(at + 8))};
#endif
}

// Texture coordinates of one stage along a span: value = start + dx * index.
struct CoordRamp {
    __m128 u, du, v, dv;
};

#if defined(RASTER_AVX2)
// Bilinear samples of eight pixels of a repeated texture at (u, v): pixels 0
// to 3 in `a` when `low`, 4 to 7 in `b` when `high`.
RASTER_INLINE void RepeatEight(const Sampler& s, const RepeatConsts& k, __m256 u, __m256 v, bool low,
                               bool high, Quad& a, Quad& b) {
    const __m128i shift = k.shift;
    __m256i x0, x1, wx, y0, y1, wy;
    RepeatAxis8(u, k.scaleU, k.lastU, x0, x1, wx);
    RepeatAxis8(v, k.scaleV, k.lastV, y0, y1, wy);
    auto half = [](__m256i q, int h) RASTER_LAMBDA_INLINE {
        return h == 0 ? _mm256_castsi256_si128(q) : _mm256_extracti128_si256(q, 1);
    };
    // Both columns side by side in all eight pixels (no column on the last
    // texel): one check for both halves, the texel offsets of all eight at once.
    if (_mm256_testz_si256(_mm256_cmpeq_epi32(x0, k.lastU), _mm256_set1_epi32(-1))) {
        // Weights of pixels 0 to 3 (4 to 7) to the lanes of their Quad.
        const __m256i spread0 = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3);
        const __m256i spread1 = _mm256_setr_epi32(4, 5, 4, 5, 6, 7, 6, 7);
        const __m256i lanes = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0,
                                               1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
        const __m256i top = _mm256_add_epi32(_mm256_sll_epi32(y0, shift), x0);
        const __m256i bottom = _mm256_add_epi32(_mm256_sll_epi32(y1, shift), x0);
        const __m256i fx = _mm256_slli_epi32(wx, 7), fy = _mm256_slli_epi32(wy, 7);
        auto sample = [&](int h, __m256i spread) RASTER_LAMBDA_INLINE {
            const Quad sx = {_mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(fx, spread), lanes)};
            const Quad sy = {_mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(fy, spread), lanes)};
            return PairsAt(k.texels, half(top, h), half(bottom, h), sx, sy);
        };
        if (low) a = sample(0, spread0);
        if (high) b = sample(1, spread1);
        return;
    }
    auto sample = [&](int h) RASTER_LAMBDA_INLINE {
        return Fetch<true>(s, half(x0, h), half(x1, h), half(wx, h), half(y0, h), half(y1, h), half(wy, h));
    };
    if (low) a = sample(0);
    if (high) b = sample(1);
}

// Texture coordinates of eight pixels from span index i8, divided by w under
// perspective.
template <unsigned F>
RASTER_INLINE void Coords8(const CoordRamp& r, __m128 w0, __m128 dw, __m256 i8, __m256& u, __m256& v) {
    u = _mm256_add_ps(_mm256_set_m128(r.u, r.u), _mm256_mul_ps(_mm256_set_m128(r.du, r.du), i8));
    v = _mm256_add_ps(_mm256_set_m128(r.v, r.v), _mm256_mul_ps(_mm256_set_m128(r.dv, r.dv), i8));
    if constexpr ((F & F_PERSP) != 0) {
        const __m256 w = _mm256_add_ps(_mm256_set_m128(w0, w0), _mm256_mul_ps(_mm256_set_m128(dw, dw), i8));
        const __m256 q = _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), w),
                                       _mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_GT_OQ));
        u = _mm256_mul_ps(u, q);
        v = _mm256_mul_ps(v, q);
    }
}
#endif

// SamplePass with the sampler's kind fixed.
template <unsigned F, bool REPEAT>
RASTER_INLINE void SampleLoop(const Sampler& sampler, const CoordRamp& r, __m128 w0, __m128 dw, float index,
                              int n, unsigned mask, uint16_t* out) {
    // A copy: the stores to `out` could otherwise alias the sampler's fields.
    const Sampler s = sampler;
#if defined(RASTER_AVX2)
    if constexpr (REPEAT) {
        // Coordinates and texel positions eight pixels at a time.
        const RepeatConsts k = RepeatOf(s);
        __m256 i8 = _mm256_add_ps(_mm256_set1_ps(index), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
        for (int g = 0; g < n; g += 8, i8 = _mm256_add_ps(i8, _mm256_set1_ps(8.0f))) {
            const unsigned bits = (mask >> g) & 255u;
            if (bits == 0) continue;
            __m256 u, v;
            Coords8<F>(r, w0, dw, i8, u, v);
            const bool low = (bits & 15u) != 0, high = (bits >> 4) != 0 && g + 4 < n;
            Quad a = {_mm256_setzero_si256()}, b = a;
            RepeatEight(s, k, u, v, low, high, a, b);
            if (low) StoreQuad(out + 4 * g, a);
            if (high) StoreQuad(out + 4 * g + 16, b);
        }
        return;
    }
#endif
    __m128 i = _mm_add_ps(_mm_set1_ps(index), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    const __m128 four = _mm_set1_ps(4.0f);
    for (int g = 0; g < n; g += 4, i = _mm_add_ps(i, four)) {
        if (((mask >> g) & 15u) == 0) continue;
        __m128 u = _mm_add_ps(r.u, _mm_mul_ps(r.du, i));
        __m128 v = _mm_add_ps(r.v, _mm_mul_ps(r.dv, i));
        if constexpr ((F & F_PERSP) != 0) {
            const __m128 w = _mm_add_ps(w0, _mm_mul_ps(dw, i));
            const __m128 q = _mm_and_ps(_mm_div_ps(_mm_set1_ps(1.0f), w), _mm_cmpgt_ps(w, _mm_setzero_ps()));
            u = _mm_mul_ps(u, q);
            v = _mm_mul_ps(v, q);
        }
        StoreQuad(out + 4 * g, SampleQuad<REPEAT>(s, u, v));
    }
}

// Samples one stage for the pixels of `mask` among the chunk's n pixels,
// packed into `out`; `index` is the span index of the chunk's first pixel.
template <unsigned F>
RASTER_INLINE void SamplePass(const Sampler& s, const CoordRamp& r, __m128 w0, __m128 dw, float index, int n,
                              unsigned mask, uint16_t* out) {
    if (s.repeat)
        SampleLoop<F, true>(s, r, w0, dw, index, n, mask, out);
    else
        SampleLoop<F, false>(s, r, w0, dw, index, n, mask, out);
}

// A group of four planes of `t` at the start of a row, with the scalar
// formula v0 + dx * sx + dy * sy.
RASTER_INLINE __m128 RowStart(const TriangleSetup& t, int group, __m128 sx, __m128 sy) {
    return _mm_add_ps(
        _mm_add_ps(_mm_load_ps(t.rowV0 + 4 * group), _mm_mul_ps(_mm_load_ps(t.rowDx + 4 * group), sx)),
        _mm_mul_ps(_mm_load_ps(t.rowDy + 4 * group), sy));
}

// SpanRamp of the four colour planes (a, r, g, b) at once, with the same
// formulas, as one register per pixel of a group of four: blue, green, red,
// alpha in 16.16; `step` advances a register by four pixels. `first` is the
// colour group's RowStart.
RASTER_INLINE void SpanRamps(const TriangleSetup& t, __m128 first, int n, __m128i* pixel, __m128i& step) {
    const __m128 dx = _mm_load_ps(t.rowDx);
    const __m128 last = _mm_add_ps(first, _mm_mul_ps(dx, _mm_set1_ps(static_cast<float>(n - 1))));
    const __m128 top = _mm_set1_ps(255.99f), one = _mm_set1_ps(65536.0f);
    const __m128 a = _mm_min_ps(_mm_max_ps(first, _mm_setzero_ps()), top);
    const __m128 b = _mm_min_ps(_mm_max_ps(last, _mm_setzero_ps()), top);
    const __m128i v = _mm_cvttps_epi32(_mm_mul_ps(a, one));
    // One pixel steps by nothing: divided by one and masked, without a branch.
    const __m128i d =
        _mm_and_si128(_mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(_mm_sub_ps(b, a), one),
                                                  _mm_set1_ps(static_cast<float>(n > 1 ? n - 1 : 1)))),
                      _mm_set1_epi32(n > 1 ? -1 : 0));
    const __m128i d2 = _mm_add_epi32(d, d);
    pixel[0] = v;
    pixel[1] = _mm_add_epi32(v, d);
    pixel[2] = _mm_add_epi32(v, d2);
    pixel[3] = _mm_add_epi32(pixel[1], d2);
    step = _mm_add_epi32(d2, d2);
}

// SpanRamp of the first plane of a group (the fog), as std::clamp and the
// scalar formulas do it, NaN included.
RASTER_INLINE void FirstLaneRamp(const TriangleSetup& t, int group, __m128 first, int n, int32_t& value,
                                 int32_t& step) {
    const __m128 dx = _mm_load_ps(t.rowDx + 4 * group);
    const __m128 last = _mm_add_ps(first, _mm_mul_ps(dx, _mm_set1_ps(static_cast<float>(n - 1))));
    const __m128 top = _mm_set1_ps(255.99f), zero = _mm_setzero_ps();
    const __m128 a = _mm_min_ps(top, _mm_max_ps(zero, first));
    const __m128 b = _mm_min_ps(top, _mm_max_ps(zero, last));
    value = _mm_cvttss_si32(_mm_mul_ss(a, _mm_set_ss(65536.0f)));
    step = n > 1 ? _mm_cvttss_si32(_mm_div_ss(_mm_mul_ss(_mm_sub_ss(b, a), _mm_set_ss(65536.0f)),
                                              _mm_set_ss(static_cast<float>(n - 1))))
                 : 0;
}

// Lane k of a register in all four lanes.
template <int K> RASTER_INLINE __m128 Broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(K, K, K, K));
}

constexpr int CHUNK = 32; // pixels per pass

// Program of the stages, for a colour pass without a switch per pixel.
enum : int {
    P_GENERAL,
    P_DIFFUSE,                // diffuse colour and alpha
    P_TEXTURE,                // texture colour and alpha
    P_TEXTURE_VERTEX_ALPHA,   // texture colour, diffuse alpha
    P_MODULATE,               // texture x diffuse, colour and alpha
    P_MODULATE_TEXTURE_ALPHA, // texture x diffuse colour, texture alpha
    P_MODULATE_VERTEX_ALPHA,  // texture x diffuse colour, diffuse alpha
    P_LIGHTMAP,               // texture 0 x texture 1 colour, texture 0 alpha
    P_DIFFUSE_OPAQUE,         // diffuse colour, alpha 255
};

// A kind with no texture bound: TEXTURE reads opaque white.
inline uint8_t Unbound(uint8_t kind) {
    if (kind == K_T) return K_WHITE;
    if (kind == K_TD) return K_D;
    if (kind == K_TC) return K_C;
    return kind;
}

inline int ProgramOf(int stages, StageKinds k0, StageKinds k1, bool texture0) {
    if (stages == 0) return P_DIFFUSE;
    uint8_t c0 = k0.colour, a0 = k0.same ? k0.colour : k0.alpha;
    if (!texture0) {
        c0 = Unbound(c0);
        a0 = Unbound(a0);
    }
    if (stages == 1) {
        if (c0 == K_D && a0 == K_D) return P_DIFFUSE;
        if (c0 == K_D && a0 == K_WHITE) return P_DIFFUSE_OPAQUE;
        if (c0 == K_T && a0 == K_T) return P_TEXTURE;
        if (c0 == K_T && a0 == K_D) return P_TEXTURE_VERTEX_ALPHA;
        if (c0 == K_TD && a0 == K_TD) return P_MODULATE;
        if (c0 == K_TD && a0 == K_T) return P_MODULATE_TEXTURE_ALPHA;
        if (c0 == K_TD && a0 == K_D) return P_MODULATE_VERTEX_ALPHA;
        return P_GENERAL;
    }
    const uint8_t a1 = k1.same ? k1.colour : k1.alpha;
    if (c0 == K_T && a0 == K_T && k1.colour == K_TC && a1 == K_C) return P_LIGHTMAP;
    return P_GENERAL;
}

template <int P>
RASTER_INLINE Quad RunProgram(const DrawContext& c, const StageKinds* k, Quad d, Quad t0, Quad t1) {
    if constexpr (P == P_DIFFUSE)
        return d;
    else if constexpr (P == P_TEXTURE)
        return t0;
    else if constexpr (P == P_TEXTURE_VERTEX_ALPHA)
        return WithAlpha(t0, d);
    else if constexpr (P == P_MODULATE)
        return Mul(t0, d);
    else if constexpr (P == P_MODULATE_TEXTURE_ALPHA)
        return WithAlpha(Mul(t0, d), t0);
    else if constexpr (P == P_MODULATE_VERTEX_ALPHA)
        return WithAlpha(Mul(t0, d), d);
    else if constexpr (P == P_LIGHTMAP)
        return WithAlpha(Mul(t1, t0), t0);
    else if constexpr (P == P_DIFFUSE_OPAQUE)
        return WithAlpha(d, Splat(255));
    else {
        Quad colour = RunStage(c.stage[0], k[0], d, d, t0);
        if (c.stageCount > 1) colour = RunStage(c.stage[1], k[1], d, colour, t1);
        return colour;
    }
}

// Gouraud colour and fog of four pixels as 16.16 ramps.
struct Ramps {
    __m128i pixel[4]; // blue, green, red, alpha of each pixel
    __m128i step;
    __m128i fog, fogStep; // the four pixels' factors
};

// The ramps advanced by a whole chunk, as the colour pass steps them.
RASTER_INLINE void SkipChunk(Ramps& r) {
    __m128i by = r.step, fogBy = r.fogStep;
    for (int k = 1; k < CHUNK / 4; k *= 2) {
        by = _mm_add_epi32(by, by);
        fogBy = _mm_add_epi32(fogBy, fogBy);
    }
    for (__m128i& p : r.pixel)
        p = _mm_add_epi32(p, by);
    r.fog = _mm_add_epi32(r.fog, fogBy);
}

// Stages and fog of four pixels: their diffuse colour, their fog ramp and
// their sampled texels from lane group g.
// Texels: texels(stage) gives a stage's four texels, read only where needed.
template <unsigned F, int P, typename Texels>
RASTER_INLINE Quad ShadeWith(const DrawContext& c, const StageKinds* kinds, const Quad& diffuse, __m128i fog,
                             const Texels& texels) {
    const Quad white = Splat(255);
    Quad texel0 = white, texel1 = white;
    if constexpr ((F & F_TEX0) != 0)
        if (P != P_DIFFUSE && P != P_DIFFUSE_OPAQUE) texel0 = texels(0);
    if constexpr ((F & F_TEX1) != 0)
        if (P == P_GENERAL || P == P_LIGHTMAP)
            if (c.stageCount > 1) texel1 = texels(1);
    Quad colour = RunProgram<P>(c, kinds, diffuse, texel0, texel1);
    if constexpr ((F & F_FOG) != 0) {
        const Quad f = Spread(_mm_srli_epi32(fog, 16));
        const __m128i fogColour = _mm_set_epi16(0, static_cast<short>(c.fogR), static_cast<short>(c.fogG),
                                                static_cast<short>(c.fogB), 0, static_cast<short>(c.fogR),
                                                static_cast<short>(c.fogG), static_cast<short>(c.fogB));
        const Quad nf = Invert(f);
#if defined(RASTER_AVX2)
        const __m256i fog2 = _mm256_set_m128i(fogColour, fogColour);
        const Quad fogged = {
            Div255y(_mm256_add_epi16(_mm256_mullo_epi16(colour.v, f.v), _mm256_mullo_epi16(fog2, nf.v)))};
#else
        const Quad fogged = {
            Div255x(_mm_add_epi16(_mm_mullo_epi16(colour.lo, f.lo), _mm_mullo_epi16(fogColour, nf.lo))),
            Div255x(_mm_add_epi16(_mm_mullo_epi16(colour.hi, f.hi), _mm_mullo_epi16(fogColour, nf.hi)))};
#endif
        colour = WithAlpha(fogged, colour);
    }
    return colour;
}

template <unsigned F, int P>
RASTER_INLINE Quad ShadeFour(const DrawContext& c, const StageKinds* kinds, const Quad& diffuse, __m128i fog,
                             const uint16_t* tex0, const uint16_t* tex1, int g) {
    return ShadeWith<F, P>(c, kinds, diffuse, fog, [&](int stage) RASTER_LAMBDA_INLINE {
        return LoadQuad((stage == 0 ? tex0 : tex1) + 4 * g);
    });
}

// The template bits the colour pass reads.
constexpr unsigned COLOUR_BITS = F_TEX0 | F_TEX1 | F_FOG | F_ATEST | F_BLEND;

#if defined(RASTER_AVX2)
// Colour of eight pixels from `at` without an alpha test: the pixels of `bits`
// among the `left` in the span, `room` to the end of the target's row; p02,
// p13 the Gouraud ramps of the first four, fog theirs; texels(stage, half)
// gives a stage's texels of pixels 0 to 3 (half 0) or 4 to 7 (half 1).
// MERGE: whole groups are merged with the target too, where the branch
// between whole and partial groups is hard to predict.
template <unsigned F, int P, bool MERGE, typename Texels>
RASTER_INLINE void ColourEight(const DrawContext& c, const StageKinds* kinds, const Pack8& pack, __m256i p02,
                               __m256i p13, __m256i step2, __m128i fog, __m128i fogStep, const Texels& texels,
                               uint16_t* at, unsigned bits, int room, int left) {
    const ColourFormat format = c.format;
    auto shade = [&](__m256i q02, __m256i q13, __m128i f4, int h) RASTER_LAMBDA_INLINE {
        const Quad diffuse = {_mm256_packs_epi32(_mm256_srli_epi32(q02, 16), _mm256_srli_epi32(q13, 16))};
        return ShadeWith<F, P>(c, kinds, diffuse, f4,
                               [&](int stage) RASTER_LAMBDA_INLINE { return texels(stage, h); });
    };
    Quad first = shade(p02, p13, fog, 0);
    Quad second =
        shade(_mm256_add_epi32(p02, step2), _mm256_add_epi32(p13, step2), _mm_add_epi32(fog, fogStep), 1);
    __m128i old = _mm_setzero_si128();
    if constexpr ((F & F_BLEND) != 0) {
        if (8 <= room) {
            old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        } else {
            alignas(16) uint16_t p[8] = {};
            for (int k = 0; k < 8 && k < left; ++k)
                p[k] = at[k];
            old = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        }
        auto blend = [&](const Quad& colour, __m128i four) RASTER_LAMBDA_INLINE {
            const Quad dst = UnpackTarget(four, format);
            const Quad sa = AlphaOf(colour);
            return AddSat(Weighted(c.srcBlend, colour, colour, sa, dst, 255),
                          Weighted(c.dstBlend, dst, colour, sa, dst, 0));
        };
        first = blend(first, old);
        second = blend(second, _mm_unpackhi_epi64(old, old));
    }
    const __m128i pixels = PackTarget8(first, second, pack);
    if (!MERGE && bits == 255) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), pixels);
    } else if (8 <= room) {
        if constexpr ((F & F_BLEND) == 0) old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i lanes = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
        const __m128i keep = _mm_cmpeq_epi16(_mm_and_si128(Set16(static_cast<int>(bits)), lanes), lanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_blendv_epi8(old, pixels, keep));
    } else {
        alignas(16) uint16_t p[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(p), pixels);
        for (int k = 0; k < 8; ++k)
            if ((bits >> k) & 1) at[k] = p[k];
    }
}
#endif

// Colour of the pixels of `mask` among the n pixels from `row` (`room`
// pixels to the end of the target's row): stages, fog, alpha test (clearing
// the bits of rejected pixels), blending and the write.
template <unsigned F, int P>
RASTER_INLINE void ColourPassInline(const DrawContext& c, Ramps& r, const StageKinds* kinds, uint16_t* row,
                                    int m, int room, unsigned& drawn, const uint16_t* tex0,
                                    const uint16_t* tex1) {
    // Locals: the compiler may not keep what the pixel stores could alias in registers.
#if defined(RASTER_AVX2)
    // Pixels 0 and 2, 1 and 3: a pack of the two gives the lanes of a Quad.
    __m256i p02 = _mm256_set_m128i(r.pixel[2], r.pixel[0]), p13 = _mm256_set_m128i(r.pixel[3], r.pixel[1]);
    const __m256i step2 = _mm256_set_m128i(r.step, r.step);
#else
    __m128i p0 = r.pixel[0], p1 = r.pixel[1], p2 = r.pixel[2], p3 = r.pixel[3];
    const __m128i step = r.step;
#endif
    const __m128i fogStep = r.fogStep;
    __m128i fog = r.fog;
    const ColourFormat format = c.format;
    unsigned mask = drawn;
#if defined(RASTER_AVX2)
    if constexpr ((F & F_ATEST) == 0) {
        // No pixel is rejected: eight pixels a step, blended, packed and
        // stored together.
        const __m256i step4 = _mm256_add_epi32(step2, step2);
        const __m128i fogStep2 = _mm_add_epi32(fogStep, fogStep);
        const Pack8 pack = Pack8Of(format);
        for (int g = 0; g < m; g += 8) {
            const unsigned bits = (mask >> g) & 255u;
            if (bits != 0) {
                auto texels = [&](int stage, int h) RASTER_LAMBDA_INLINE {
                    return LoadQuad((stage == 0 ? tex0 : tex1) + 4 * (g + 4 * h));
                };
                ColourEight<F, P, false>(c, kinds, pack, p02, p13, step2, fog, fogStep, texels, row + g, bits,
                                         room - g, m - g);
            }
            p02 = _mm256_add_epi32(p02, step4);
            p13 = _mm256_add_epi32(p13, step4);
            if constexpr ((F & F_FOG) != 0) fog = _mm_add_epi32(fog, fogStep2);
        }
        // A chunk of fewer than CHUNK pixels ends the span: the ramps are read
        // again only after whole chunks, which the steps of eight match.
        m = 0;
    }
#endif
    for (int g = 0; g < m; g += 4) {
        const int count = m - g < 4 ? m - g : 4;
        unsigned bits = (mask >> g) & 15u;
        if (bits != 0) {
            // Diffuse: the top halves of the 16.16 ramps.
#if defined(RASTER_AVX2)
            const Quad diffuse = {_mm256_packs_epi32(_mm256_srli_epi32(p02, 16), _mm256_srli_epi32(p13, 16))};
#else
            const Quad diffuse = {_mm_packs_epi32(_mm_srli_epi32(p0, 16), _mm_srli_epi32(p1, 16)),
                                  _mm_packs_epi32(_mm_srli_epi32(p2, 16), _mm_srli_epi32(p3, 16))};
#endif
            Quad colour = ShadeFour<F, P>(c, kinds, diffuse, fog, tex0, tex1, g);
            if constexpr ((F & F_ATEST) != 0) {
                bits &= AlphaTest(colour, c.alphaFunc, c.alphaRef);
                mask &= ~(15u << g) | (bits << g);
            }
            if (bits != 0) {
                const bool wide = count == 4 || g + 4 <= room;
                uint16_t* at = row + g;
                __m128i old = _mm_setzero_si128();
                if constexpr ((F & F_BLEND) != 0) {
                    if (wide) {
                        old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
                    } else {
                        alignas(16) uint16_t p[8] = {};
                        for (int k = 0; k < count; ++k)
                            p[k] = at[k];
                        old = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
                    }
                    const Quad dst = UnpackTarget(old, format);
                    const Quad sa = AlphaOf(colour);
                    const Quad s = Weighted(c.srcBlend, colour, colour, sa, dst, 255);
                    const Quad d = Weighted(c.dstBlend, dst, colour, sa, dst, 0);
                    colour = AddSat(s, d);
                }
                const __m128i pixels = PackTargetQuad(colour, format);
                if (bits == 15) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), pixels);
                } else if (wide) {
                    if constexpr ((F & F_BLEND) == 0)
                        old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
                    const __m128i lanes = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
                    const __m128i m =
                        _mm_cmpeq_epi16(_mm_and_si128(Set16(static_cast<int>(bits)), lanes), lanes);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(at),
                                     _mm_or_si128(_mm_and_si128(m, pixels), _mm_andnot_si128(m, old)));
                } else {
                    alignas(16) uint16_t p[8];
                    _mm_store_si128(reinterpret_cast<__m128i*>(p), pixels);
                    for (int k = 0; k < count; ++k)
                        if ((bits >> k) & 1) at[k] = p[k];
                }
            }
        }
#if defined(RASTER_AVX2)
        p02 = _mm256_add_epi32(p02, step2);
        p13 = _mm256_add_epi32(p13, step2);
#else
        p0 = _mm_add_epi32(p0, step);
        p1 = _mm_add_epi32(p1, step);
        p2 = _mm_add_epi32(p2, step);
        p3 = _mm_add_epi32(p3, step);
#endif
        if constexpr ((F & F_FOG) != 0) fog = _mm_add_epi32(fog, fogStep);
    }
#if defined(RASTER_AVX2)
    r.pixel[0] = _mm256_castsi256_si128(p02);
    r.pixel[1] = _mm256_castsi256_si128(p13);
    r.pixel[2] = _mm256_extracti128_si256(p02, 1);
    r.pixel[3] = _mm256_extracti128_si256(p13, 1);
#else
    r.pixel[0] = p0;
    r.pixel[1] = p1;
    r.pixel[2] = p2;
    r.pixel[3] = p3;
#endif
    r.fog = fog;
    drawn = mask;
}

#if defined(RASTER_AVX2)
// Sampling and colour of a chunk for stage 0's texture times diffuse on a
// repeated texture: a group of eight at a time, its texels kept in registers.
// ONE: the chunk is the whole span and at most eight pixels. Only spans of
// one chunk take it, so the ramps are left as they were.
template <unsigned F, bool ONE>
RASTER_INLINE void ModulateEights(const DrawContext& c, const StageKinds* kinds, const RepeatConsts& k,
                                  const Pack8& pack, const CoordRamp& coords, __m128 w0, __m128 dw,
                                  float index, const Ramps& r, uint16_t* row, int m, int room,
                                  unsigned mask) {
    __m256i p02 = _mm256_set_m128i(r.pixel[2], r.pixel[0]), p13 = _mm256_set_m128i(r.pixel[3], r.pixel[1]);
    const __m256i step2 = _mm256_set_m128i(r.step, r.step), step4 = _mm256_add_epi32(step2, step2);
    __m128i fog = r.fog;
    const __m128i fogStep = r.fogStep, fogStep2 = _mm_add_epi32(fogStep, fogStep);
    __m256 i8 = _mm256_add_ps(_mm256_set1_ps(index), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
    for (int g = 0; g < m; g += 8) {
        const unsigned bits = (mask >> g) & 255u;
        if (ONE || bits != 0) {
            __m256 u, v;
            Coords8<F>(coords, w0, dw, i8, u, v);
            Quad a = {_mm256_setzero_si256()}, b = a;
            // Longer spans sample both halves that lie in the span, whatever
            // the depth test left: a branch on its result misses too often.
            const bool low = ONE ? (bits & 15u) != 0 : true;
            const bool high = ONE ? bits > 15u : g + 4 < m;
            RepeatEight(c.sampler[0], k, u, v, low, high, a, b);
            auto texels = [&](int, int h) RASTER_LAMBDA_INLINE { return h == 0 ? a : b; };
            ColourEight<F & COLOUR_BITS, P_MODULATE, true>(c, kinds, pack, p02, p13, step2, fog, fogStep,
                                                           texels, row + g, bits, room - g, m - g);
        }
        if constexpr (ONE) return;
        p02 = _mm256_add_epi32(p02, step4);
        p13 = _mm256_add_epi32(p13, step4);
        if constexpr ((F & F_FOG) != 0) fog = _mm_add_epi32(fog, fogStep2);
        i8 = _mm256_add_ps(i8, _mm256_set1_ps(8.0f));
    }
}
#endif

// ColourPass as a call; the kernels inline it for the common program only.
template <unsigned F, int P>
void ColourPass(const DrawContext& c, Ramps& r, const StageKinds* kinds, uint16_t* row, int m, int room,
                unsigned& drawn, const uint16_t* tex0, const uint16_t* tex1) {
    ColourPassInline<F, P>(c, r, kinds, row, m, room, drawn, tex0, tex1);
}

// What the rows of one triangle share, read once per call.
struct RowShared {
    int width; // groups that end inside the row may load four pixels
    int stages;
    int program;
    __m128 dw;
    __m128 du[2], dv[2];
    __m128i dstep4, dshift;
    uint64_t ddepth;
    bool depth16;
    bool depthWrite;
    uint32_t depthFunc;
    // LessEqual or Equal: the tests the vector depth runs.
    bool vectorFunc;
#if defined(RASTER_AVX2)
    // The colour and second plane groups side by side, for both row starts
    // at once; the depth of pixels 0 to 3 from a row's first, and its step
    // by four pixels in both halves.
    __m256 v01, dx01, dy01;
    __m256i dramp, dstep4y;
    // Stage 0's texture x diffuse on a repeated texture: sampled and coloured
    // a group of eight at a time.
    bool modulateRepeat;
    RepeatConsts repeat0;
    Pack8 pack;
#endif
};

template <unsigned F> RASTER_INLINE RowShared ShareRows(const DrawContext& c, const TriangleSetup& t) {
    RowShared k;
    k.width = c.target.width;
    k.stages = c.stageCount;
    k.program = c.program;
    k.dw = (F & F_PERSP) != 0 ? _mm_set1_ps(t.rowDx[PLANE_W]) : _mm_setzero_ps();
    for (int s = 0; s < 2; ++s) {
        k.du[s] = _mm_set1_ps(t.rowDx[PLANE_U0 + 2 * s]);
        k.dv[s] = _mm_set1_ps(t.rowDx[PLANE_V0 + 2 * s]);
    }
    k.ddepth = static_cast<uint64_t>(t.depthDx);
    k.dstep4 = _mm_set1_epi64x(static_cast<long long>(4 * k.ddepth));
    k.depth16 = c.depthFormat == DepthFormat::D16;
    k.dshift = _mm_cvtsi32_si128(k.depth16 ? DEPTH_FRACTION - 16 : DEPTH_FRACTION - 32);
    k.depthWrite = c.depthWrite;
    k.depthFunc = c.depthFunc;
    k.vectorFunc = c.depthFunc == CompareFunc::LessEqual || c.depthFunc == CompareFunc::Equal;
#if defined(RASTER_AVX2)
    k.v01 = _mm256_loadu_ps(t.rowV0);
    k.dx01 = _mm256_loadu_ps(t.rowDx);
    k.dy01 = _mm256_loadu_ps(t.rowDy);
    const long long dd = static_cast<long long>(k.ddepth);
    k.dramp =
        _mm256_set_epi64x(static_cast<long long>(3 * k.ddepth), static_cast<long long>(2 * k.ddepth), dd, 0);
    k.dstep4y = _mm256_set_m128i(k.dstep4, k.dstep4);
    k.modulateRepeat = c.program == P_MODULATE && c.sampler[0].repeat;
    if constexpr ((F & F_TEX0) != 0) {
        k.repeat0 = RepeatOf(c.sampler[0]);
        k.pack = Pack8Of(c.format);
    }
#endif
    return k;
}

template <unsigned F>
RASTER_INLINE void DrawSpanSse(const DrawContext& c, const TriangleSetup& t, const RowShared& k,
                               const StageKinds* kinds, int y, int x0, int x1) {
    const __m128 sx = _mm_set1_ps(static_cast<float>(x0) - t.ox);
    const __m128 sy = _mm_set1_ps(static_cast<float>(y) - t.oy);
    const int n = x1 - x0;

    // Gouraud colour and fog: 16.16 ramps, four pixels per register.
    Ramps ramps;
    constexpr bool TEXTURED = (F & (F_TEX0 | F_TEX1)) != 0;
    __m128 fogGroup = _mm_setzero_ps();
#if defined(RASTER_AVX2)
    if constexpr ((F & F_FOG) != 0 || TEXTURED) {
        // Both groups' RowStart in one register.
        const __m256 both =
            _mm256_add_ps(_mm256_add_ps(k.v01, _mm256_mul_ps(k.dx01, _mm256_set_m128(sx, sx))),
                          _mm256_mul_ps(k.dy01, _mm256_set_m128(sy, sy)));
        fogGroup = _mm256_extractf128_ps(both, 1);
        SpanRamps(t, _mm256_castps256_ps128(both), n, ramps.pixel, ramps.step);
    } else {
        SpanRamps(t, RowStart(t, 0, sx, sy), n, ramps.pixel, ramps.step);
    }
#else
    SpanRamps(t, RowStart(t, 0, sx, sy), n, ramps.pixel, ramps.step);
    if constexpr ((F & F_FOG) != 0 || TEXTURED) fogGroup = RowStart(t, 1, sx, sy);
#endif
    ramps.fog = ramps.fogStep = _mm_setzero_si128();
    if constexpr ((F & F_FOG) != 0) {
        int32_t v, d;
        FirstLaneRamp(t, 1, fogGroup, n, v, d);
        const uint32_t uv = static_cast<uint32_t>(v), ud = static_cast<uint32_t>(d);
        ramps.fog = _mm_setr_epi32(static_cast<int>(uv), static_cast<int>(uv + ud),
                                   static_cast<int>(uv + 2 * ud), static_cast<int>(uv + 3 * ud));
        ramps.fogStep = _mm_set1_epi32(static_cast<int>(4 * ud));
    }

    __m128 w0 = _mm_setzero_ps();
    const __m128 dw = k.dw;
    if constexpr ((F & F_PERSP) != 0) w0 = Broadcast<1>(fogGroup);
    CoordRamp coords[2] = {};
    if constexpr ((F & F_TEX0) != 0)
        coords[0] = {Broadcast<2>(fogGroup), k.du[0], Broadcast<3>(fogGroup), k.dv[0]};
    if constexpr ((F & F_TEX1) != 0) {
        const __m128 second = RowStart(t, 2, sx, sy);
        coords[1] = {Broadcast<0>(second), k.du[1], Broadcast<1>(second), k.dv[1]};
    }

    uint64_t depth = 0;
    const uint64_t ddepth = k.ddepth;
    bool vectorDepth = false;
    __m128i d01 = _mm_setzero_si128(), d23 = d01;
    const __m128i dstep4 = k.dstep4, dshift = k.dshift;
#if defined(RASTER_AVX2)
    const __m256i dstep4y = k.dstep4y;
#endif
    uint16_t* depth16 = nullptr;
    uint32_t* depth32 = nullptr;
#if defined(RASTER_AVX2)
    // A span of at most eight pixels: one group of the depth test.
    bool eight = false;
    __m256i d0123 = _mm256_setzero_si256();
#endif
    if constexpr ((F & F_DEPTH) != 0) {
        if (t.depthInside) {
            depth = static_cast<uint64_t>(t.depthRef + t.depthDx * static_cast<int64_t>(x0 - t.depthX) +
                                          t.depthDy * static_cast<int64_t>(y - t.depthY));
            vectorDepth = true;
        } else {
            const int64_t d = SpanDepth(t, y, x0);
            depth = static_cast<uint64_t>(d);
            // An overflow puts the last pixel's depth far outside [0, 1).
            int64_t along, last;
            vectorDepth = !__builtin_mul_overflow(t.depthDx, static_cast<int64_t>(n - 1), &along) &&
                          !__builtin_add_overflow(d, along, &last) && d >= 0 && last >= 0 && d < DEPTH_ONE &&
                          last < DEPTH_ONE;
        }
        if (k.depth16)
            depth16 = DepthRow16(c.target, y);
        else
            depth32 = DepthRow32(c.target, y);
#if defined(RASTER_AVX2)
        d0123 = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(depth)), k.dramp);
        eight = n <= 8 && vectorDepth && k.vectorFunc && x0 + 8 <= k.width;
        if (!eight) {
            d01 = _mm256_castsi256_si128(d0123);
            d23 = _mm256_extracti128_si256(d0123, 1);
        }
#else
        d01 = _mm_set_epi64x(static_cast<long long>(depth + ddepth), static_cast<long long>(depth));
        d23 = _mm_set_epi64x(static_cast<long long>(depth + 3 * ddepth),
                             static_cast<long long>(depth + 2 * ddepth));
#endif
    }
    uint16_t* row = ColourRow(c.target, y);
    const int width = k.width;
    const int stages = k.stages;
    const int program = k.program;

    alignas(16) uint32_t z[CHUNK];
    alignas(32) uint16_t tex0[4 * CHUNK]; // sampled texels as lanes
    alignas(32) uint16_t tex1[4 * CHUNK];

    // Without an alpha test every pixel that passes the depth test is drawn.
    constexpr bool EARLY_DEPTH_WRITE = (F & F_ATEST) == 0;
    // One chunk from `base`; a row of one chunk steps nothing it carries.
    auto chunk = [&](int base, [[maybe_unused]] bool single) RASTER_LAMBDA_INLINE {
        const int m = x1 - base < CHUNK ? x1 - base : CHUNK;
        unsigned mask = m == 32 ? 0xFFFFFFFFu : (1u << m) - 1;
        bool depthWritten = false;
        // The depth of the drawn pixels not yet stored.
        auto depthLeft = [&]() RASTER_LAMBDA_INLINE {
            if constexpr ((F & F_DEPTH) != 0) {
                if (k.depthWrite && !depthWritten && mask != 0) {
                    if (depth16 != nullptr)
                        DepthWrite(depth16, base, m, width, vectorDepth, mask, z);
                    else
                        DepthWrite(depth32, base, m, width, vectorDepth, mask, z);
                }
            }
        };
        if constexpr ((F & F_DEPTH) != 0) {
#if defined(RASTER_AVX2)
            const bool lessEqual = k.depthFunc == CompareFunc::LessEqual;
            const bool write = EARLY_DEPTH_WRITE && k.depthWrite;
            if (eight && depth16 != nullptr)
                mask =
                    DepthPassEight(depth16, x0, n, lessEqual, d0123, dstep4y, dshift, z, write, depthWritten);
            else if (eight)
                mask =
                    DepthPassEight(depth32, x0, n, lessEqual, d0123, dstep4y, dshift, z, write, depthWritten);
            else if (single && vectorDepth && k.vectorFunc && x0 + ((n + 7) & ~7) <= width) {
                // One chunk of whole groups of eight.
                if (depth16 != nullptr)
                    mask = DepthPassEights(depth16, x0, n, lessEqual, d0123, dstep4y, dshift, z, write,
                                           depthWritten);
                else
                    mask = DepthPassEights(depth32, x0, n, lessEqual, d0123, dstep4y, dshift, z, write,
                                           depthWritten);
            } else
#endif
                if (depth16 != nullptr)
                mask = DepthPass(depth16, base, m, width, k.depthFunc, DepthFormat::D16, vectorDepth, d01,
                                 d23, dstep4, dshift, depth, ddepth, z, EARLY_DEPTH_WRITE && k.depthWrite,
                                 depthWritten);
            else
                mask = DepthPass(depth32, base, m, width, k.depthFunc, DepthFormat::D32, vectorDepth, d01,
                                 d23, dstep4, dshift, depth, ddepth, z, EARLY_DEPTH_WRITE && k.depthWrite,
                                 depthWritten);
        }
        if (mask == 0) {
            // Nothing drawn: the ramps skip the chunk, when one follows.
            if (base + CHUNK < x1) SkipChunk(ramps);
            return;
        }
        const float index = static_cast<float>(base - x0);
#if defined(RASTER_AVX2)
        if constexpr ((F & F_TEX0) != 0 && (F & (F_TEX1 | F_ATEST)) == 0) {
            // Spans of one chunk only: longer ones sample a chunk ahead of its colour.
            if (k.modulateRepeat && single) {
                if (n <= 8)
                    ModulateEights<F, true>(c, kinds, k.repeat0, k.pack, coords[0], w0, dw, index, ramps,
                                            row + base, m, width - base, mask);
                else
                    ModulateEights<F, false>(c, kinds, k.repeat0, k.pack, coords[0], w0, dw, index, ramps,
                                             row + base, m, width - base, mask);
                depthLeft();
                return;
            }
        }
#endif
        if (stages > 0) {
            if constexpr ((F & F_TEX0) != 0)
                SamplePass<F>(c.sampler[0], coords[0], w0, dw, index, m, mask, tex0);
            if constexpr ((F & F_TEX1) != 0)
                if (stages > 1) SamplePass<F>(c.sampler[1], coords[1], w0, dw, index, m, mask, tex1);
        }
        switch (program) {
        case P_DIFFUSE:
            ColourPass<F & COLOUR_BITS, P_DIFFUSE>(c, ramps, kinds, row + base, m, width - base, mask, tex0,
                                                   tex1);
            break;
        case P_TEXTURE:
            ColourPass<F & COLOUR_BITS, P_TEXTURE>(c, ramps, kinds, row + base, m, width - base, mask, tex0,
                                                   tex1);
            break;
        case P_TEXTURE_VERTEX_ALPHA:
            ColourPass<F & COLOUR_BITS, P_TEXTURE_VERTEX_ALPHA>(c, ramps, kinds, row + base, m, width - base,
                                                                mask, tex0, tex1);
            break;
        case P_MODULATE:
            ColourPassInline<F & COLOUR_BITS, P_MODULATE>(c, ramps, kinds, row + base, m, width - base, mask,
                                                          tex0, tex1);
            break;
        case P_MODULATE_TEXTURE_ALPHA:
            ColourPass<F & COLOUR_BITS, P_MODULATE_TEXTURE_ALPHA>(c, ramps, kinds, row + base, m,
                                                                  width - base, mask, tex0, tex1);
            break;
        case P_MODULATE_VERTEX_ALPHA:
            ColourPass<F & COLOUR_BITS, P_MODULATE_VERTEX_ALPHA>(c, ramps, kinds, row + base, m, width - base,
                                                                 mask, tex0, tex1);
            break;
        case P_LIGHTMAP:
            ColourPass<F & COLOUR_BITS, P_LIGHTMAP>(c, ramps, kinds, row + base, m, width - base, mask, tex0,
                                                    tex1);
            break;
        case P_DIFFUSE_OPAQUE:
            ColourPass<F & COLOUR_BITS, P_DIFFUSE_OPAQUE>(c, ramps, kinds, row + base, m, width - base, mask,
                                                          tex0, tex1);
            break;
        default:
            ColourPass<F & COLOUR_BITS, P_GENERAL>(c, ramps, kinds, row + base, m, width - base, mask, tex0,
                                                   tex1);
            break;
        }

        depthLeft();
    };
    if (n <= CHUNK) {
        chunk(x0, true);
        return;
    }
    for (int base = x0; base < x1; base += CHUNK)
        chunk(base, false);
}

// Rows of a triangle ahead of the one drawn whose target memory is asked for.
constexpr int PREFETCH_ROWS = 2;

// Asks for the colour and stored depth of a row at its ends (and the depth's
// second line): the loads in between run on from them.
template <unsigned F> RASTER_INLINE void PrefetchRow(const DrawContext& c, const SpanRow& r) {
    // Addresses as integers: the second depth line may lie past the target.
    auto ask = [](uintptr_t at)
                   RASTER_LAMBDA_INLINE { __builtin_prefetch(reinterpret_cast<const void*>(at), 1); };
    const uintptr_t colour = reinterpret_cast<uintptr_t>(ColourRow(c.target, r.y));
    ask(colour + 2 * static_cast<uintptr_t>(r.x0));
    ask(colour + 2 * static_cast<uintptr_t>(r.x1) - 1);
    if constexpr ((F & F_DEPTH) != 0) {
        const uintptr_t bytes = c.depthFormat == DepthFormat::D16 ? 2 : 4;
        const uintptr_t depth = reinterpret_cast<uintptr_t>(DepthRow32(c.target, r.y));
        ask(depth + bytes * static_cast<uintptr_t>(r.x0));
        ask(depth + bytes * static_cast<uintptr_t>(r.x0) + 64);
        ask(depth + bytes * static_cast<uintptr_t>(r.x1) - 1);
    }
}

template <unsigned F>
void DrawRowsSse(const DrawContext& c, const TriangleSetup& t, const SpanRow* rows, int count) {
    const RowShared shared = ShareRows<F>(c, t);
    // Apart from the shared values: the colour pass calls take their address.
    const StageKinds kinds[2] = {{c.stageKind[0][0], c.stageKind[0][1], c.stageKind[0][2] != 0},
                                 {c.stageKind[1][0], c.stageKind[1][1], c.stageKind[1][2] != 0}};
    for (int k = 0; k < count; ++k) {
        if (k + PREFETCH_ROWS < count) PrefetchRow<F>(c, rows[k + PREFETCH_ROWS]);
        DrawSpanSse<F>(c, t, shared, kinds, rows[k].y, rows[k].x0, rows[k].x1);
    }
}

template <size_t... I> constexpr std::array<SpanFn, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
    return {{&DrawRowsSse<static_cast<unsigned>(I)>...}};
}

// F_REPEAT changes nothing here: addressing is chosen per four pixels.
constexpr std::array<SpanFn, F_COUNT / 2> TABLE = MakeTable(std::make_index_sequence<F_COUNT / 2>{});

} // namespace
} // namespace platform::raster
