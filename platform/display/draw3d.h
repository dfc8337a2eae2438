// The 3D object, its one hardware device "Direct3D HAL", the device facade
// the renderer draws through, and the viewport. Every device call can be
// recorded in order for tests (DisplayConfig::recordDeviceCalls); drawing
// goes on to the software rasterizer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/display_object.h"
#include "platform/display/display_types.h"
#include "platform/display/rasterizer.h"
#include "platform/display/surface.h"

namespace platform {

class DrawObject;
class Device3D;
class Viewport3D;

using DeviceEnumCallback = std::uint32_t (*)(const Guid* guid, const char* description, const char* name,
                                             const DeviceDesc* hardware, const DeviceDesc* emulation,
                                             void* context);
using FormatEnumCallback = std::uint32_t (*)(const PixelFormatDesc* format, void* context);

class Draw3D : public Object {
  public:
    explicit Draw3D(DrawObject* draw);
    Result QueryInterface(const Guid& iid, void** out) override;

    Result EnumDevices(DeviceEnumCallback callback, void* context);
    Result EnumZBufferFormats(const Guid& device, FormatEnumCallback callback, void* context);
    Result CreateDevice(const Guid& device, Surface* target, Device3D** out, void* outer);
    Result CreateViewport(Viewport3D** out, void* outer);

  private:
    ~Draw3D() override;
    DrawObject* draw_;
};

enum class DeviceCallKind {
    BeginScene,
    EndScene,
    SetRenderState,       // a state, b value
    SetTextureStageState, // a stage, b state, c value
    SetTexture,           // a stage, texture
    DrawPrimitive,        // a primitive, b vertex format, c vertex count, d flags, data vertices
    SetLightState,        // a state, b value
    SetTransform,         // a transform, data the matrix
    ValidateDevice,
    SetCurrentViewport,
    Clear, // a flags, b colour, c rectangle count, z depth, data rectangles
};

struct DeviceCall {
    DeviceCallKind kind = DeviceCallKind::BeginScene;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    std::uint32_t d = 0;
    float z = 0;
    const Texture* texture = nullptr;
    std::vector<std::uint8_t> data;
};

constexpr std::uint32_t PrimitiveTriangleList = 4;
constexpr std::uint32_t VertexFormatScreen = 0x2C4; // x y z rhw, diffuse, specular, two uv sets
constexpr std::uint32_t VertexSize = 40;
constexpr std::uint32_t MaxPrimitiveVertices = 65535;
constexpr std::uint32_t MaxTextureStages = 8;
constexpr std::uint32_t RenderStateCount = 256;
constexpr std::uint32_t StageStateCount = 32;
constexpr std::uint32_t LightStateCount = 16;
constexpr std::uint32_t TransformCount = 8;

class Device3D : public Object {
  public:
    Result QueryInterface(const Guid& iid, void** out) override;

    Result BeginScene();
    Result EndScene();
    Result SetRenderState(std::uint32_t state, std::uint32_t value);
    Result GetRenderState(std::uint32_t state, std::uint32_t* value);
    Result SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value);
    Result GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t* value);
    // Takes a reference on the texture; null unbinds.
    Result SetTexture(std::uint32_t stage, Texture* texture);
    Result GetTexture(std::uint32_t stage, Texture** texture);
    // Triangle lists of 40-byte screen vertices only.
    Result DrawPrimitive(std::uint32_t primitive, std::uint32_t vertexFormat, const void* vertices,
                         std::uint32_t count, std::uint32_t flags);
    Result SetLightState(std::uint32_t state, std::uint32_t value);
    Result GetLightState(std::uint32_t state, std::uint32_t* value);
    Result SetTransform(std::uint32_t transform, const Matrix4* matrix);
    Result GetTransform(std::uint32_t transform, Matrix4* matrix);
    Result ValidateDevice(std::uint32_t* passes);
    Result EnumTextureFormats(FormatEnumCallback callback, void* context);
    Result AddViewport(Viewport3D* viewport);
    Result DeleteViewport(Viewport3D* viewport);
    Result SetCurrentViewport(Viewport3D* viewport);
    Result GetCurrentViewport(Viewport3D** viewport);
    Result GetRenderTarget(Surface** target);

    // Layer side.
    Surface* Target() const { return target_; }
    Surface* Depth() const { return target_ ? target_->AttachedDepth() : nullptr; }
    bool InScene() const { return inScene_; }
    const std::vector<DeviceCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    void SetRecording(bool on) { recording_ = on; }
    Rasterizer& Raster() { return raster_; }

  private:
    friend class Draw3D;
    friend class Viewport3D;
    Device3D(DrawObject* draw, Surface* target);
    ~Device3D() override;
    void Record(DeviceCall call);
    // Points the rasterizer at the target and its current depth buffer.
    void SyncTarget();
    void ApplyViewport(const Viewport3D* viewport);

    DrawObject* draw_;
    Surface* target_;
    bool inScene_ = false;
    bool recording_ = false;
    std::uint32_t renderStates_[RenderStateCount] = {};
    std::uint32_t stageStates_[MaxTextureStages][StageStateCount] = {};
    std::uint32_t lightStates_[LightStateCount] = {};
    Matrix4 transforms_[TransformCount];
    Texture* textures_[MaxTextureStages] = {};
    std::vector<Viewport3D*> viewports_; // referenced
    Viewport3D* current_ = nullptr;
    std::vector<DeviceCall> calls_;
    Rasterizer raster_;
    Surface* rasterDepth_ = nullptr;
};

class Viewport3D : public Object {
  public:
    Result SetViewport2(const ViewportDesc* desc);
    Result GetViewport2(ViewportDesc* desc);
    // Fills the rectangles, clipped to the viewport, in the device's target
    // (clearf::Target, colour 0xAARRGGBB) and depth buffer (clearf::ZBuffer,
    // depth 0 near to 1 far).
    Result Clear2(std::uint32_t count, const ClearRect* rects, std::uint32_t flags, std::uint32_t color,
                  float z, std::uint32_t stencil);

    Device3D* Device() const { return device_; }
    const ViewportDesc& Desc() const { return desc_; }

  private:
    friend class Draw3D;
    friend class Device3D;
    Viewport3D() = default;
    Device3D* device_ = nullptr;
    bool set_ = false;
    ViewportDesc desc_;
};

} // namespace platform
