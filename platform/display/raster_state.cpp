// Rasterizer states, target, viewport and Clear.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/raster_internal.h"
#include "platform/display/raster_workers.h"
#include "platform/display/rasterizer.h"

namespace platform {

namespace {

// Fills n values from p with v, eight bytes at a time where it can.
template <typename T> void FillRow(T* p, int n, T v) {
    uint64_t pattern = 0;
    for (size_t i = 0; i < sizeof(uint64_t) / sizeof(T); ++i)
        pattern |= static_cast<uint64_t>(v) << (8 * sizeof(T) * i);
    int i = 0;
    for (; i < n && (reinterpret_cast<uintptr_t>(p + i) & 7) != 0; ++i)
        p[i] = v;
    constexpr int PER = static_cast<int>(sizeof(uint64_t) / sizeof(T));
    for (; i + PER <= n; i += PER)
        std::memcpy(p + i, &pattern, sizeof pattern);
    for (; i < n; ++i)
        p[i] = v;
}

} // namespace

Rasterizer::Rasterizer() : threads_(raster::DefaultThreadCount()), spanPath_(DefaultSpanPath()) {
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
    if (target_.colour == nullptr || target_.width <= 0 || target_.height <= 0) {
        target_.width = 0;
        target_.height = 0;
    }
    if (target_.depth == nullptr) target_.depthFormat = DepthFormat::None;
    if (target_.depthFormat == DepthFormat::None) target_.depth = nullptr;
    viewport_ = {0, 0, target_.width, target_.height};
}

void Rasterizer::SetViewport(int x, int y, int width, int height) {
    const long long x2 = static_cast<long long>(x) + std::max(width, 0);
    const long long y2 = static_cast<long long>(y) + std::max(height, 0);
    viewport_.x1 = std::clamp(x, 0, target_.width);
    viewport_.y1 = std::clamp(y, 0, target_.height);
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
        if (x1 >= x2 || y1 >= y2) continue;
        for (int y = y1; y < y2; ++y) {
            if (flags & ClearFlag::Target) {
                uint16_t* row = raster::ColourRow(target_, y);
                FillRow(row + x1, x2 - x1, pixel);
            }
            if ((flags & ClearFlag::ZBuffer) && target_.depth != nullptr) {
                if (target_.depthFormat == DepthFormat::D16) {
                    uint16_t* row = raster::DepthRow16(target_, y);
                    FillRow(row + x1, x2 - x1, static_cast<uint16_t>(depth));
                } else {
                    uint32_t* row = raster::DepthRow32(target_, y);
                    FillRow(row + x1, x2 - x1, depth);
                }
            }
        }
    }
}

} // namespace platform
