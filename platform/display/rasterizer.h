// Software rasterizer behind the 3D device: triangle lists of pre-transformed
// 40-byte vertices into a 16-bit colour buffer with an optional integer depth
// buffer. It knows nothing of surfaces or the device facade; the facade owns
// the memory, describes it with a RasterTarget and forwards its state calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Numeric ids and values of the states the rasterizer reads. The numbers are
// the documented values of the 3D interface the game was written against.

namespace RenderStateId {
constexpr uint32_t TexturePerspective = 4;
constexpr uint32_t ZEnable = 7;
constexpr uint32_t FillMode = 8;
constexpr uint32_t ShadeMode = 9;
constexpr uint32_t ZWriteEnable = 14;
constexpr uint32_t AlphaTestEnable = 15;
constexpr uint32_t SrcBlend = 19;
constexpr uint32_t DestBlend = 20;
constexpr uint32_t CullMode = 22;
constexpr uint32_t ZFunc = 23;
constexpr uint32_t AlphaRef = 24;
constexpr uint32_t AlphaFunc = 25;
constexpr uint32_t DitherEnable = 26;
constexpr uint32_t AlphaBlendEnable = 27;
constexpr uint32_t FogEnable = 28;
constexpr uint32_t SpecularEnable = 29;
constexpr uint32_t FogColor = 34;
constexpr uint32_t FogTableMode = 35;
constexpr uint32_t ColorKeyEnable = 41;
constexpr uint32_t ZBias = 47;
constexpr uint32_t StencilEnable = 52;
constexpr uint32_t Count = 256; // ids at or above this are ignored
} // namespace RenderStateId

namespace StageStateId {
constexpr uint32_t ColorOp = 1;
constexpr uint32_t ColorArg1 = 2;
constexpr uint32_t ColorArg2 = 3;
constexpr uint32_t AlphaOp = 4;
constexpr uint32_t AlphaArg1 = 5;
constexpr uint32_t AlphaArg2 = 6;
constexpr uint32_t TexCoordIndex = 11;
constexpr uint32_t Address = 12; // sets both AddressU and AddressV
constexpr uint32_t AddressU = 13;
constexpr uint32_t AddressV = 14;
constexpr uint32_t MagFilter = 16;
constexpr uint32_t MinFilter = 17;
constexpr uint32_t MipFilter = 18;
constexpr uint32_t Count = 32; // ids at or above this are ignored
} // namespace StageStateId

// Z enable values.
namespace ZBufferMode {
constexpr uint32_t False = 0;
constexpr uint32_t True = 1;
constexpr uint32_t UseW = 2; // never offered; treated as True
} // namespace ZBufferMode

namespace CullModeValue {
constexpr uint32_t None = 1;
constexpr uint32_t Clockwise = 2;
constexpr uint32_t CounterClockwise = 3;
} // namespace CullModeValue

// Comparison functions (ZFUNC, ALPHAFUNC).
namespace CompareFunc {
constexpr uint32_t Never = 1;
constexpr uint32_t Less = 2;
constexpr uint32_t Equal = 3;
constexpr uint32_t LessEqual = 4;
constexpr uint32_t Greater = 5;
constexpr uint32_t NotEqual = 6;
constexpr uint32_t GreaterEqual = 7;
constexpr uint32_t Always = 8;
} // namespace CompareFunc

// Blend factors (SRCBLEND, DESTBLEND).
namespace BlendFactor {
constexpr uint32_t Zero = 1;
constexpr uint32_t One = 2;
constexpr uint32_t SrcColor = 3;
constexpr uint32_t InvSrcColor = 4;
constexpr uint32_t SrcAlpha = 5;
constexpr uint32_t InvSrcAlpha = 6;
constexpr uint32_t DestAlpha = 7; // the back buffer has no alpha: reads 1
constexpr uint32_t InvDestAlpha = 8;
constexpr uint32_t DestColor = 9;
constexpr uint32_t InvDestColor = 10;
} // namespace BlendFactor

// Texture-stage operations (COLOROP, ALPHAOP).
namespace StageOp {
constexpr uint32_t Disable = 1;
constexpr uint32_t SelectArg1 = 2;
constexpr uint32_t SelectArg2 = 3;
constexpr uint32_t Modulate = 4;
constexpr uint32_t Add = 7;
} // namespace StageOp

// Texture-stage arguments (COLORARG*, ALPHAARG*).
namespace StageArg {
constexpr uint32_t Diffuse = 0;
constexpr uint32_t Current = 1;
constexpr uint32_t Texture = 2;
} // namespace StageArg

// Texture addressing (ADDRESS, ADDRESSU, ADDRESSV).
namespace TextureAddress {
constexpr uint32_t Wrap = 1;
constexpr uint32_t Clamp = 3;
} // namespace TextureAddress

// Texture filters (MAGFILTER, MINFILTER).
namespace TextureFilter {
constexpr uint32_t Point = 1;
constexpr uint32_t Linear = 2;
} // namespace TextureFilter

// Clear flags.
namespace ClearFlag {
constexpr uint32_t Target = 1;
constexpr uint32_t ZBuffer = 2;
} // namespace ClearFlag

// ---------------------------------------------------------------------------

// The vertex of every draw: 40 bytes, in this order.
struct RasterVertex {
    float x, y;        // screen pixels, pixel centres on integers, y down
    float z;           // depth 0 (near) .. 1 (far), clamped before use
    float rhw;         // 1 / camera depth; 0 for 2D vertices
    uint32_t diffuse;  // 0xAARRGGBB
    uint32_t specular; // only the alpha byte is used: the fog factor (255 = no fog)
    float u0, v0;      // texture-coordinate set 0
    float u1, v1;      // texture-coordinate set 1
};
static_assert(sizeof(RasterVertex) == 40, "the vertex is 40 bytes");

enum class ColourFormat : uint8_t {
    R5G6B5,
    X1R5G5B5, // "r5g5b5": the top bit is written as 0
};

enum class DepthFormat : uint8_t {
    None,
    D16, // uint16_t per pixel, 0 near .. 65535 far
    D32, // uint32_t per pixel, 0 near .. 0xFFFFFFFF far
};

// Memory the rasterizer draws into. The depth buffer, when present, covers
// at least width x height.
struct RasterTarget {
    void* colour = nullptr;
    int colourPitch = 0; // bytes per row
    ColourFormat format = ColourFormat::X1R5G5B5;
    int width = 0;
    int height = 0;
    void* depth = nullptr;
    int depthPitch = 0; // bytes per row
    DepthFormat depthFormat = DepthFormat::None;
};

// Memory formats of textures; the rasterizer samples only the decoded cache.
enum class TexelFormat : uint8_t {
    R5G6B5,
    R5G5B5, // alpha reads 255
    A1R5G5B5,
    A4R4G4B4,
    A8R8G8B8,
};

// Decodes width x height texels of `format` at `pixels` (rows `pitch` bytes
// apart) into 0xAARRGGBB words, `dstPitch` words apart. Channels widen by
// bit replication (5 bits: (v << 3) | (v >> 2)).
void DecodeTexels(const void* pixels, int pitch, TexelFormat format, int width, int height, uint32_t* dst,
                  int dstPitch);

// The sampled form of a texture: 0xAARRGGBB texels, row by row. The owner
// refreshes it after every write to the texture's memory. A texture of zero
// size samples as no texture (opaque white).
struct RasterTexture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> texels; // width * height

    // Replaces the whole cache from memory of `format`.
    void Decode(const void* pixels, int pitch, TexelFormat format, int width, int height);
    // Refreshes the texels of the rectangle [x0, x1) x [y0, y1) from the
    // texture's whole memory (`pixels` is its first row); clipped to the size.
    void DecodeRect(const void* pixels, int pitch, TexelFormat format, int x0, int y0, int x1, int y1);
};

// A rectangle, exclusive at right and bottom.
struct RasterRect {
    int x1, y1, x2, y2;
};

// Counters of what the rasterizer did, for tests and benchmarks.
struct RasterStats {
    uint64_t triangles = 0; // triangles that reached setup
    uint64_t pixels = 0;    // pixels inside triangles and the viewport
};

// The span kernels. Every path draws the same pixels; they differ in speed.
enum class SpanPath : uint8_t {
    Portable, // plain C++, one pixel at a time
    Sse2,     // four pixels at a time
    Avx2,     // the vector kernels built for AVX2 machines
};

// Whether this build and machine can run the path.
bool SpanPathAvailable(SpanPath path);
// The path of new rasterizers: BRASK_RASTER_SPANS ("portable", "sse2",
// "avx2") when it names an available path, else the fastest available.
SpanPath DefaultSpanPath();

namespace raster {
class Workers;
struct Bins;
} // namespace raster

class Rasterizer {
  public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // Sets the memory to draw into and resets the viewport to all of it.
    void SetTarget(const RasterTarget& target);
    const RasterTarget& Target() const { return target_; }

    // The viewport only scissors (and bounds Clear); clipped to the target.
    void SetViewport(int x, int y, int width, int height);

    // Unknown ids and values are stored and have no effect.
    void SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(uint32_t state) const;
    void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    uint32_t GetTextureStageState(uint32_t stage, uint32_t state) const;

    // Stages 0 and 1; null unbinds. The texture must outlive its binding.
    void SetTexture(uint32_t stage, const RasterTexture* texture);
    const RasterTexture* GetTexture(uint32_t stage) const;

    // Fills colour (flag Target) and/or depth (flag ZBuffer) inside each
    // rectangle, clipped to the viewport. `colour` is 0xAARRGGBB; `z` 0..1.
    void Clear(uint32_t flags, uint32_t colour, float z, const RasterRect* rects, uint32_t count);

    // Draws vertexCount / 3 triangles of RasterVertex from `vertices`, with the
    // current states. Both windings are drawn.
    void DrawTriangleList(const void* vertices, uint32_t vertexCount);

    const RasterStats& Stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

    // Threads that draw each call. 0 (the default) takes BRASK_RASTER_THREADS,
    // else one per core; 1 draws on the calling thread only. The pictures are
    // the same at every count. A draw returns when its pixels are written.
    void SetThreadCount(int count);
    int ThreadCount() const { return threads_; }

    // Chooses the span kernels; false (and no change) for a path the machine
    // lacks.
    bool SetSpanPath(SpanPath path);
    SpanPath GetSpanPath() const { return spanPath_; }

    static constexpr uint32_t MAX_STAGES = 2;

    struct Impl; // the span code

  private:
    RasterTarget target_;
    RasterRect viewport_{0, 0, 0, 0};
    uint32_t renderStates_[RenderStateId::Count];
    uint32_t stageStates_[8][StageStateId::Count];
    const RasterTexture* textures_[MAX_STAGES] = {nullptr, nullptr};
    RasterStats stats_;
    int threads_ = 1;
    SpanPath spanPath_ = SpanPath::Portable;
    std::unique_ptr<raster::Workers> workers_; // made at the first draw that uses them
    std::unique_ptr<raster::Bins> bins_;       // the workers' triangle bins, kept between draws
};

} // namespace platform
