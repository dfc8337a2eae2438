// The 3D object, the device facade and the viewport.
#include "platform/display/draw3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/display_config.h"
#include "platform/display/draw_object.h"
#include "platform/display/pixel_ops.h"
#include "platform/display/raster_link.h"

namespace platform {

namespace {

// Lists devices from the configuration, creates devices and viewports, and turns device calls into
// work for the software rasterizer. A Device3D checks the arguments, records the call when
// recording is on, keeps the state for the getters and passes on what raster_ uses. A viewport has
// to be added to a device before it can be made current or cleared. Draws and clears first call
// SyncTarget, because the depth surface attached to the target may have changed since raster_ was
// last pointed at it.
const DeviceEntry* FindDevice(const Guid& guid) {
    // An entry without a guid cannot be found, and the null guid never matches even if an entry
    // carries it, so callers treat both as an unknown device.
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

} // namespace

// ---------------------------------------------------------------- Draw3D

Draw3D::Draw3D(DrawObject* draw) : draw_(draw) {
    // The reference keeps the draw object alive for as long as this object forwards queries to it
    // and hands it to new devices.
    draw_->AddRef();
}
Draw3D::~Draw3D() {
    draw_->Release();
}

Result Draw3D::QueryInterface(const Guid& iid, void** out) {
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    // Refusals are tested before the known interfaces, so a refused iid fails even when this
    // object implements it.
    if (InterfaceRefused(iid)) return ErrNoInterface;
    // Answered here rather than forwarded, because the draw object would build a second Draw3D for
    // the same iid.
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
        // Parts an entry lacks are passed as null. The pointers lead into the local copy, so they
        // are valid only until EnumDevices returns.
        const std::uint32_t answer = callback(d.hasGuid ? &d.guid : nullptr, d.description.c_str(),
                                              d.name.c_str(), d.hasHardwareDesc ? &d.hardware : nullptr,
                                              d.hasEmulationDesc ? &d.emulation : nullptr, context);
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
    // The target must have been created with the Device3D capability; the surface is not changed
    // here to gain it.
    if (!(target->Caps().caps & caps::Device3D)) return ErrInvalidCaps;
    ColourFormat colour;
    // The colour value itself is not used. The call only rejects targets whose pixel layout the
    // rasterizer link cannot express, before a device is built on one.
    if (!raster_link::ColourFormatOf(*target, &colour)) return ErrInvalidPixelFormat;
    // The configured result is consulted last, so bad arguments report their own error even when
    // creation is set to fail.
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
    raster_.SetThreadCount(DisplayConfiguration().rasterThreads);
    // rasterDepth_ remembers which depth surface raster_ was given, null for none, so that
    // SyncTarget can notice a later attach or detach by comparing pointers.
    rasterDepth_ = target_->AttachedDepth();
    raster_.SetTarget(raster_link::MakeTarget(*target_, rasterDepth_));
}

// Cheap when nothing changed: a single pointer comparison. Otherwise the rasterizer target is
// rebuilt and the current viewport applied again after it, so the box in raster_ matches current_
// whatever SetTarget did to it.
void Device3D::SyncTarget() {
    if (target_->AttachedDepth() == rasterDepth_) return;
    rasterDepth_ = target_->AttachedDepth();
    raster_.SetTarget(raster_link::MakeTarget(*target_, rasterDepth_));
    ApplyViewport(current_);
}

// A null viewport, or one that never had a successful SetViewport2, means the whole target: on a
// 640x480 surface the box is 0, 0, 640, 480.
void Device3D::ApplyViewport(const Viewport3D* viewport) {
    if (viewport && viewport->set_) {
        const ViewportDesc& d = viewport->desc_;
        raster_.SetViewport(int(d.x), int(d.y), int(d.width), int(d.height));
    } else {
        raster_.SetViewport(0, 0, int(target_->Width()), int(target_->Height()));
    }
}

Device3D::~Device3D() {
    for (Texture*& t : textures_)
        if (t) {
            t->Release();
            t = nullptr;
        }
    for (Viewport3D* v : viewports_) {
        // A viewport can outlive the device through other references, so its back pointer is
        // cleared before the release. Clear2 on it then returns ErrInvalidObject.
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

// Does nothing while recording is off. Calls that carry a data block test recording_ themselves,
// which avoids copying the bytes for nothing.
void Device3D::Record(DeviceCall call) {
    if (recording_) calls_.push_back(std::move(call));
}

Result Device3D::BeginScene() {
    Record(MakeCall(DeviceCallKind::BeginScene));
    // Only a flag: nested or unmatched scene calls succeed, and DrawPrimitive does not look at it.
    inScene_ = true;
    return ResultOk;
}

Result Device3D::EndScene() {
    Record(MakeCall(DeviceCallKind::EndScene));
    inScene_ = false;
    return ResultOk;
}

Result Device3D::SetRenderState(std::uint32_t state, std::uint32_t value) {
    // Valid states are 0 to 255. The test comes before Record, so a rejected call leaves no trace
    // in calls_ and the array is never indexed out of range.
    if (state >= RenderStateCount) return ErrInvalidParams;
    Record(MakeCall(DeviceCallKind::SetRenderState, state, value));
    renderStates_[state] = value;
    raster_.SetRenderState(state, value);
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
    raster_.SetTextureStageState(stage, state, value);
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
    // The new texture is referenced before the old one is released. When the same texture is bound
    // again, the other order could drop its last reference and destroy it.
    if (texture) texture->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = texture;
    // Stages from MAX_STAGES up are still stored, and GetTexture returns them, but the rasterizer
    // is not told about them.
    if (stage < Rasterizer::MAX_STAGES) {
        // A texture whose surface has no raster slot is bound as null in the rasterizer, while
        // textures_ keeps the real pointer.
        const raster_link::TextureSlot* slot = texture ? texture->Owner()->Raster() : nullptr;
        raster_.SetTexture(stage, slot ? &slot->texture : nullptr);
    }
    return ResultOk;
}

Result Device3D::GetTexture(std::uint32_t stage, Texture** texture) {
    if (stage >= MaxTextureStages || !texture) return ErrInvalidParams;
    *texture = textures_[stage];
    // The caller receives its own reference. An empty stage gives null together with ResultOk.
    if (*texture) (*texture)->AddRef();
    return ResultOk;
}

Result Device3D::DrawPrimitive(std::uint32_t primitive, std::uint32_t vertexFormat, const void* vertices,
                               std::uint32_t count, std::uint32_t flags) {
    if (primitive != PrimitiveTriangleList || vertexFormat != VertexFormatScreen) return ErrInvalidParams;
    // Checked before the vertices are read, which bounds the recorded copy at 65535 * 40 bytes.
    if (count > MaxPrimitiveVertices) return ErrTooManyVertices;
    if (count && !vertices) return ErrInvalidParams;
    if (recording_) {
        DeviceCall call = MakeCall(DeviceCallKind::DrawPrimitive, primitive, vertexFormat, count, flags);
        const auto* bytes = static_cast<const std::uint8_t*>(vertices);
        // The record holds every vertex passed in, including those the draw trims off: 8 vertices
        // are stored as 8 * 40 = 320 bytes.
        if (count) call.data.assign(bytes, bytes + std::size_t(count) * VertexSize);
        calls_.push_back(std::move(call));
    }
    // Fewer than three vertices make no triangle, so the call succeeds without touching the target
    // or testing whether it is lost.
    if (count >= 3) {
        if (target_->Lost()) return ErrSurfaceLost;
        SyncTarget();
        // Trailing vertices that do not complete a triangle are dropped: for a count of 8, 8 % 3
        // is 2 and 6 vertices are drawn.
        raster_.DrawTriangleList(vertices, count - count % 3);
        target_->MarkWritten();
    }
    return ResultOk;
}

Result Device3D::SetLightState(std::uint32_t state, std::uint32_t value) {
    if (state >= LightStateCount) return ErrInvalidParams;
    Record(MakeCall(DeviceCallKind::SetLightState, state, value));
    // Light states are kept for the getter and the record; they are not passed to raster_.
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
    // The matrix is stored for GetTransform but does not affect drawing, as DrawPrimitive accepts
    // only vertices already in screen space.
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
    // The pass count is written even when the configured result below is a failure.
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
    // A viewport belongs to at most one device. Adding it twice to the same device fails here too,
    // which keeps viewports_ free of duplicates.
    if (viewport->device_) return ErrInvalidParams; // already on a device
    viewport->AddRef();
    viewport->device_ = this;
    viewports_.push_back(viewport);
    return ResultOk;
}

Result Device3D::DeleteViewport(Viewport3D* viewport) {
    auto it = std::find(viewports_.begin(), viewports_.end(), viewport);
    if (it == viewports_.end()) return ErrInvalidParams;
    viewports_.erase(it);
    // All links between device and viewport are cut before the release, since that may destroy the
    // viewport. current_ holds no reference of its own and would otherwise dangle.
    if (current_ == viewport) current_ = nullptr;
    viewport->device_ = nullptr;
    viewport->Release();
    return ResultOk;
}

Result Device3D::SetCurrentViewport(Viewport3D* viewport) {
    // Requiring membership ensures that viewports_ holds a reference for as long as current_
    // points at the viewport.
    if (!viewport || viewport->device_ != this) return ErrInvalidParams;
    Record(MakeCall(DeviceCallKind::SetCurrentViewport));
    current_ = viewport;
    ApplyViewport(current_);
    return ResultOk;
}

Result Device3D::GetCurrentViewport(Viewport3D** viewport) {
    if (!viewport) return ErrInvalidParams;
    *viewport = current_;
    // With no current viewport the caller gets both a null pointer and ErrNotFound.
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
    // Only the current viewport reaches the rasterizer at once. For others the new box is kept
    // until SetCurrentViewport or Clear2 applies it.
    if (device_ && device_->current_ == this) device_->ApplyViewport(this);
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
    // No rectangles means nothing is cleared; it does not stand for the whole viewport. The depth
    // buffer check above still applies to such a call.
    if (count == 0) return ResultOk;
    // Both surfaces are tested whatever the flags say, so a lost or locked depth buffer also stops
    // a clear of colour alone.
    if (target->Lost() || (depth && depth->Lost())) return ErrSurfaceLost;
    if (target->IsLocked() || (depth && depth->IsLocked())) return ErrSurfaceBusy;
    if (device_->recording_) {
        DeviceCall call = MakeCall(DeviceCallKind::Clear, flags, color, count);
        // The record keeps z as it was passed, before the clamping below.
        call.z = z;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(rects);
        if (count) call.data.assign(bytes, bytes + std::size_t(count) * sizeof(ClearRect));
        device_->calls_.push_back(std::move(call));
    }

    // The rasterizer clears inside this viewport, then goes back to the
    // current one.
    device_->SyncTarget();
    // Has to follow SyncTarget, which may apply the current viewport and so overwrite this one.
    device_->ApplyViewport(this);
    std::vector<RasterRect> boxes(count);
    for (std::uint32_t i = 0; i < count; ++i)
        boxes[i] = RasterRect{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2};
    // NaN is handled separately because std::clamp would return it unchanged; it becomes the far
    // depth 1. Other values are limited to the range, so 1.5 becomes 1 and -0.2 becomes 0.
    const float depthValue = std::isnan(z) ? 1.0f : std::clamp(z, 0.0f, 1.0f);
    // Flags other than colour and depth are masked off before they reach the rasterizer, and the
    // stencil argument is ignored.
    device_->raster_.Clear(flags & (clearf::Target | clearf::ZBuffer), color, depthValue, boxes.data(),
                           count);
    device_->ApplyViewport(device_->current_);
    if (flags & clearf::Target) target->MarkWritten();
    if ((flags & clearf::ZBuffer) && depth) depth->MarkWritten();
    return ResultOk;
}

} // namespace platform
