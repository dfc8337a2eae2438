// Rasterizer states, target, viewport and Clear.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/raster_internal.h"
#include "platform/display/raster_workers.h"
#include "platform/display/rasterizer.h"

namespace platform {

namespace {

// Fills n values from p with v: memset when every byte is the same, else
// sixteen-byte stores of the repeated value.
template <typename T> void FillRow(T* p, size_t n, T v) {
    // The value is viewed through a byte copy, so any element type can be tested for one repeated
    // byte. A 16-bit 0x0000 or a 32-bit 0xFFFFFFFF goes to memset, while a 16-bit 0x7FFF has bytes
    // 0x7F and 0xFF and takes the pattern path.
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    bool same = true;
    for (size_t i = 1; i < sizeof(T); ++i)
        same = same && bytes[i] == bytes[0];
    if (same) {
        std::memset(p, bytes[0], n * sizeof(T));
        return;
    }
    // Elements per sixteen-byte store: 8 for uint16_t, 4 for uint32_t.
    constexpr size_t PER = 16 / sizeof(T);
    T pattern[PER];
    for (T& t : pattern)
        t = v;
    size_t i = 0;
    // Each turn writes 64 bytes, and memcpy puts no alignment demand on p. For 77 uint16_t values,
    // two turns here reach 64, one single store reaches 72, and the last loop writes the remaining
    // 5.
    for (; i + 4 * PER <= n; i += 4 * PER) {
        std::memcpy(p + i, pattern, 16);
        std::memcpy(p + i + PER, pattern, 16);
        std::memcpy(p + i + 2 * PER, pattern, 16);
        std::memcpy(p + i + 3 * PER, pattern, 16);
    }
    for (; i + PER <= n; i += PER)
        std::memcpy(p + i, pattern, 16);
    for (; i < n; ++i)
        p[i] = v;
}

// Fills the rectangle [x1, x2) x [y1, y2) of rows `pitch` bytes apart; rows
// that follow each other in memory are filled as one.
template <typename T> void FillRect(void* base, int pitch, int x1, int y1, int x2, int y2, T v) {
    // The corners must be ordered, because a negative difference would turn into a huge unsigned
    // width. Clear drops empty rectangles before calling.
    const size_t width = static_cast<size_t>(x2 - x1);
    auto row = [&](int y) {
        // The pitch counts bytes, so the row offset is applied before the cast to T*, and x1 is
        // added after it, in elements.
        return reinterpret_cast<T*>(static_cast<uint8_t*>(base) + static_cast<ptrdiff_t>(y) * pitch) + x1;
    };
    // Equality means that the rectangle spans whole rows with no padding. At 640 pixels of 16 bits
    // and a pitch of 1280, 480 rows become one fill of 307200 values.
    if (static_cast<size_t>(pitch) == width * sizeof(T)) {
        FillRow(row(y1), width * static_cast<size_t>(y2 - y1), v);
        return;
    }
    for (int y = y1; y < y2; ++y)
        FillRow(row(y), width, v);
}

} // namespace

Rasterizer::Rasterizer() : threads_(raster::DefaultThreadCount()), spanPath_(DefaultSpanPath()) {
    // Everything starts at 0, so the states not listed below, such as AlphaBlendEnable and
    // FogEnable, begin switched off.
    std::fill(std::begin(renderStates_), std::end(renderStates_), 0u);
    for (auto& stage : stageStates_)
        std::fill(std::begin(stage), std::end(stage), 0u);

    renderStates_[RenderStateId::TexturePerspective] = 1;
    renderStates_[RenderStateId::ZEnable] = ZBufferMode::True;
    renderStates_[RenderStateId::FillMode] = 3;  // solid
    renderStates_[RenderStateId::ShadeMode] = 2; // Gouraud
    renderStates_[RenderStateId::ZWriteEnable] = 1;
    renderStates_[RenderStateId::SrcBlend] = BlendFactor::One;
    renderStates_[RenderStateId::DestBlend] = BlendFactor::Zero;
    renderStates_[RenderStateId::CullMode] = CullModeValue::CounterClockwise;
    renderStates_[RenderStateId::ZFunc] = CompareFunc::LessEqual;
    renderStates_[RenderStateId::AlphaFunc] = CompareFunc::Always;

    // Only stage 0 starts active: its colour is texture times current and its alpha comes from the
    // texture alone. Each stage starts with the coordinate set of its own number.
    for (uint32_t s = 0; s < 8; ++s) {
        uint32_t* st = stageStates_[s];
        st[StageStateId::ColorOp] = s == 0 ? StageOp::Modulate : StageOp::Disable;
        st[StageStateId::ColorArg1] = StageArg::Texture;
        st[StageStateId::ColorArg2] = StageArg::Current;
        st[StageStateId::AlphaOp] = s == 0 ? StageOp::SelectArg1 : StageOp::Disable;
        st[StageStateId::AlphaArg1] = StageArg::Texture;
        st[StageStateId::AlphaArg2] = StageArg::Current;
        st[StageStateId::TexCoordIndex] = s;
        st[StageStateId::Address] = TextureAddress::Wrap;
        st[StageStateId::AddressU] = TextureAddress::Wrap;
        st[StageStateId::AddressV] = TextureAddress::Wrap;
        st[StageStateId::MagFilter] = TextureFilter::Point;
        st[StageStateId::MinFilter] = TextureFilter::Point;
        st[StageStateId::MipFilter] = 1; // none
    }
}

void Rasterizer::SetTarget(const RasterTarget& target) {
    target_ = target;
    // A target without usable colour memory gets zero size. The viewport is then empty, and Clear
    // skips every rectangle before touching the null pointer.
    if (target_.colour == nullptr || target_.width <= 0 || target_.height <= 0) {
        target_.width = 0;
        target_.height = 0;
    }
    // Together these two lines make a null depth pointer and DepthFormat::None imply each other,
    // so later code can test either one.
    if (target_.depth == nullptr) target_.depthFormat = DepthFormat::None;
    if (target_.depthFormat == DepthFormat::None) target_.depth = nullptr;
    // Must follow the size correction above, or the viewport could cover memory that is not there.
    viewport_ = {0, 0, target_.width, target_.height};
}

void Rasterizer::SetViewport(int x, int y, int width, int height) {
    // The far edges are summed in 64 bits, since x + width may exceed an int. With x = -10 and
    // width = 100 on a 640-wide target, the sum is 90 and the viewport runs from 0 to 90, not 0 to
    // 100.
    const long long x2 = static_cast<long long>(x) + std::max(width, 0);
    const long long y2 = static_cast<long long>(y) + std::max(height, 0);
    viewport_.x1 = std::clamp(x, 0, target_.width);
    viewport_.y1 = std::clamp(y, 0, target_.height);
    // The lower bound is the clamped near edge, which keeps x1 <= x2. A viewport starting at 700
    // on a 640-wide target becomes the empty range 640 to 640.
    viewport_.x2 = static_cast<int>(std::clamp<long long>(x2, viewport_.x1, target_.width));
    viewport_.y2 = static_cast<int>(std::clamp<long long>(y2, viewport_.y1, target_.height));
}

void Rasterizer::SetRenderState(uint32_t state, uint32_t value) {
    if (state < RenderStateId::Count) renderStates_[state] = value;
}

uint32_t Rasterizer::GetRenderState(uint32_t state) const {
    return state < RenderStateId::Count ? renderStates_[state] : 0;
}

void Rasterizer::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= 8 || state >= StageStateId::Count) return;
    stageStates_[stage][state] = value;
    // A write to Address replaces both per-axis modes, so the last write wins. A later write to
    // AddressU changes that axis only and leaves Address reading its old value.
    if (state == StageStateId::Address) {
        stageStates_[stage][StageStateId::AddressU] = value;
        stageStates_[stage][StageStateId::AddressV] = value;
    }
}

uint32_t Rasterizer::GetTextureStageState(uint32_t stage, uint32_t state) const {
    if (stage >= 8 || state >= StageStateId::Count) return 0;
    return stageStates_[stage][state];
}

void Rasterizer::SetTexture(uint32_t stage, const RasterTexture* texture) {
    // Only the pointer is kept. States exist for eight stages but textures for MAX_STAGES, so
    // binding to a higher stage is ignored.
    if (stage < MAX_STAGES) textures_[stage] = texture;
}

const RasterTexture* Rasterizer::GetTexture(uint32_t stage) const {
    return stage < MAX_STAGES ? textures_[stage] : nullptr;
}

void Rasterizer::Clear(uint32_t flags, uint32_t colour, float z, const RasterRect* rects, uint32_t count) {
    if (rects == nullptr) return;
    const uint16_t pixel = raster::PackColour(colour, target_.format);
    const uint32_t depth = raster::DepthFromZ(z, target_.depthFormat);
    for (uint32_t i = 0; i < count; ++i) {
        const int x1 = std::max(rects[i].x1, viewport_.x1);
        const int y1 = std::max(rects[i].y1, viewport_.y1);
        const int x2 = std::min(rects[i].x2, viewport_.x2);
        const int y2 = std::min(rects[i].y2, viewport_.y2);
        // A rectangle that misses the viewport comes out of the clipping with crossed or equal
        // edges, which FillRect cannot take.
        if (x1 >= x2 || y1 >= y2) continue;
        if (flags & ClearFlag::Target) FillRect(target_.colour, target_.colourPitch, x1, y1, x2, y2, pixel);
        if ((flags & ClearFlag::ZBuffer) && target_.depth != nullptr) {
            // The format picks the element width, two bytes or four. None cannot get here, because
            // SetTarget nulls the depth pointer for it.
            if (target_.depthFormat == DepthFormat::D16)
                FillRect(target_.depth, target_.depthPitch, x1, y1, x2, y2, static_cast<uint16_t>(depth));
            else
                FillRect(target_.depth, target_.depthPitch, x1, y1, x2, y2, depth);
        }
    }
}

} // namespace platform
