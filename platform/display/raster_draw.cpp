// Triangle setup and span drawing.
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
// Pixel pipeline: texture stages, fog from the specular alpha, alpha test,
// depth test and write, blend with the 16-bit target, write. The span loop is
// a template over the state bits that gate work, chosen once per draw.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/display/raster_internal.h"
#include "platform/display/rasterizer.h"

namespace platform {

namespace {

using raster::Mul255;

#if defined(__GNUC__)
#define RASTER_INLINE inline __attribute__((always_inline))
#else
#define RASTER_INLINE inline
#endif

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

constexpr int SUBPIXEL_BITS = 8;
constexpr int64_t SUBPIXEL_ONE = int64_t{1} << SUBPIXEL_BITS;
constexpr double MAX_COORD = 2097152.0;  // 2^21 pixels either way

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
  int shiftW = 0;           // log2(width) for power-of-two widths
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
  int stageCount;  // active stages; 0 draws the diffuse colour
  StageProgram stage[2];
  Sampler sampler[2];
};

// A value as a plane: v(x, y) = v0 + dx * (x - ox) + dy * (y - oy).
struct Plane {
  float v0 = 0, dx = 0, dy = 0;
};

struct TriangleSetup {
  float ox, oy;           // plane origin: the first vertex
  Plane colour[4];        // a, r, g, b in 0..255
  Plane fog;              // 0..255
  Plane w;                // rhw (perspective only)
  Plane u[2], v[2];       // per stage: u, v (times rhw in perspective)
  int64_t depthRef;       // fixed-point depth at (depthX, depthY)
  int64_t depthDx, depthDy;
  int depthX, depthY;
};

using SpanFn = void (*)(const DrawContext&, const TriangleSetup&, int y, int x0, int x1);

RASTER_INLINE bool Compare(uint32_t func, uint32_t a, uint32_t b) {
  switch (func) {
    case CompareFunc::Never: return false;
    case CompareFunc::Less: return a < b;
    case CompareFunc::Equal: return a == b;
    case CompareFunc::LessEqual: return a <= b;
    case CompareFunc::Greater: return a > b;
    case CompareFunc::NotEqual: return a != b;
    case CompareFunc::GreaterEqual: return a >= b;
    default: return true;
  }
}

// Per-channel round(a * b / 255) of the RGB of two colours.
RASTER_INLINE uint32_t ModulateRgb(uint32_t a, uint32_t b) {
  return (Mul255((a >> 16) & 0xFF, (b >> 16) & 0xFF) << 16) |
         (Mul255((a >> 8) & 0xFF, (b >> 8) & 0xFF) << 8) | Mul255(a & 0xFF, b & 0xFF);
}

inline uint32_t AddRgb(uint32_t a, uint32_t b) {
  const uint32_t r = std::min(((a >> 16) & 0xFF) + ((b >> 16) & 0xFF), 255u);
  const uint32_t g = std::min(((a >> 8) & 0xFF) + ((b >> 8) & 0xFF), 255u);
  const uint32_t bl = std::min((a & 0xFF) + (b & 0xFF), 255u);
  return (r << 16) | (g << 8) | bl;
}

RASTER_INLINE uint32_t PickArg(uint8_t arg, uint32_t diffuse, uint32_t current, uint32_t texel) {
  return arg == StageArg::Texture ? texel : arg == StageArg::Current ? current : diffuse;
}

RASTER_INLINE uint32_t RunStage(const StageProgram& p, uint32_t diffuse, uint32_t current,
                         uint32_t texel) {
  const uint32_t c1 = PickArg(p.colourArg1, diffuse, current, texel);
  uint32_t rgb;
  if (p.colourOp == OP_SELECT) {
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
  const uint32_t rb =
      (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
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
  s = s > -limit ? s : -limit;
  return s < limit ? s : limit;
#endif
}

RASTER_INLINE int64_t FloorToInt(float f) {
  const int64_t i = static_cast<int64_t>(f);
  return i - (f < static_cast<float>(i) ? 1 : 0);
}

RASTER_INLINE int WrapIndex(int64_t i, int n, bool pow2) {
  if (pow2) return static_cast<int>(i & (n - 1));
  int64_t m = i % n;
  return static_cast<int>(m < 0 ? m + n : m);
}

// One texel lookup at normalised (u, v).
RASTER_INLINE uint32_t Sample(const Sampler& s, float u, float v) {
  constexpr float LIMIT = 1073741824.0f;  // 2^30 texels
  if (!s.linear) {
    const float fx = Sane(u * s.fw, LIMIT), fy = Sane(v * s.fh, LIMIT);
    const int64_t ix = FloorToInt(fx), iy = FloorToInt(fy);
    const int x = s.wrapU ? WrapIndex(ix, s.width, s.pow2W)
                          : static_cast<int>(std::clamp<int64_t>(ix, 0, s.width - 1));
    const int y = s.wrapV ? WrapIndex(iy, s.height, s.pow2H)
                          : static_cast<int>(std::clamp<int64_t>(iy, 0, s.height - 1));
    return s.texels[static_cast<ptrdiff_t>(y) * s.width + x];
  }
  float fx = u * s.fw - 0.5f, fy = v * s.fh - 0.5f;
  int x0, x1, y0, y1;
  uint32_t wx, wy;
  if (s.wrapU) {
    const int64_t ix = FloorToInt(Sane(fx, LIMIT) * 256.0f);
    wx = static_cast<uint32_t>(ix & 255);
    x0 = WrapIndex(ix >> 8, s.width, s.pow2W);
    x1 = x0 + 1 == s.width ? 0 : x0 + 1;
  } else {
    fx = Sane(fx, LIMIT);
    fx = fx > 0.0f ? (fx < s.fw - 1.0f ? fx : s.fw - 1.0f) : 0.0f;
    const int ix = static_cast<int>(fx * 256.0f);
    wx = static_cast<uint32_t>(ix & 255);
    x0 = ix >> 8;
    x1 = x0 + 1 < s.width ? x0 + 1 : x0;
  }
  if (s.wrapV) {
    const int64_t iy = FloorToInt(Sane(fy, LIMIT) * 256.0f);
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
  return Lerp(Lerp(r0[x0], r0[x1], wx), Lerp(r1[x0], r1[x1], wx), wy);
}

RASTER_INLINE int32_t FloorToInt32(float f) {
  const int32_t i = static_cast<int32_t>(f);
  return i - (f < static_cast<float>(i) ? 1 : 0);
}

// Bilinear, wrapped, power-of-two sizes: the common texture of the game.
RASTER_INLINE uint32_t SampleRepeat(const Sampler& s, float u, float v) {
  constexpr float LIMIT = 1073741824.0f;  // 2^30 in 1/256 texels
  const int32_t ix = FloorToInt32(Sane(u * s.fw * 256.0f - 128.0f, LIMIT));
  const int32_t iy = FloorToInt32(Sane(v * s.fh * 256.0f - 128.0f, LIMIT));
  const uint32_t x0 = static_cast<uint32_t>(ix >> 8) & s.maskW, x1 = (x0 + 1) & s.maskW;
  const uint32_t y0 = static_cast<uint32_t>(iy >> 8) & s.maskH, y1 = (y0 + 1) & s.maskH;
  const uint32_t* r0 = s.texels + (y0 << s.shiftW);
  const uint32_t* r1 = s.texels + (y1 << s.shiftW);
  const uint32_t wx = static_cast<uint32_t>(ix) & 255, wy = static_cast<uint32_t>(iy) & 255;
  return Lerp(Lerp(r0[x0], r0[x1], wx), Lerp(r1[x0], r1[x1], wx), wy);
}

template <unsigned F>
RASTER_INLINE uint32_t SampleAs(const Sampler& s, float u, float v) {
  if constexpr ((F & F_REPEAT) != 0)
    return SampleRepeat(s, u, v);
  else
    return Sample(s, u, v);
}

RASTER_INLINE uint32_t BlendFactorValue(uint32_t factor, uint32_t sc, uint32_t sa, uint32_t dc,
                                 uint32_t fallback) {
  switch (factor) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SrcColor: return sc;
    case BlendFactor::InvSrcColor: return 255 - sc;
    case BlendFactor::SrcAlpha: return sa;
    case BlendFactor::InvSrcAlpha: return 255 - sa;
    case BlendFactor::DestAlpha: return 255;
    case BlendFactor::InvDestAlpha: return 0;
    case BlendFactor::DestColor: return dc;
    case BlendFactor::InvDestColor: return 255 - dc;
    default: return fallback;
  }
}

RASTER_INLINE uint32_t BlendChannel(uint32_t srcFactor, uint32_t dstFactor, uint32_t s, uint32_t sa,
                             uint32_t d) {
  const uint32_t fs = BlendFactorValue(srcFactor, s, sa, d, 255);
  const uint32_t fd = BlendFactorValue(dstFactor, s, sa, d, 0);
  return std::min(Mul255(s, fs) + Mul255(d, fd), 255u);
}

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

template <unsigned F>
void DrawSpan(const DrawContext& c, const TriangleSetup& t, int y, int x0, int x1) {
  const float sx = static_cast<float>(x0) - t.ox;
  const float sy = static_cast<float>(y) - t.oy;
  auto start = [&](const Plane& p) { return p.v0 + p.dx * sx + p.dy * sy; };

  const int n = x1 - x0;
  int32_t ca, cr, cg, cb, da, dr, dg, db;
  SpanRamp(t.colour[0], sx, sy, n, ca, da);
  SpanRamp(t.colour[1], sx, sy, n, cr, dr);
  SpanRamp(t.colour[2], sx, sy, n, cg, dg);
  SpanRamp(t.colour[3], sx, sy, n, cb, db);
  int32_t fog = 0, dfog = 0;
  if constexpr ((F & F_FOG) != 0) SpanRamp(t.fog, sx, sy, n, fog, dfog);
  float w = 1.0f, dw = 0.0f;
  if constexpr ((F & F_PERSP) != 0) {
    w = start(t.w);
    dw = t.w.dx;
  }
  float u0 = 0, v0 = 0, du0 = 0, dv0 = 0, u1 = 0, v1 = 0, du1 = 0, dv1 = 0;
  if constexpr ((F & F_TEX0) != 0) {
    u0 = start(t.u[0]);
    v0 = start(t.v[0]);
    du0 = t.u[0].dx;
    dv0 = t.v[0].dx;
  }
  if constexpr ((F & F_TEX1) != 0) {
    u1 = start(t.u[1]);
    v1 = start(t.v[1]);
    du1 = t.u[1].dx;
    dv1 = t.v[1].dx;
  }

  int64_t depth = 0;
  const int64_t ddepth = t.depthDx;
  uint16_t* depth16 = nullptr;
  uint32_t* depth32 = nullptr;
  if constexpr ((F & F_DEPTH) != 0) {
    const __int128 d = static_cast<__int128>(t.depthRef) +
                       static_cast<__int128>(t.depthDx) * (x0 - t.depthX) +
                       static_cast<__int128>(t.depthDy) * (y - t.depthY);
    constexpr __int128 LIMIT = static_cast<__int128>(1) << 61;
    depth = static_cast<int64_t>(d > LIMIT ? LIMIT : d < -LIMIT ? -LIMIT : d);
    if (c.depthFormat == DepthFormat::D16)
      depth16 = raster::DepthRow16(c.target, y);
    else
      depth32 = raster::DepthRow32(c.target, y);
  }
  uint16_t* row = raster::ColourRow(c.target, y);
  const int stages = c.stageCount;

  for (int x = x0; x < x1; ++x, ca += da, cr += dr, cg += dg, cb += db, fog += dfog, w += dw,
           u0 += du0, v0 += dv0, u1 += du1, v1 += dv1, depth += ddepth) {
    uint32_t z = 0;
    if constexpr ((F & F_DEPTH) != 0) {
      z = raster::DepthFromFixed(depth, c.depthFormat);
      const uint32_t stored = depth16 != nullptr ? depth16[x] : depth32[x];
      if (!Compare(c.depthFunc, z, stored)) continue;
    }

    const uint32_t diffuse = (static_cast<uint32_t>(ca & 0xFF0000) << 8) |
                             static_cast<uint32_t>(cr & 0xFF0000) |
                             (static_cast<uint32_t>(cg >> 8) & 0xFF00) |
                             static_cast<uint32_t>(cb >> 16);
    uint32_t colour = diffuse;
    if (stages > 0) {
      float q = 1.0f;
      if constexpr ((F & F_PERSP) != 0) q = w > 0.0f ? 1.0f / w : 0.0f;
      uint32_t texel0 = 0xFFFFFFFFu;
      if constexpr ((F & F_TEX0) != 0) texel0 = SampleAs<F>(c.sampler[0], u0 * q, v0 * q);
      colour = RunStage(c.stage[0], diffuse, diffuse, texel0);
      if (stages > 1) {
        uint32_t texel1 = 0xFFFFFFFFu;
        if constexpr ((F & F_TEX1) != 0) texel1 = SampleAs<F>(c.sampler[1], u1 * q, v1 * q);
        colour = RunStage(c.stage[1], diffuse, colour, texel1);
      }
    }

    uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const uint32_t a = colour >> 24;
    if constexpr ((F & F_FOG) != 0) {
      const uint32_t f = static_cast<uint32_t>(fog >> 16), nf = 255 - f;
      r = raster::Div255(r * f + c.fogR * nf);
      g = raster::Div255(g * f + c.fogG * nf);
      b = raster::Div255(b * f + c.fogB * nf);
    }
    if constexpr ((F & F_ATEST) != 0) {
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

template <size_t... I>
constexpr std::array<SpanFn, sizeof...(I)> MakeSpanTable(std::index_sequence<I...>) {
  return {{&DrawSpan<static_cast<unsigned>(I)>...}};
}

constexpr std::array<SpanFn, F_COUNT> SPAN_TABLE =
    MakeSpanTable(std::make_index_sequence<F_COUNT>{});

// ceil(n / d) for d > 0, with the remainder e = q * d - n in [0, d).
struct EdgeStep {
  int64_t x = 0;    // first pixel column at or right of the edge
  int64_t err = 0;  // x * den - num
  int64_t den = 1;
  int64_t stepQ = 0, stepR = 0;

  // Edge from (xa, ya) to (xb, yb) in subpixels, ya < yb, starting at row y.
  void Init(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t y) {
    const int64_t dy = yb - ya, dx = xb - xa;
    den = dy * SUBPIXEL_ONE;
    const int64_t num = xa * dy + (y * SUBPIXEL_ONE - ya) * dx;
    x = num / den + (num % den > 0 ? 1 : 0);
    err = x * den - num;
    const int64_t step = SUBPIXEL_ONE * dx;  // numerator change per row
    stepQ = step / den - (step % den < 0 ? 1 : 0);
    stepR = step - stepQ * den;  // in [0, den)
  }
  void Next() {
    x += stepQ;
    err -= stepR;
    if (err < 0) {
      x += 1;
      err += den;
    }
  }
};

struct SnappedVertex {
  int64_t x, y;
  const RasterVertex* v;
};

int64_t Snap(float f) {
  const double d = std::clamp(static_cast<double>(f), -MAX_COORD, MAX_COORD);
  return static_cast<int64_t>(std::llround(d * static_cast<double>(SUBPIXEL_ONE)));
}

bool VertexBefore(const RasterVertex* a, const RasterVertex* b) {
  if (a->y != b->y) return a->y < b->y;
  if (a->x != b->x) return a->x < b->x;
  return std::memcmp(a, b, sizeof(RasterVertex)) < 0;
}

float Channel(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFF); }

}  // namespace

// Resolves the states once per draw into the span context and template bits.
struct Rasterizer::Impl {
  static void Draw(Rasterizer& r, const RasterVertex* verts, uint32_t count);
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
        case StageOp::SelectArg2: outOp = OP_SELECT; outA1 = outA2; break;
        case StageOp::Modulate: outOp = OP_MODULATE; break;
        case StageOp::Add: outOp = OP_ADD; break;
        default: outOp = OP_SELECT; break;
      }
    };
    StageProgram& p = c.stage[s];
    canon(st[StageStateId::ColorOp], st[StageStateId::ColorArg1], st[StageStateId::ColorArg2],
          p.colourOp, p.colourArg1, p.colourArg2);
    if (st[StageStateId::AlphaOp] == StageOp::Disable) {
      p.alphaOp = OP_SELECT;
      p.alphaArg1 = p.alphaArg2 = arg(StageArg::Current);
    } else {
      canon(st[StageStateId::AlphaOp], st[StageStateId::AlphaArg1], st[StageStateId::AlphaArg2],
            p.alphaOp, p.alphaArg1, p.alphaArg2);
    }
    const bool usesTexture =
        p.colourArg1 == StageArg::Texture ||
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
      while ((1 << sm.shiftW) < tex->width) ++sm.shiftW;
      if (!(sm.linear && sm.wrapU && sm.wrapV && sm.pow2W && sm.pow2H)) repeatAll = false;
      flags |= s == 0 ? F_TEX0 : F_TEX1;
      coordSet[s] = (st[StageStateId::TexCoordIndex] & 0xFFFF) == 1 ? 1 : 0;
    }
    c.stageCount = s + 1;
  }

  if (repeatAll && (flags & (F_TEX0 | F_TEX1)) != 0) flags |= F_REPEAT;
  const bool perspectiveState = rs[RenderStateId::TexturePerspective] != 0;
  const bool textured = (flags & (F_TEX0 | F_TEX1)) != 0;
  const SpanFn affineSpan = SPAN_TABLE[flags];
  const SpanFn perspSpan = SPAN_TABLE[flags | F_PERSP];
  const RasterRect vp = c.viewport;
  if (vp.x1 >= vp.x2 || vp.y1 >= vp.y2) return;

  for (uint32_t i = 0; i + 3 <= count; i += 3) {
    const RasterVertex* tri[3] = {&verts[i], &verts[i + 1], &verts[i + 2]};
    bool finite = true;
    for (const RasterVertex* v : tri) finite = finite && std::isfinite(v->x) && std::isfinite(v->y);
    if (!finite) continue;
    // Canonical order: by y, then x, then the remaining bytes.
    if (VertexBefore(tri[1], tri[0])) std::swap(tri[0], tri[1]);
    if (VertexBefore(tri[2], tri[1])) std::swap(tri[1], tri[2]);
    if (VertexBefore(tri[1], tri[0])) std::swap(tri[0], tri[1]);

    SnappedVertex s[3];
    for (int k = 0; k < 3; ++k) s[k] = {Snap(tri[k]->x), Snap(tri[k]->y), tri[k]};
    const int64_t area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    if (area == 0) continue;

    // Rows whose centre lies in [y0, y2), clipped to the viewport.
    auto ceilRow = [](int64_t ys) {
      return ys >= 0 ? (ys + SUBPIXEL_ONE - 1) >> SUBPIXEL_BITS : -((-ys) >> SUBPIXEL_BITS);
    };
    const int64_t rowTop = std::max<int64_t>(ceilRow(s[0].y), vp.y1);
    const int64_t rowMid = ceilRow(s[1].y);
    const int64_t rowEnd = std::min<int64_t>(ceilRow(s[2].y), vp.y2);
    if (rowTop >= rowEnd) continue;
    // Quick reject: bounding box outside the viewport.
    const int64_t minX = std::min({s[0].x, s[1].x, s[2].x});
    const int64_t maxX = std::max({s[0].x, s[1].x, s[2].x});
    if ((maxX >> SUBPIXEL_BITS) + 1 <= vp.x1 || (minX >> SUBPIXEL_BITS) - 1 >= vp.x2) continue;

    ++r.stats_.triangles;

    // Planes from the vertex values, relative to the first vertex.
    TriangleSetup t;
    const RasterVertex& a = *tri[0];
    const RasterVertex& b = *tri[1];
    const RasterVertex& cv = *tri[2];
    const double x10 = static_cast<double>(b.x) - a.x, y10 = static_cast<double>(b.y) - a.y;
    const double x20 = static_cast<double>(cv.x) - a.x, y20 = static_cast<double>(cv.y) - a.y;
    const double det = x10 * y20 - x20 * y10;
    const double inv = det != 0.0 ? 1.0 / det : 0.0;
    auto gradients = [&](double v0, double v1, double v2, double& gx, double& gy) {
      const double d1 = v1 - v0, d2 = v2 - v0;
      gx = (d1 * y20 - d2 * y10) * inv;
      gy = (d2 * x10 - d1 * x20) * inv;
      if (!std::isfinite(gx) || !std::isfinite(gy)) gx = gy = 0.0;
    };
    auto plane = [&](double v0, double v1, double v2) {
      double gx, gy;
      gradients(v0, v1, v2, gx, gy);
      Plane p;
      p.v0 = static_cast<float>(v0);
      p.dx = static_cast<float>(gx);
      p.dy = static_cast<float>(gy);
      return p;
    };
    t.ox = a.x;
    t.oy = a.y;
    for (int k = 0; k < 4; ++k) {
      const int shift = 24 - 8 * k;
      t.colour[k] = plane(Channel(a.diffuse, shift), Channel(b.diffuse, shift),
                          Channel(cv.diffuse, shift));
    }
    if (flags & F_FOG) t.fog = plane(Channel(a.specular, 24), Channel(b.specular, 24),
                                     Channel(cv.specular, 24));

    bool persp = false;
    if (textured) {
      persp = perspectiveState && a.rhw > 0.0f && b.rhw > 0.0f && cv.rhw > 0.0f &&
              std::isfinite(a.rhw) && std::isfinite(b.rhw) && std::isfinite(cv.rhw) &&
              !(a.rhw == b.rhw && b.rhw == cv.rhw);
      const double wa = persp ? a.rhw : 1.0, wb = persp ? b.rhw : 1.0, wc = persp ? cv.rhw : 1.0;
      if (persp) t.w = plane(wa, wb, wc);
      for (int st = 0; st < 2; ++st) {
        if (!(flags & (st == 0 ? F_TEX0 : F_TEX1))) continue;
        const bool second = coordSet[st] == 1;
        auto uOf = [&](const RasterVertex& v) { return second ? v.u1 : v.u0; };
        auto vOf = [&](const RasterVertex& v) { return second ? v.v1 : v.v0; };
        t.u[st] = plane(uOf(a) * wa, uOf(b) * wb, uOf(cv) * wc);
        t.v[st] = plane(vOf(a) * wa, vOf(b) * wb, vOf(cv) * wc);
      }
    }

    if (flags & F_DEPTH) {
      auto zOf = [](float z) { return std::isnan(z) ? 1.0 : std::clamp<double>(z, -16.0, 17.0); };
      double gx, gy;
      gradients(zOf(a.z), zOf(b.z), zOf(cv.z), gx, gy);
      constexpr double ONE = static_cast<double>(raster::DEPTH_ONE);
      constexpr double GMAX = 70368744177664.0;  // 2^46: 64 z per pixel
      t.depthX = static_cast<int>(std::floor(std::clamp<double>(a.x, -MAX_COORD, MAX_COORD)));
      t.depthY = static_cast<int>(std::floor(std::clamp<double>(a.y, -MAX_COORD, MAX_COORD)));
      const double zref = zOf(a.z) + gx * (t.depthX - static_cast<double>(a.x)) +
                          gy * (t.depthY - static_cast<double>(a.y));
      t.depthRef = static_cast<int64_t>(std::llround(std::clamp(zref, -32.0, 33.0) * ONE));
      t.depthDx = static_cast<int64_t>(std::llround(std::clamp(gx * ONE, -GMAX, GMAX)));
      t.depthDy = static_cast<int64_t>(std::llround(std::clamp(gy * ONE, -GMAX, GMAX)));
    } else {
      t.depthRef = t.depthDx = t.depthDy = 0;
      t.depthX = t.depthY = 0;
    }

    const SpanFn span = persp ? perspSpan : affineSpan;
    // The long edge 0-2 is on the left when vertex 1 lies right of it.
    const bool longLeft = area > 0;
    EdgeStep longEdge, shortEdge;
    longEdge.Init(s[0].x, s[0].y, s[2].x, s[2].y, rowTop);
    auto drawRows = [&](int64_t from, int64_t to) {
      for (int64_t y = from; y < to; ++y) {
        int64_t xl = longLeft ? longEdge.x : shortEdge.x;
        int64_t xr = longLeft ? shortEdge.x : longEdge.x;
        xl = std::max<int64_t>(xl, vp.x1);
        xr = std::min<int64_t>(xr, vp.x2);
        if (xl < xr) {
          r.stats_.pixels += static_cast<uint64_t>(xr - xl);
          span(c, t, static_cast<int>(y), static_cast<int>(xl), static_cast<int>(xr));
        }
        longEdge.Next();
        shortEdge.Next();
      }
    };
    const int64_t upperEnd = std::min(rowMid, rowEnd);
    if (rowTop < upperEnd) {
      shortEdge.Init(s[0].x, s[0].y, s[1].x, s[1].y, rowTop);
      drawRows(rowTop, upperEnd);
    }
    const int64_t lowerStart = std::max(rowMid, rowTop);
    if (lowerStart < rowEnd) {
      shortEdge.Init(s[1].x, s[1].y, s[2].x, s[2].y, lowerStart);
      drawRows(lowerStart, rowEnd);
    }
  }
}

void Rasterizer::DrawTriangleList(const void* vertices, uint32_t vertexCount) {
  if (vertices == nullptr || vertexCount < 3 || target_.colour == nullptr) return;
  Impl::Draw(*this, static_cast<const RasterVertex*>(vertices), vertexCount);
}

}  // namespace platform
