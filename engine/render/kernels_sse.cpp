// The SSE kernel family: rigid members on blocks of four positions and four planes (eight vertices
// per step), deforming members four vertices at a time on the plain positions. SSE2 intrinsics on
// x86-64, the same lane arithmetic in plain C++ elsewhere. Rounding is the program's (to nearest).
#include <cmath>
#include <cstring>

#include "engine/render/aligned_array.h"
#include "engine/render/kernel_common.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define ZARNGEN_KERNELS_SSE2 1
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ZARNGEN_HOT_INLINE inline __attribute__((always_inline))
#define ZARNGEN_HOT_INLINE_LAMBDA __attribute__((always_inline))
// Hot loops start at a cache-line boundary, so that their speed does not follow the code placed before.
#define ZARNGEN_LINE_ALIGNED __attribute__((aligned(64)))
#else
#define ZARNGEN_LINE_ALIGNED
#define ZARNGEN_HOT_INLINE_LAMBDA
#define ZARNGEN_HOT_INLINE inline
#endif

namespace Zarngen {

namespace kernels {

// ---- four-lane vectors -------------------------------------------------------------------------

#ifdef ZARNGEN_KERNELS_SSE2
struct V {
    __m128 v;
};
inline V LoadU(const float* p) {
    return {_mm_loadu_ps(p)};
}
inline V Splat(float x) {
    return {_mm_set1_ps(x)};
}
inline V Zero() {
    return {_mm_setzero_ps()};
}
inline V operator+(V a, V b) {
    return {_mm_add_ps(a.v, b.v)};
}
inline V operator-(V a, V b) {
    return {_mm_sub_ps(a.v, b.v)};
}
inline V operator*(V a, V b) {
    return {_mm_mul_ps(a.v, b.v)};
}
inline unsigned LessMask(V a, V b) {
    return unsigned(_mm_movemask_ps(_mm_cmplt_ps(a.v, b.v)));
}
inline unsigned GreaterMask(V a, V b) {
    return unsigned(_mm_movemask_ps(_mm_cmpgt_ps(a.v, b.v)));
}
inline unsigned GreaterEqualMask(V a, V b) {
    return unsigned(_mm_movemask_ps(_mm_cmpge_ps(a.v, b.v)));
}
inline V Rcp(V a) {
    return {_mm_rcp_ps(a.v)};
}
inline void StoreU(float* p, V a) {
    _mm_storeu_ps(p, a.v);
}
// Lane masks (all bits set where the comparison holds) and code bits in the lanes.
inline V Less(V a, V b) {
    return {_mm_cmplt_ps(a.v, b.v)};
}
inline V Greater(V a, V b) {
    return {_mm_cmpgt_ps(a.v, b.v)};
}
inline V operator|(V a, V b) {
    return {_mm_or_ps(a.v, b.v)};
}
inline V BitWhere(V mask, uint32_t bit) {
    return {_mm_and_ps(mask.v, _mm_castsi128_ps(_mm_set1_epi32(int(bit))))};
}
// The low bytes of the lanes of lo, then of hi (lanes hold values below 128).
inline uint64_t PackBytes(V lo, V hi) {
    const __m128i words = _mm_packs_epi32(_mm_castps_si128(lo.v), _mm_castps_si128(hi.v));
    return uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
}
inline void Transpose(V& a, V& b, V& c, V& d) {
    _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v);
}
// Sign bits of the lanes (-0 and negative not-a-numbers included).
inline unsigned SignMask(V a) {
    return unsigned(_mm_movemask_ps(a.v));
}
inline V RSqrt(V a) {
    return {_mm_rsqrt_ps(a.v)};
}
inline V operator&(V a, V b) {
    return {_mm_and_ps(a.v, b.v)};
}
// Lanes where a != b (or either is not a number).
inline V NotEqual(V a, V b) {
    return {_mm_cmpneq_ps(a.v, b.v)};
}
// Lanes whose bits are not all zero.
inline V NonZeroBits(V a) {
    const __m128i zero = _mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_setzero_si128());
    return {_mm_andnot_ps(_mm_castsi128_ps(zero), _mm_castsi128_ps(_mm_set1_epi32(-1)))};
}
// a where the mask is set, else b.
inline V Select(V mask, V a, V b) {
    return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
}
// The lane with bits 0xFFFFFFFF in w, zero in x, y and z.
inline V TouchedLane() {
    return {_mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0))};
}
// Four consecutive 12-byte positions into x, y and z lanes.
inline void LoadPositions(const CVector3* p, V& x, V& y, V& z) {
    const float* f = &p->x;
    const __m128 a = _mm_loadu_ps(f);                                 // x0 y0 z0 x1
    const __m128 b = _mm_loadu_ps(f + 4);                             // y1 z1 x2 y2
    const __m128 c = _mm_loadu_ps(f + 8);                             // z2 x3 y3 z3
    const __m128 tx = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 2, 3, 0));  // x0 x1 x2 x2
    const __m128 tx2 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)); // x2 x2 x3 x3
    x.v = _mm_shuffle_ps(tx, tx2, _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 ty = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));  // y0 y0 y1 y1
    const __m128 ty2 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)); // y2 y2 y3 y3
    y.v = _mm_shuffle_ps(ty, ty2, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 tz = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));  // z0 z0 z1 z1
    const __m128 tz2 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)); // z2 z2 z3 z3
    z.v = _mm_shuffle_ps(tz, tz2, _MM_SHUFFLE(2, 0, 2, 0));
}
#else
struct V {
    float v[4];
};
inline V LoadU(const float* p) {
    return {{p[0], p[1], p[2], p[3]}};
}
inline V Splat(float x) {
    return {{x, x, x, x}};
}
inline V Zero() {
    return Splat(0.0f);
}
#define ZARNGEN_LANES(op)                                                                                    \
    V r;                                                                                                     \
    for (int i = 0; i < 4; ++i)                                                                              \
        r.v[i] = op;                                                                                         \
    return r
inline V operator+(V a, V b) {
    ZARNGEN_LANES(a.v[i] + b.v[i]);
}
inline V operator-(V a, V b) {
    ZARNGEN_LANES(a.v[i] - b.v[i]);
}
inline V operator*(V a, V b) {
    ZARNGEN_LANES(a.v[i] * b.v[i]);
}
inline V Rcp(V a) {
    ZARNGEN_LANES(ReciprocalEstimateSse(a.v[i]));
}
#undef ZARNGEN_LANES
inline unsigned LessMask(V a, V b) {
    unsigned m = 0;
    for (int i = 0; i < 4; ++i)
        m |= unsigned(a.v[i] < b.v[i]) << i;
    return m;
}
inline unsigned GreaterMask(V a, V b) {
    return LessMask(b, a);
}
inline unsigned GreaterEqualMask(V a, V b) {
    unsigned m = 0;
    for (int i = 0; i < 4; ++i)
        m |= unsigned(a.v[i] >= b.v[i]) << i;
    return m;
}
inline void StoreU(float* p, V a) {
    std::memcpy(p, a.v, sizeof a.v);
}
inline V MaskOf(bool (*test)(float, float), V a, V b) {
    V r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = std::bit_cast<float>(test(a.v[i], b.v[i]) ? 0xFFFFFFFFu : 0u);
    return r;
}
inline V Less(V a, V b) {
    return MaskOf([](float x, float y) { return x < y; }, a, b);
}
inline V Greater(V a, V b) {
    return MaskOf([](float x, float y) { return x > y; }, a, b);
}
inline V operator|(V a, V b) {
    V r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(a.v[i]) | std::bit_cast<uint32_t>(b.v[i]));
    return r;
}
inline V BitWhere(V mask, uint32_t bit) {
    V r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(mask.v[i]) & bit);
    return r;
}
inline uint64_t PackBytes(V lo, V hi) {
    uint64_t bytes = 0;
    for (int i = 0; i < 4; ++i) {
        bytes |= uint64_t(std::bit_cast<uint32_t>(lo.v[i]) & 0xFF) << (8 * i);
        bytes |= uint64_t(std::bit_cast<uint32_t>(hi.v[i]) & 0xFF) << (8 * (i + 4));
    }
    return bytes;
}
inline void Transpose(V& a, V& b, V& c, V& d) {
    V* rows[4] = {&a, &b, &c, &d};
    float m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = rows[j]->v[i];
    for (int i = 0; i < 4; ++i)
        std::memcpy(rows[i]->v, m[i], sizeof m[i]);
}
inline void LoadPositions(const CVector3* p, V& x, V& y, V& z) {
    for (int i = 0; i < 4; ++i) {
        x.v[i] = p[i].x;
        y.v[i] = p[i].y;
        z.v[i] = p[i].z;
    }
}
inline unsigned SignMask(V a) {
    unsigned m = 0;
    for (int i = 0; i < 4; ++i)
        m |= unsigned(std::signbit(a.v[i])) << i;
    return m;
}
inline V RSqrt(V a) {
    V r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = ReciprocalSqrtEstimateSse(a.v[i]);
    return r;
}
inline V operator&(V a, V b) {
    V r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(a.v[i]) & std::bit_cast<uint32_t>(b.v[i]));
    return r;
}
inline V NotEqual(V a, V b) {
    return MaskOf([](float x, float y) { return x != y; }, a, b);
}
inline V NonZeroBits(V a) {
    V r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(a.v[i]) != 0 ? 0xFFFFFFFFu : 0u);
    return r;
}
inline V Select(V mask, V a, V b) {
    V r;
    for (int i = 0; i < 4; ++i) {
        const uint32_t m = std::bit_cast<uint32_t>(mask.v[i]);
        r.v[i] = std::bit_cast<float>((std::bit_cast<uint32_t>(a.v[i]) & m) |
                                      (std::bit_cast<uint32_t>(b.v[i]) & ~m));
    }
    return r;
}
inline V TouchedLane() {
    return {{0.0f, 0.0f, 0.0f, std::bit_cast<float>(0xFFFFFFFFu)}};
}
#endif

// Estimates, x87 tie rules for the rigid members.
struct Sse {
    static constexpr PyramidForm QUERY_FORM = PyramidForm::Sse;
    static float Recip(float x) { return ReciprocalEstimateSse(x); }
    static float RSqrt(float x) { return ReciprocalSqrtEstimateSse(x); }
    static Scratch scratch;
};
Scratch Sse::scratch;

namespace {

constexpr uint32_t POSITION_BLOCK_FLOATS = 12;
constexpr uint32_t PLANE_BLOCK_FLOATS = 16;

// Blocks made here for views that carry none: laid out as the render mesh lays out its own.
AlignedArray<float> g_positionBlocks;
AlignedArray<float> g_planeBlocks;

uint64_t BitsOf(unsigned mask) {
    uint64_t bits;
    std::memcpy(&bits, ByteToBitsTable[mask & 0xFF], 8);
    return bits;
}

uint32_t FourBitsOf(unsigned mask) {
    uint32_t bits;
    std::memcpy(&bits, ByteToBitsTable[mask & 0xF], 4);
    return bits;
}

void Reserve(AlignedArray<float>& array, size_t floats) {
    if (array.Count() < floats) array.Rebuild(floats + floats / 2, 0.0f);
}

// Position blocks of the view, or made: the last block filled with copies of the last position and
// an odd block count made even with a block of copies of position 0.
const float* PositionBlocks(const RenderMeshView& mesh) {
    if (mesh.positionBlocks) return mesh.positionBlocks;
    const uint32_t blocks = ((mesh.vertexCount + 7) / 8) * 2;
    Reserve(g_positionBlocks, size_t(blocks) * POSITION_BLOCK_FLOATS);
    float* out = g_positionBlocks.Data();
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t lane = 0; lane < 4; ++lane) {
            uint32_t i = 4 * b + lane;
            if (i >= mesh.vertexCount) i = 4 * b < mesh.vertexCount ? mesh.vertexCount - 1 : 0;
            const CVector3& p = mesh.positions[i];
            out[b * POSITION_BLOCK_FLOATS + lane] = p.x;
            out[b * POSITION_BLOCK_FLOATS + 4 + lane] = p.y;
            out[b * POSITION_BLOCK_FLOATS + 8 + lane] = p.z;
        }
    }
    return out;
}

// Plane blocks of the view, or made: filler faces never face the camera.
const float* PlaneBlocks(const RenderMeshView& mesh) {
    if (mesh.planeBlocks) return mesh.planeBlocks;
    const uint32_t blocks = (mesh.faceCount + 3) / 4;
    Reserve(g_planeBlocks, size_t(blocks) * PLANE_BLOCK_FLOATS);
    float* out = g_planeBlocks.Data();
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const uint32_t f = 4 * b + lane;
            const float filler[4] = {0.0f, 0.0f, 0.0f, 3.4028235e38f};
            const float* plane = f < mesh.faceCount ? mesh.facePlanes + 4 * size_t(f) : filler;
            for (int k = 0; k < 4; ++k)
                out[b * PLANE_BLOCK_FLOATS + 4 * k + lane] = plane[k];
        }
    }
    return out;
}

// Four 16-byte records from four row vectors, the records at or beyond `count` left unwritten.
inline void StoreRecords(float* records, V a, V b, V c, V d, uint32_t first, uint32_t count) {
    Transpose(a, b, c, d);
    float* out = records + 4 * size_t(first);
    const uint32_t valid = count - first;
    StoreU(out, a);
    if (valid > 1) StoreU(out + 4, b);
    if (valid > 2) StoreU(out + 8, c);
    if (valid > 3) StoreU(out + 12, d);
}

void LoadRecords(const float* records, V& a, V& b, V& c, V& d, uint32_t first, uint32_t count) {
    const float* in = records + 4 * size_t(first);
    const uint32_t valid = count - first;
    a = LoadU(in);
    b = valid > 1 ? LoadU(in + 4) : a;
    c = valid > 2 ? LoadU(in + 8) : a;
    d = valid > 3 ? LoadU(in + 12) : a;
    Transpose(a, b, c, d);
}

// The code bytes of vertices [first, first + 4) that exist, as a word (missing ones 0).
uint32_t GroupCodes(const uint8_t* codes, uint32_t first, uint32_t count) {
    uint32_t word = 0;
    if (count - first >= 4) {
        std::memcpy(&word, codes + first, 4);
    } else {
        for (uint32_t i = first; i < count; ++i)
            word |= uint32_t(codes[i]) << (8 * (i - first));
    }
    return word;
}

void StoreCodes(uint8_t* codes, uint64_t bytes, uint32_t first, uint32_t count) {
    const uint32_t valid = count - first;
    if (valid >= 8) {
        std::memcpy(codes + first, &bytes, 8);
        return;
    }
    for (uint32_t i = 0; i < valid; ++i)
        codes[first + i] = uint8_t(bytes >> (8 * i));
}

struct Rows {
    V r[3][3];
    V t[3];
    explicit Rows(const Scratch& s) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r[i][j] = Splat(s.r[i][j]);
            t[i] = Splat(s.t[i]);
        }
    }
    V Row(int i, V x, V y, V z) const { return r[i][0] * x + r[i][1] * y + r[i][2] * z + t[i]; }
};

// Eight vertices per step from the blocks: camera-space records, code bytes, AND and OR.
void CodeBlocks(CMeshPipeline& p, const CCamera& camera, const RenderMeshView& mesh, uint32_t& andCode,
                uint32_t& orCode) {
    const Rows rows(Sse::scratch);
    const V nearPlane = Splat(camera.nearPlane), farPlane = Splat(camera.farPlane);
    const V s1 = Splat(camera.slopeLeft), s4 = Splat(camera.slopeRight), s2 = Splat(camera.slopeTop),
            s8 = Splat(camera.slopeBottom);
    const float* blocks = PositionBlocks(mesh);
    float* records = &p.viewVertices.Data()->x;
    uint8_t* codes = p.vertexCodes.Data();
    const uint32_t count = mesh.vertexCount;
    uint64_t all = ~uint64_t(0), any = 0;
    // Codes of the four vertices of one block; their records are written when the block holds one.
    const auto codeBlock = [&](uint32_t block) ZARNGEN_HOT_INLINE_LAMBDA {
        const float* b = blocks + size_t(block) * POSITION_BLOCK_FLOATS;
        const V px = LoadU(b), py = LoadU(b + 4), pz = LoadU(b + 8);
        const V x = rows.Row(0, px, py, pz), y = rows.Row(1, px, py, pz), z = rows.Row(2, px, py, pz);
        const V sides = BitWhere(Less(x, z * s1), CLIP_LEFT) | BitWhere(Less(y, z * s2), CLIP_TOP) |
                        BitWhere(Greater(x, z * s4), CLIP_RIGHT) | BitWhere(Greater(y, z * s8), CLIP_BOTTOM);
        const V depth = BitWhere(Less(z, nearPlane), CLIP_NEAR) | BitWhere(Greater(z, farPlane), CLIP_FAR);
        if (4 * block < count) StoreRecords(records, x, y, z, Zero(), 4 * block, count);
        return sides | depth;
    };
    for (uint32_t first = 0; first < count; first += 8) {
        const V low = codeBlock(first / 4);
        const uint64_t bytes = PackBytes(low, codeBlock(first / 4 + 1));
        all &= bytes;
        any |= bytes;
        StoreCodes(codes, bytes, first, count);
    }
    uint32_t a = 0xFF, o = 0;
    for (int i = 0; i < 8; ++i) {
        a &= uint32_t(all >> (8 * i)) & 0xFF;
        o |= uint32_t(any >> (8 * i)) & 0xFF;
    }
    andCode = a;
    orCode = o;
}

// Code bytes of the vertices as stage 1 left them: the cull reads them from here, so that the used bits
// it writes never feed a later face's loads (the plane bits do not change in stage 2).
AlignedArray<uint8_t> g_stageOneCodes;

// Marks the vertices of the front faces among `lanes` faces from `first` (bit k of `front`: face
// first + k). Inside: the codes become 0x80. Else a face whose three vertices share a plane bit is
// culled, the others get the OR of their vertices' codes with 0x80, and their vertices get 0x80 added
// to their stage-1 codes.
template <bool Inside>
inline void MarkFaces(uint8_t* codes, const uint8_t* planeCodes, uint8_t* faceCodes, const uint16_t* face,
                      uint32_t first, unsigned front) {
    for (; front; front &= front - 1) {
        const uint32_t lane = uint32_t(std::countr_zero(front));
        const uint16_t* f = face + 3 * lane;
        const uint32_t a = f[0], b = f[1], c = f[2];
        if (Inside) {
            codes[a] = CODE_USED;
            codes[b] = CODE_USED;
            codes[c] = CODE_USED;
            continue;
        }
        const uint32_t ca = planeCodes[a], cb = planeCodes[b], cc = planeCodes[c];
        if (ca & cb & cc & CODE_PLANES) continue;
        codes[a] = uint8_t(ca | CODE_USED);
        codes[b] = uint8_t(cb | CODE_USED);
        codes[c] = uint8_t(cc | CODE_USED);
        faceCodes[first + lane] = uint8_t(ca | cb | cc | CODE_USED);
    }
}

// The inside marking of eight whole faces: straight stores when all face the camera, else every face
// stores, the back faces into a sink, so that no branch follows the facing pattern.
inline void MarkEightInside(uint8_t* codes, const uint16_t* face, unsigned front) {
    if (front == 0xFF) {
        for (int k = 0; k < 24; ++k)
            codes[face[k]] = CODE_USED;
        return;
    }
    uint8_t sink[1];
    for (int k = 0; k < 8; ++k) {
        const bool kept = (front >> k) & 1;
        uint8_t* const base = kept ? codes : sink;
        const uint16_t* f = face + 3 * k;
        const uint32_t a = kept ? f[0] : 0u, b = kept ? f[1] : 0u, c = kept ? f[2] : 0u;
        base[a] = CODE_USED;
        base[b] = CODE_USED;
        base[c] = CODE_USED;
    }
}

// The crossing marking of eight whole faces without a branch per face: a face that is not kept
// stores into a sink. Returns the eight face codes.
inline uint64_t MarkEightCrossing(uint8_t* codes, const uint8_t* planeCodes, const uint16_t* face,
                                  unsigned front) {
    uint8_t sink[1];
    uint64_t faceWord = 0;
    for (int k = 0; k < 8; ++k) {
        const uint16_t* f = face + 3 * k;
        const uint32_t a = f[0], b = f[1], c = f[2];
        const uint32_t ca = planeCodes[a], cb = planeCodes[b], cc = planeCodes[c];
        const bool kept = ((front >> k) & 1) && !(ca & cb & cc & CODE_PLANES);
        uint8_t* const base = kept ? codes : sink;
        base[kept ? a : 0u] = uint8_t(ca | CODE_USED);
        base[kept ? b : 0u] = uint8_t(cb | CODE_USED);
        base[kept ? c : 0u] = uint8_t(cc | CODE_USED);
        const uint64_t code = kept ? (ca | cb | cc | CODE_USED) : uint32_t(CODE_CULLED);
        faceWord |= code << (8 * k);
    }
    return faceWord;
}

inline unsigned FrontMask(const float* block, V ex, V ey, V ez) {
    const V dot = LoadU(block) * ex + LoadU(block + 4) * ey + LoadU(block + 8) * ez;
    return GreaterMask(dot, LoadU(block + 12));
}

template <bool Inside>
ZARNGEN_LINE_ALIGNED void CullBlocks(CMeshPipeline& p, const CCamera& camera, const CTransform& node,
                                     const RenderMeshView& mesh) {
    p.eyeInObject = EyeInObject(camera, node);
    const V ex = Splat(p.eyeInObject.x), ey = Splat(p.eyeInObject.y), ez = Splat(p.eyeInObject.z);
    const float* blocks = PlaneBlocks(mesh);
    uint8_t* const codes = p.vertexCodes.Data();
    uint8_t* const faceCodes = p.faceCodes.Data();
    const uint16_t* const faces = mesh.faces;
    const uint32_t count = mesh.faceCount;
    const uint8_t* planeCodes = codes;
    if (!Inside) {
        if (g_stageOneCodes.Count() < mesh.vertexCount)
            g_stageOneCodes.Rebuild(mesh.vertexCount + mesh.vertexCount / 2, 0);
        std::memcpy(g_stageOneCodes.Data(), codes, mesh.vertexCount);
        planeCodes = g_stageOneCodes.Data();
    }
    // Eight whole faces (two plane blocks) per step, then the last blocks four faces at a time.
    uint32_t first = 0;
    for (; count - first >= 8; first += 8) {
        const float* b = blocks + size_t(first / 4) * PLANE_BLOCK_FLOATS;
        const unsigned front = FrontMask(b, ex, ey, ez) | FrontMask(b + PLANE_BLOCK_FLOATS, ex, ey, ez) << 4;
        uint64_t faceWord = Inside ? BitsOf(~front) << 6 : 0x4040404040404040u;
        if (front) {
            if (Inside)
                MarkEightInside(codes, faces + 3 * size_t(first), front);
            else
                faceWord = MarkEightCrossing(codes, planeCodes, faces + 3 * size_t(first), front);
        }
        std::memcpy(faceCodes + first, &faceWord, 8);
    }
    for (; first < count; first += 4) {
        const float* b = blocks + size_t(first / 4) * PLANE_BLOCK_FLOATS;
        unsigned front = FrontMask(b, ex, ey, ez);
        const uint32_t culled = Inside ? FourBitsOf(~front) << 6 : 0x40404040u;
        if (count - first >= 4) {
            std::memcpy(faceCodes + first, &culled, 4);
        } else {
            front &= (1u << (count - first)) - 1;
            for (uint32_t i = first; i < count; ++i)
                faceCodes[i] = uint8_t(culled >> (8 * (i - first)));
        }
        if (front) MarkFaces<Inside>(codes, planeCodes, faceCodes, faces + 3 * size_t(first), first, front);
    }
}

constexpr uint32_t USED_IN_GROUP = 0x80808080u;

// Groups of four vertices holding a used one, transformed and projected straight from the blocks.
void FusedBlocks(CMeshPipeline& p, const CCamera& camera, const RenderMeshView& mesh) {
    const Scratch& s = Sse::scratch;
    const float sx = camera.scaleX, sy = camera.scaleY;
    const V rx[4] = {Splat(s.r[0][0] * sx), Splat(s.r[0][1] * sx), Splat(s.r[0][2] * sx), Splat(s.t[0] * sx)};
    const V ry[4] = {Splat(s.r[1][0] * sy), Splat(s.r[1][1] * sy), Splat(s.r[1][2] * sy), Splat(s.t[1] * sy)};
    const V rz[4] = {Splat(s.r[2][0]), Splat(s.r[2][1]), Splat(s.r[2][2]), Splat(s.t[2])};
    const V cx = Splat(camera.centreX), cy = Splat(camera.centreY);
    const V depthA = Splat(camera.depthA), depthB = Splat(camera.depthB);
    const float* blocks = PositionBlocks(mesh);
    float* records = &p.screenVertices.Data()->x;
    const uint8_t* codes = p.vertexCodes.Data();
    const uint32_t count = mesh.vertexCount;
    for (uint32_t first = 0; first < count; first += 4) {
        if (!(GroupCodes(codes, first, count) & USED_IN_GROUP)) continue;
        const float* b = blocks + size_t(first / 4) * POSITION_BLOCK_FLOATS;
        const V px = LoadU(b), py = LoadU(b + 4), pz = LoadU(b + 8);
        const V z = rz[0] * px + rz[1] * py + rz[2] * pz + rz[3];
        const V rhw = Rcp(z);
        const V x = cx + rhw * (rx[0] * px + rx[1] * py + rx[2] * pz + rx[3]);
        const V y = cy + rhw * (ry[0] * px + ry[1] * py + ry[2] * pz + ry[3]);
        StoreRecords(records, x, y, depthA - rhw * depthB, rhw, first, count);
    }
}

// Stage 3 over groups of `group` vertices (4 rigid, 2 deforming): a group with a vertex that is used
// and not nearer than the near plane (`strict`), or with any used vertex, is projected whole.
void ProjectGroups(CMeshPipeline& p, const CCamera& camera, const RenderMeshView& mesh, bool pairs) {
    const V sx = Splat(camera.scaleX), sy = Splat(camera.scaleY);
    const V cx = Splat(camera.centreX), cy = Splat(camera.centreY);
    const V depthA = Splat(camera.depthA), depthB = Splat(camera.depthB);
    const float* view = &p.viewVertices.Data()->x;
    float* screen = &p.screenVertices.Data()->x;
    const uint8_t* codes = p.vertexCodes.Data();
    const uint32_t count = mesh.vertexCount;
    for (uint32_t first = 0; first < count; first += 4) {
        const uint32_t word = GroupCodes(codes, first, count);
        uint32_t pairMask = 0; // pairs of the group to write
        if (pairs) {
            // A vertex counts when (code & 0x90) == 0x80.
            const uint32_t projected = word & ~((word & 0x10101010u) << 3) & USED_IN_GROUP;
            pairMask = ((projected & 0x8080u) ? 1u : 0u) | ((projected & 0x80800000u) ? 2u : 0u);
            if (!pairMask) continue;
        } else if (!(word & USED_IN_GROUP)) {
            continue;
        }
        V x, y, z, w;
        LoadRecords(view, x, y, z, w, first, count);
        const V rhw = Rcp(z);
        V a = cx + rhw * (sx * x), b = cy + rhw * (sy * y), c = depthA - rhw * depthB, d = rhw;
        if (!pairs || pairMask == 3) {
            StoreRecords(screen, a, b, c, d, first, count);
            continue;
        }
        Transpose(a, b, c, d);
        const V lanes[4] = {a, b, c, d};
        for (uint32_t lane = 0; lane < 4 && first + lane < count; ++lane)
            if (pairMask & (1u << (lane / 2))) StoreU(screen + 4 * size_t(first + lane), lanes[lane]);
    }
}

// Deforming members: four vertices at a time on the plain positions, with the ties x >= z s4,
// y >= z s8 and z >= far.
void CodeRangeAlt(CMeshPipeline& p, const CCamera& camera, const RenderMeshView& mesh, uint32_t first,
                  uint32_t count, uint32_t& andCode, uint32_t& orCode) {
    const Scratch& s = Sse::scratch;
    const Rows rows(s);
    const V nearPlane = Splat(camera.nearPlane), farPlane = Splat(camera.farPlane);
    const V s1 = Splat(camera.slopeLeft), s4 = Splat(camera.slopeRight), s2 = Splat(camera.slopeTop),
            s8 = Splat(camera.slopeBottom);
    float* records = &p.viewVertices.Data()->x;
    uint8_t* codes = p.vertexCodes.Data();
    const uint32_t end = first + count;
    uint32_t a = andCode, o = orCode;
    uint32_t i = first;
    // The code bytes of four vertices, folded into the AND and OR words after the loop.
    uint32_t all = ~0u, any = 0;
    const auto codeFour = [&](V px, V py, V pz) ZARNGEN_HOT_INLINE_LAMBDA {
        const V x = rows.Row(0, px, py, pz), y = rows.Row(1, px, py, pz), z = rows.Row(2, px, py, pz);
        const uint32_t bytes =
            FourBitsOf(LessMask(x, z * s1)) | FourBitsOf(LessMask(y, z * s2)) << 1 |
            FourBitsOf(GreaterEqualMask(x, z * s4)) << 2 | FourBitsOf(GreaterEqualMask(y, z * s8)) << 3 |
            FourBitsOf(LessMask(z, nearPlane)) << 4 | FourBitsOf(GreaterEqualMask(z, farPlane)) << 5;
        std::memcpy(codes + i, &bytes, 4);
        all &= bytes;
        any |= bytes;
        StoreRecords(records, x, y, z, Zero(), i, end);
    };
    for (; i + 4 <= end; i += 4) {
        V px, py, pz;
        LoadPositions(mesh.positions + i, px, py, pz);
        codeFour(px, py, pz);
    }
    if (any != 0 || all != ~0u) {
        all &= all >> 16;
        all &= all >> 8;
        any |= any >> 16;
        any |= any >> 8;
        a &= all & 0xFF;
        o |= any & 0xFF;
    }
    for (; i < end; ++i) {
        const CVector3& v = mesh.positions[i];
        const float x = s.r[0][0] * v.x + s.r[0][1] * v.y + s.r[0][2] * v.z + s.t[0];
        const float y = s.r[1][0] * v.x + s.r[1][1] * v.y + s.r[1][2] * v.z + s.t[1];
        const float z = s.r[2][0] * v.x + s.r[2][1] * v.y + s.r[2][2] * v.z + s.t[2];
        ViewVertex& out = p.viewVertices[i];
        out.x = x;
        out.y = y;
        out.z = z;
        out.spare = 0;
        const uint32_t code = (z < camera.nearPlane ? uint32_t(CLIP_NEAR) : 0u) |
                              (z >= camera.farPlane ? uint32_t(CLIP_FAR) : 0u) |
                              (x < z * camera.slopeLeft ? uint32_t(CLIP_LEFT) : 0u) |
                              (x >= z * camera.slopeRight ? uint32_t(CLIP_RIGHT) : 0u) |
                              (y < z * camera.slopeTop ? uint32_t(CLIP_TOP) : 0u) |
                              (y >= z * camera.slopeBottom ? uint32_t(CLIP_BOTTOM) : 0u);
        codes[i] = uint8_t(code);
        a &= code;
        o |= code;
    }
    andCode = a;
    orCode = o;
}

// One deforming face from its camera-space vertices: the face normal written, then culled or kept.
template <bool Inside>
inline void CullDeformingFace(const float* view, NormalEntry* normals, uint8_t* codes, uint8_t* faceCodes,
                              const uint16_t* face, uint32_t f) {
    const float* v0 = view + 4 * size_t(face[0]);
    const float* v1 = view + 4 * size_t(face[1]);
    const float* v2 = view + 4 * size_t(face[2]);
    const float ax = v1[0] - v0[0], ay = v1[1] - v0[1], az = v1[2] - v0[2];
    const float bx = v2[0] - v0[0], by = v2[1] - v0[1], bz = v2[2] - v0[2];
    NormalEntry& n = normals[f];
    n.x = ay * bz - az * by;
    n.y = az * bx - ax * bz;
    n.z = ax * by - ay * bx;
    n.w = 0.0f;
    faceCodes[f] = CODE_CULLED;
    // In front when the sign bit of n . P0 is set: -0 counts, +0 does not.
    if (!std::signbit(n.x * v0[0] + n.y * v0[1] + n.z * v0[2])) return;
    if (Inside) {
        faceCodes[f] = 0;
        codes[face[0]] = codes[face[1]] = codes[face[2]] = CODE_USED;
        return;
    }
    const uint32_t c0 = codes[face[0]], c1 = codes[face[1]], c2 = codes[face[2]];
    if (c0 & c1 & c2 & CODE_PLANES) return;
    codes[face[0]] = uint8_t(c0 | CODE_USED);
    codes[face[1]] = uint8_t(c1 | CODE_USED);
    codes[face[2]] = uint8_t(c2 | CODE_USED);
    faceCodes[f] = uint8_t(c0 | c1 | c2 | CODE_USED);
}

// The corner k of four faces from their camera-space records, as x, y and z lanes.
inline void GatherCorner(const float* view, const uint16_t* face, int k, V& x, V& y, V& z) {
    V a = LoadU(view + 4 * size_t(face[k])), b = LoadU(view + 4 * size_t(face[3 + k]));
    V c = LoadU(view + 4 * size_t(face[6 + k])), d = LoadU(view + 4 * size_t(face[9 + k]));
    Transpose(a, b, c, d);
    x = a;
    y = b;
    z = c;
}

// Four faces per step: the planes from the posed vertices in lanes, the normals written as records,
// then the front faces marked (the crossing rule reads the codes as earlier faces left them; only the
// used bit changes, so the outcome does not depend on the order).
template <bool Inside> void CullDeformingAlt(CMeshPipeline& p, const RenderMeshView& mesh) {
    uint8_t* const codes = p.vertexCodes.Data();
    uint8_t* const faceCodes = p.faceCodes.Data();
    NormalEntry* const normals = p.faceNormals.Data();
    const float* const view = &p.viewVertices.Data()->x;
    const uint16_t* const faces = mesh.faces;
    const uint32_t count = mesh.faceCount;
    uint32_t f = 0;
    for (; count - f >= 4; f += 4) {
        const uint16_t* face = faces + 3 * size_t(f);
        V x0, y0, z0, x1, y1, z1, x2, y2, z2;
        GatherCorner(view, face, 0, x0, y0, z0);
        GatherCorner(view, face, 1, x1, y1, z1);
        GatherCorner(view, face, 2, x2, y2, z2);
        const V ax = x1 - x0, ay = y1 - y0, az = z1 - z0;
        const V bx = x2 - x0, by = y2 - y0, bz = z2 - z0;
        V nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const unsigned front = SignMask(nx * x0 + ny * y0 + nz * z0);
        V nw = Zero();
        Transpose(nx, ny, nz, nw);
        float* out = &normals[f].x;
        StoreU(out, nx);
        StoreU(out + 4, ny);
        StoreU(out + 8, nz);
        StoreU(out + 12, nw);
        if (Inside) {
            const uint32_t culled = FourBitsOf(~front) << 6;
            std::memcpy(faceCodes + f, &culled, 4);
            if (front == 0xF) {
                for (int k = 0; k < 12; ++k)
                    codes[face[k]] = CODE_USED;
                continue;
            }
            for (unsigned m = front; m; m &= m - 1) {
                const uint16_t* t = face + 3 * std::countr_zero(m);
                codes[t[0]] = codes[t[1]] = codes[t[2]] = CODE_USED;
            }
            continue;
        }
        const uint32_t culled = 0x40404040u;
        std::memcpy(faceCodes + f, &culled, 4);
        for (unsigned m = front; m; m &= m - 1) {
            const uint32_t lane = uint32_t(std::countr_zero(m));
            const uint16_t* t = face + 3 * lane;
            const uint32_t c0 = codes[t[0]], c1 = codes[t[1]], c2 = codes[t[2]];
            if (c0 & c1 & c2 & CODE_PLANES) continue;
            codes[t[0]] = uint8_t(c0 | CODE_USED);
            codes[t[1]] = uint8_t(c1 | CODE_USED);
            codes[t[2]] = uint8_t(c2 | CODE_USED);
            faceCodes[f + lane] = uint8_t(c0 | c1 | c2 | CODE_USED);
        }
    }
    for (; f < count; ++f)
        CullDeformingFace<Inside>(view, normals, codes, faceCodes, faces + 3 * size_t(f), f);
}

// Unit normals of four face normals (zero where the squared length is zero), as records whose w holds
// the touched word.
inline void UnitNormals(const NormalEntry* n, V& u0, V& u1, V& u2, V& u3) {
    const float* in = &n->x;
    V x = LoadU(in), y = LoadU(in + 4), z = LoadU(in + 8), w = LoadU(in + 12);
    Transpose(x, y, z, w);
    const V squared = x * x + y * y + z * z;
    const V k = RSqrt(squared) & NotEqual(squared, Zero());
    u0 = x * k;
    u1 = y * k;
    u2 = z * k;
    u3 = NonZeroBits(Splat(1.0f));
    Transpose(u0, u1, u2, u3);
}

// A slot record plus a unit record, its w the touched word. The SSE addition returns the quiet
// not-a-number of the unit's w (all bits set) whatever the slot's w holds.
inline V AddTouched(V slot, V unit) {
#ifdef ZARNGEN_KERNELS_SSE2
    return slot + unit;
#else
    V sum = slot + unit;
    sum.v[3] = unit.v[3];
    return sum;
#endif
}

// Adds a unit normal to the slots of one face that exist, in the face's corner order.
inline void AddToSlots(float* normals, const uint16_t* slots, uint32_t count, V unit) {
    const uint32_t s0 = slots[0], s1 = slots[1], s2 = slots[2];
    if (s0 < count) StoreU(normals + 4 * size_t(s0), AddTouched(LoadU(normals + 4 * size_t(s0)), unit));
    if (s1 < count) StoreU(normals + 4 * size_t(s1), AddTouched(LoadU(normals + 4 * size_t(s1)), unit));
    if (s2 < count) StoreU(normals + 4 * size_t(s2), AddTouched(LoadU(normals + 4 * size_t(s2)), unit));
}

// Vertex normals of a deforming mesh as the shared rule builds them (the same additions in the same
// order), with the unit normals of four faces per step, whole-record additions, then four slots
// normalised per step.
void RebuildNormalsSse(CMeshPipeline& p, const RenderMeshView& mesh) {
    NormalEntry* const entries = p.vertexNormals.Data();
    const uint32_t count = mesh.normalCount < p.attributeCapacity ? mesh.normalCount : p.attributeCapacity;
    std::memset(static_cast<void*>(entries), 0, sizeof(NormalEntry) * count);
    if (!mesh.cornerNormals) return;
    float* const normals = &entries->x;
    const uint8_t* const codes = p.vertexCodes.Data();
    const uint8_t* const faceCodes = p.faceCodes.Data();
    const NormalEntry* const faceNormals = p.faceNormals.Data();
    const uint16_t* const faces = mesh.faces;
    const uint16_t* const corners = mesh.cornerNormals;
    const uint32_t faceCount = mesh.faceCount;
    // Kept faces add; culled ones only with a used vertex.
    const auto added = [&](uint32_t f) ZARNGEN_HOT_INLINE_LAMBDA {
        const uint16_t* face = faces + 3 * size_t(f);
        return !(faceCodes[f] & CODE_CULLED) ||
               ((codes[face[0]] | codes[face[1]] | codes[face[2]]) & CODE_USED);
    };
    uint32_t f = 0;
    for (; faceCount - f >= 4; f += 4) {
        V u[4];
        UnitNormals(faceNormals + f, u[0], u[1], u[2], u[3]);
        const uint16_t* slots = corners + 3 * size_t(f);
        uint32_t word;
        std::memcpy(&word, faceCodes + f, 4);
        if (!(word & 0x40404040u)) {
            AddToSlots(normals, slots, count, u[0]);
            AddToSlots(normals, slots + 3, count, u[1]);
            AddToSlots(normals, slots + 6, count, u[2]);
            AddToSlots(normals, slots + 9, count, u[3]);
            continue;
        }
        for (uint32_t k = 0; k < 4; ++k)
            if (added(f + k)) AddToSlots(normals, slots + 3 * k, count, u[k]);
    }
    if (f < faceCount) {
        NormalEntry last[4] = {};
        std::memcpy(static_cast<void*>(last), faceNormals + f, sizeof(NormalEntry) * (faceCount - f));
        V u[4];
        UnitNormals(last, u[0], u[1], u[2], u[3]);
        for (uint32_t k = 0; f + k < faceCount; ++k)
            if (added(f + k)) AddToSlots(normals, corners + 3 * size_t(f + k), count, u[k]);
    }
    // Touched slots with a length are normalised; the others keep their sums.
    const auto normalise = [&](float* e) ZARNGEN_HOT_INLINE_LAMBDA {
        V x = LoadU(e), y = LoadU(e + 4), z = LoadU(e + 8), w = LoadU(e + 12);
        Transpose(x, y, z, w);
        const V squared = x * x + y * y + z * z;
        const V scaled = NonZeroBits(w) & NotEqual(squared, Zero());
        const V k = RSqrt(squared);
        x = Select(scaled, x * k, x);
        y = Select(scaled, y * k, y);
        z = Select(scaled, z * k, z);
        Transpose(x, y, z, w);
        StoreU(e, x);
        StoreU(e + 4, y);
        StoreU(e + 8, z);
        StoreU(e + 12, w);
    };
    uint32_t i = 0;
    for (; count - i >= 4; i += 4)
        normalise(normals + 4 * size_t(i));
    if (i < count) {
        float last[16] = {};
        std::memcpy(last, normals + 4 * size_t(i), sizeof(float) * 4 * (count - i));
        normalise(last);
        std::memcpy(normals + 4 * size_t(i), last, sizeof(float) * 4 * (count - i));
    }
}

} // namespace

} // namespace kernels

using kernels::Sse;

void ResetKernelStateSSE(CMeshPipeline&) {
    // The control register is left as the program has it (round to nearest).
    KernelStateWord = 0;
}

void VertexPipelineSSE(CMeshPipeline& p, const CCamera& camera, const CTransform& node,
                       const RenderMeshView& mesh, uint32_t& flags) {
    if (camera.Kind() != PROJECTION_PERSPECTIVE) {
        p.TransformVertices(camera, node, mesh, flags);
        return;
    }
    kernels::Scratch& s = Sse::scratch;
    p.objectCode = kernels::BoxTest<Sse>(s, camera, node, mesh.box);
    if (p.objectCode & CLIP_OUT) {
        p.commonCode = CODE_PLANES;
        return;
    }
    if (p.depthPyramid && (flags & RF_OCCLUSION) &&
        kernels::OccludeBox<Sse>(s, camera, node, mesh.box, *p.depthPyramid)) {
        p.commonCode = CODE_PLANES;
        return;
    }
    if (p.objectCode != 0) {
        kernels::RelativeTransform<Sse>(s, camera, node);
        uint32_t a = 0xFF, o = 0;
        kernels::CodeBlocks(p, camera, mesh, a, o);
        p.commonCode = a;
        p.objectCode = o;
    }
    if (p.objectCode != 0) return;
    // Fused inside path.
    p.commonCode = 0;
    std::memset(p.vertexCodes.Data(), 0, mesh.vertexCount);
    kernels::CullBlocks<true>(p, camera, node, mesh);
    flags |= RF_NO_CULL | RF_NO_PROJECT;
    kernels::RelativeTransform<Sse>(s, camera, node);
    kernels::FusedBlocks(p, camera, mesh);
}

void VertexPipelineSSEAlt(CMeshPipeline& p, const CCamera& camera, const CTransform& node,
                          const RenderMeshView& mesh, uint32_t& flags) {
    if (camera.Kind() != PROJECTION_PERSPECTIVE) {
        p.TransformVertices(camera, node, mesh, flags);
        return;
    }
    kernels::RelativeTransform<Sse>(Sse::scratch, camera, node);
    uint32_t a = 0xFF, o = 0;
    kernels::CodeRangeAlt(p, camera, mesh, 0, mesh.vertexCount, a, o);
    p.commonCode = a;
    p.objectCode = o;
}

void ChildVertexPipelineSSEAlt(CMeshPipeline& p, const CCamera& camera, const CTransform& skeleton,
                               const RenderMeshView& mesh, uint32_t& flags) {
    if (camera.Kind() != PROJECTION_PERSPECTIVE) {
        p.TransformSkeleton(camera, skeleton, mesh, flags);
        return;
    }
    uint32_t common = 0xFFFFFFFF, object = 0, first = 0;
    const CTransform* child = skeleton.firstChild;
    for (uint32_t b = 0; b < mesh.boneCount && child && first < mesh.vertexCount;
         ++b, child = child->nextSibling) {
        uint32_t count = mesh.boneVertexCounts[b];
        if (count == 0) continue;
        if (count > mesh.vertexCount - first) count = mesh.vertexCount - first;
        KernelStateWord = 0;
        kernels::RelativeTransform<Sse>(Sse::scratch, camera, *child);
        uint32_t a = 0xFF, o = 0;
        kernels::CodeRangeAlt(p, camera, mesh, first, count, a, o);
        common &= a;
        object |= o;
        first += count;
    }
    if (first < mesh.vertexCount) {
        KernelStateWord = 0;
        kernels::RelativeTransform<Sse>(Sse::scratch, camera, skeleton);
        uint32_t a = 0xFF, o = 0;
        kernels::CodeRangeAlt(p, camera, mesh, first, mesh.vertexCount - first, a, o);
        common &= a;
        object |= o;
    }
    p.commonCode = common;
    p.objectCode = object;
}

void CullFacesSSE(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m) {
    kernels::CullBlocks<false>(p, c, n, m);
}
void CullFacesInsideSSE(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m) {
    kernels::CullBlocks<true>(p, c, n, m);
}
void CullDeformingFacesSSEAlt(CMeshPipeline& p, const CCamera&, const CTransform&, const RenderMeshView& m) {
    kernels::CullDeformingAlt<false>(p, m);
}
void CullDeformingFacesInsideSSEAlt(CMeshPipeline& p, const CCamera&, const CTransform&,
                                    const RenderMeshView& m) {
    kernels::CullDeformingAlt<true>(p, m);
}
void ProjectVerticesSSE(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    kernels::ProjectGroups(p, c, m, false);
}
void ProjectVerticesSSEAlt(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    kernels::ProjectGroups(p, c, m, true);
}
void RebuildVertexNormalsSSE(CMeshPipeline& p, const RenderMeshView& m) {
    kernels::RebuildNormalsSse(p, m);
}
bool OccludeInstanceSSE(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    if (!p.depthPyramid || !(KernelStateWord & KERNEL_CACHED_BOX)) return false;
    return kernels::OccludeBox<Sse>(Sse::scratch, c, c.frame, m.box, *p.depthPyramid);
}
void OcclusionCullFacesSSEAlt(CMeshPipeline& p, const CCamera& c, const RenderMeshView& m) {
    kernels::OcclusionCullFacesOf<Sse>(p, c, m);
}
void UpdateWorldSSE(const CTransform& frame) {
    kernels::UpdateWorldIterative(frame);
}

namespace {

// Stage 1 of a mesh placed by one node: the rigid member, or the deforming one for RF_DEFORMING.
void SseStageOne(CMeshPipeline& p, const CCamera& c, const CTransform& n, const RenderMeshView& m,
                 uint32_t& flags) {
    if (flags & RF_DEFORMING)
        VertexPipelineSSEAlt(p, c, n, m, flags);
    else
        VertexPipelineSSE(p, c, n, m, flags);
}

} // namespace

const PipelineKernels SseKernels = {
    KernelFamily::Sse,
    "sse",
    &ResetKernelStateSSE,
    &SseStageOne,
    &ChildVertexPipelineSSEAlt,
    {&CullFacesSSE, &CullFacesInsideSSE, &CullDeformingFacesSSEAlt, &CullDeformingFacesInsideSSEAlt},
    {&ProjectVerticesSSE, &ProjectVerticesSSEAlt},
    &RebuildVertexNormalsSSE,
};

} // namespace Zarngen
