// The 3D object, the device facade and the viewport.
#include "platform/display/draw3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/display_config.h"
#include "platform/display/draw_object.h"
#include "platform/display/pixel_ops.h"

namespace platform {

namespace {

const DeviceEntry* FindDevice(const Guid& guid) {
  for (const auto& d : DisplayConfiguration().devices)
    if (d.hasGuid && d.guid == guid && !(guid == NullDeviceGuid)) return &d;
  return nullptr;
}

DeviceCall MakeCall(DeviceCallKind kind, std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0,
                    std::uint32_t d = 0) {
  DeviceCall call;
  call.kind = kind;
  call.a = a;
  call.b = b;
  call.c = c;
  call.d = d;
  return call;
}

}  // namespace

// ---------------------------------------------------------------- Draw3D

Draw3D::Draw3D(DrawObject* draw) : draw_(draw) { draw_->AddRef(); }
Draw3D::~Draw3D() { draw_->Release(); }

Result Draw3D::QueryInterface(const Guid& iid, void** out) {
  if (!out) return ErrInvalidParams;
  *out = nullptr;
  if (InterfaceRefused(iid)) return ErrNoInterface;
  if (iid == iid::Direct3D3) {
    AddRef();
    *out = this;
    return ResultOk;
  }
  return draw_->QueryInterface(iid, out);
}

Result Draw3D::EnumDevices(DeviceEnumCallback callback, void* context) {
  if (!callback) return ErrInvalidParams;
  // A copy: a callback may change the configuration.
  const std::vector<DeviceEntry> devices = DisplayConfiguration().devices;
  for (const auto& d : devices) {
    const std::uint32_t answer =
        callback(d.hasGuid ? &d.guid : nullptr, d.description.c_str(), d.name.c_str(),
                 d.hasHardwareDesc ? &d.hardware : nullptr, d.hasEmulationDesc ? &d.emulation : nullptr, context);
    if (answer == EnumCancel) break;
  }
  return ResultOk;
}

Result Draw3D::EnumZBufferFormats(const Guid& device, FormatEnumCallback callback, void* context) {
  if (!callback) return ErrInvalidParams;
  if (!FindDevice(device)) return ErrInvalidParams;
  const std::vector<PixelFormatDesc> formats = DisplayConfiguration().zBufferFormats;
  for (const auto& f : formats)
    if (callback(&f, context) == EnumCancel) break;
  return ResultOk;
}

Result Draw3D::CreateDevice(const Guid& device, Surface* target, Device3D** out, void* outer) {
  if (!out) return ErrInvalidParams;
  *out = nullptr;
  if (outer) return ErrNoAggregation;
  if (!target || !FindDevice(device)) return ErrInvalidParams;
  if (!(target->Caps().caps & caps::Device3D)) return ErrInvalidCaps;
  if (!pixels::HasColorChannels(target->Format())) return ErrInvalidPixelFormat;
  const Result r = DisplayConfiguration().createDeviceResult;
  if (r != ResultOk) return r;
  *out = new Device3D(draw_, target);
  return ResultOk;
}

Result Draw3D::CreateViewport(Viewport3D** out, void* outer) {
  if (!out) return ErrInvalidParams;
  *out = nullptr;
  if (outer) return ErrNoAggregation;
  *out = new Viewport3D();
  return ResultOk;
}

// ---------------------------------------------------------------- Device3D

Device3D::Device3D(DrawObject* draw, Surface* target) : draw_(draw), target_(target) {
  draw_->AddRef();
  target_->AddRef();
  recording_ = DisplayConfiguration().recordDeviceCalls;
}

Device3D::~Device3D() {
  for (Texture*& t : textures_)
    if (t) {
      t->Release();
      t = nullptr;
    }
  for (Viewport3D* v : viewports_) {
    v->device_ = nullptr;
    v->Release();
  }
  target_->Release();
  draw_->Release();
}

Result Device3D::QueryInterface(const Guid&, void** out) {
  if (!out) return ErrInvalidParams;
  *out = nullptr;
  return ErrNoInterface;
}

void Device3D::Record(DeviceCall call) {
  if (recording_) calls_.push_back(std::move(call));
}

Result Device3D::BeginScene() {
  Record(MakeCall(DeviceCallKind::BeginScene));
  inScene_ = true;
  return ResultOk;
}

Result Device3D::EndScene() {
  Record(MakeCall(DeviceCallKind::EndScene));
  inScene_ = false;
  return ResultOk;
}

Result Device3D::SetRenderState(std::uint32_t state, std::uint32_t value) {
  if (state >= RenderStateCount) return ErrInvalidParams;
  Record(MakeCall(DeviceCallKind::SetRenderState, state, value));
  renderStates_[state] = value;
  return ResultOk;
}

Result Device3D::GetRenderState(std::uint32_t state, std::uint32_t* value) {
  if (state >= RenderStateCount || !value) return ErrInvalidParams;
  *value = renderStates_[state];
  return ResultOk;
}

Result Device3D::SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
  if (stage >= MaxTextureStages || state >= StageStateCount) return ErrInvalidParams;
  Record(MakeCall(DeviceCallKind::SetTextureStageState, stage, state, value));
  stageStates_[stage][state] = value;
  return ResultOk;
}

Result Device3D::GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t* value) {
  if (stage >= MaxTextureStages || state >= StageStateCount || !value) return ErrInvalidParams;
  *value = stageStates_[stage][state];
  return ResultOk;
}

Result Device3D::SetTexture(std::uint32_t stage, Texture* texture) {
  if (stage >= MaxTextureStages) return ErrInvalidParams;
  DeviceCall call = MakeCall(DeviceCallKind::SetTexture, stage);
  call.texture = texture;
  Record(std::move(call));
  if (texture) texture->AddRef();
  if (textures_[stage]) textures_[stage]->Release();
  textures_[stage] = texture;
  return ResultOk;
}

Result Device3D::GetTexture(std::uint32_t stage, Texture** texture) {
  if (stage >= MaxTextureStages || !texture) return ErrInvalidParams;
  *texture = textures_[stage];
  if (*texture) (*texture)->AddRef();
  return ResultOk;
}

Result Device3D::DrawPrimitive(std::uint32_t primitive, std::uint32_t vertexFormat, const void* vertices,
                               std::uint32_t count, std::uint32_t flags) {
  if (primitive != PrimitiveTriangleList || vertexFormat != VertexFormatScreen) return ErrInvalidParams;
  if (count > MaxPrimitiveVertices) return ErrTooManyVertices;
  if (count && !vertices) return ErrInvalidParams;
  if (recording_) {
    DeviceCall call = MakeCall(DeviceCallKind::DrawPrimitive, primitive, vertexFormat, count, flags);
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    if (count) call.data.assign(bytes, bytes + std::size_t(count) * VertexSize);
    calls_.push_back(std::move(call));
  }
  if (target_) target_->MarkWritten();
  return ResultOk;
}

Result Device3D::SetLightState(std::uint32_t state, std::uint32_t value) {
  if (state >= LightStateCount) return ErrInvalidParams;
  Record(MakeCall(DeviceCallKind::SetLightState, state, value));
  lightStates_[state] = value;
  return ResultOk;
}

Result Device3D::GetLightState(std::uint32_t state, std::uint32_t* value) {
  if (state >= LightStateCount || !value) return ErrInvalidParams;
  *value = lightStates_[state];
  return ResultOk;
}

Result Device3D::SetTransform(std::uint32_t transform, const Matrix4* matrix) {
  if (transform >= TransformCount || !matrix) return ErrInvalidParams;
  if (recording_) {
    DeviceCall call = MakeCall(DeviceCallKind::SetTransform, transform);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(matrix);
    call.data.assign(bytes, bytes + sizeof(Matrix4));
    calls_.push_back(std::move(call));
  }
  transforms_[transform] = *matrix;
  return ResultOk;
}

Result Device3D::GetTransform(std::uint32_t transform, Matrix4* matrix) {
  if (transform >= TransformCount || !matrix) return ErrInvalidParams;
  *matrix = transforms_[transform];
  return ResultOk;
}

Result Device3D::ValidateDevice(std::uint32_t* passes) {
  Record(MakeCall(DeviceCallKind::ValidateDevice));
  if (passes) *passes = 1;
  return DisplayConfiguration().validateDeviceResult;
}

Result Device3D::EnumTextureFormats(FormatEnumCallback callback, void* context) {
  if (!callback) return ErrInvalidParams;
  const std::vector<PixelFormatDesc> formats = DisplayConfiguration().textureFormats;
  for (const auto& f : formats)
    if (callback(&f, context) == EnumCancel) break;
  return ResultOk;
}

Result Device3D::AddViewport(Viewport3D* viewport) {
  if (!viewport) return ErrInvalidParams;
  if (viewport->device_) return ErrInvalidParams;  // already on a device
  viewport->AddRef();
  viewport->device_ = this;
  viewports_.push_back(viewport);
  return ResultOk;
}

Result Device3D::DeleteViewport(Viewport3D* viewport) {
  auto it = std::find(viewports_.begin(), viewports_.end(), viewport);
  if (it == viewports_.end()) return ErrInvalidParams;
  viewports_.erase(it);
  if (current_ == viewport) current_ = nullptr;
  viewport->device_ = nullptr;
  viewport->Release();
  return ResultOk;
}

Result Device3D::SetCurrentViewport(Viewport3D* viewport) {
  if (!viewport || viewport->device_ != this) return ErrInvalidParams;
  Record(MakeCall(DeviceCallKind::SetCurrentViewport));
  current_ = viewport;
  return ResultOk;
}

Result Device3D::GetCurrentViewport(Viewport3D** viewport) {
  if (!viewport) return ErrInvalidParams;
  *viewport = current_;
  if (!current_) return ErrNotFound;
  current_->AddRef();
  return ResultOk;
}

Result Device3D::GetRenderTarget(Surface** target) {
  if (!target) return ErrInvalidParams;
  *target = target_;
  target_->AddRef();
  return ResultOk;
}

// ---------------------------------------------------------------- Viewport3D

Result Viewport3D::SetViewport2(const ViewportDesc* desc) {
  if (!desc || desc->size != ViewportDescSize) return ErrInvalidParams;
  if (desc->width == 0 || desc->height == 0) return ErrInvalidParams;
  desc_ = *desc;
  set_ = true;
  return ResultOk;
}

Result Viewport3D::GetViewport2(ViewportDesc* desc) {
  if (!desc || desc->size != ViewportDescSize) return ErrInvalidParams;
  if (!set_) return ErrNotInitialized;
  *desc = desc_;
  return ResultOk;
}

Result Viewport3D::Clear2(std::uint32_t count, const ClearRect* rects, std::uint32_t flags,
                          std::uint32_t color, float z, std::uint32_t) {
  if (!device_) return ErrInvalidObject;
  if (count && !rects) return ErrInvalidParams;
  Surface* target = device_->Target();
  Surface* depth = device_->Depth();
  if ((flags & clearf::ZBuffer) && !depth) return ErrNoZBufferHw;
  if (target->Lost() || (depth && depth->Lost())) return ErrSurfaceLost;
  if (target->IsLocked() || (depth && depth->IsLocked())) return ErrSurfaceBusy;
  if (device_->recording_) {
    DeviceCall call = MakeCall(DeviceCallKind::Clear, flags, color, count);
    call.z = z;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rects);
    if (count) call.data.assign(bytes, bytes + std::size_t(count) * sizeof(ClearRect));
    device_->calls_.push_back(std::move(call));
  }

  // The viewport bounds every rectangle.
  std::int32_t vx0 = 0, vy0 = 0, vx1 = std::int32_t(target->Width()), vy1 = std::int32_t(target->Height());
  if (set_) {
    vx0 = std::int32_t(desc_.x);
    vy0 = std::int32_t(desc_.y);
    vx1 = std::min<std::int64_t>(vx1, std::int64_t(desc_.x) + desc_.width);
    vy1 = std::min<std::int64_t>(vy1, std::int64_t(desc_.y) + desc_.height);
  }
  const std::uint32_t targetBytes = pixels::BytesPerPixel(target->Format());
  const std::uint32_t pixel = pixels::Codec(target->Format()).FromArgb(color);
  std::uint32_t depthBytes = 0, depthValue = 0;
  if (depth) {
    depthBytes = pixels::BytesPerPixel(depth->Format());
    const pixels::Channel channel = pixels::MakeChannel(depth->Format().greenMask);
    const float zc = std::isnan(z) ? 1.0f : std::clamp(z, 0.0f, 1.0f);
    const double range = channel.bits >= 32 ? 4294967295.0 : double((1ull << channel.bits) - 1);
    depthValue = std::uint32_t(std::uint64_t(double(zc) * range + 0.5) << channel.shift) & channel.mask;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t x0 = std::max(rects[i].x1, vx0), y0 = std::max(rects[i].y1, vy0);
    const std::int32_t x1 = std::min(rects[i].x2, vx1), y1 = std::min(rects[i].y2, vy1);
    if (x0 >= x1 || y0 >= y1) continue;
    for (std::int32_t y = y0; y < y1; ++y) {
      if ((flags & clearf::Target) && targetBytes) {
        std::uint8_t* row = target->Bits() + std::size_t(y) * target->Pitch();
        for (std::int32_t x = x0; x < x1; ++x) pixels::WritePixel(row + std::size_t(x) * targetBytes, targetBytes, pixel);
      }
      if ((flags & clearf::ZBuffer) && depthBytes && y < std::int32_t(depth->Height())) {
        std::uint8_t* row = depth->Bits() + std::size_t(y) * depth->Pitch();
        const std::int32_t dx1 = std::min(x1, std::int32_t(depth->Width()));
        for (std::int32_t x = x0; x < dx1; ++x) pixels::WritePixel(row + std::size_t(x) * depthBytes, depthBytes, depthValue);
      }
    }
  }
  if (flags & clearf::Target) target->MarkWritten();
  if ((flags & clearf::ZBuffer) && depth) depth->MarkWritten();
  return ResultOk;
}

}  // namespace platform
