// Direct3D devices and viewports.
#include "engine/core/direct3d.h"

#include "engine/core/direct_draw_surface.h"
#include "engine/core/dx_errors.h"
#include "platform/display/draw3d.h"
#include "platform/display/draw_object.h"

namespace Zarngen {

// Obtains the Direct3D interface from the DirectDraw object in DirectXRegistry, records the
// devices and their Z-buffer formats there, and sets or reads the viewport. Initialize needs
// r.directDraw to exist already, and the callbacks handed to the driver append to the registry
// lists. SetDevice keeps a pointer to one device record, so that pointer is good only until
// DeviceList is cleared. The viewport methods share viewportDesc and throw when the registry holds
// no viewport.
void CDirect3D::Initialize() {
    CDirectXRegistry& r = DirectXRegistry;
    if (!r.directDraw) ThrowDirectDrawError("CDirect3D::Initialize", int32_t(platform::ErrNotInitialized));
    if (r.direct3D) Release();
    void* object = nullptr;
    const platform::Result result = r.directDraw->QueryInterface(platform::iid::Direct3D3, &object);
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirect3D::Initialize", int32_t(result));
    r.direct3D = static_cast<platform::Draw3D*>(object);
    r.selectedDevice = nullptr; // its record goes with the list
    r.DeviceList.clear();
    r.direct3D->EnumDevices(&EnumDeviceCallback, nullptr);
}

uint32_t CDirect3D::EnumDeviceCallback(const platform::Guid* guid, const char* description, const char* name,
                                       const platform::DeviceDesc* hardware,
                                       const platform::DeviceDesc* emulation, void*) {
    // Cancel ends the whole enumeration instead of skipping one entry, so devices reported after
    // this one are not listed.
    if (!guid || !emulation || !hardware || *guid == platform::NullDeviceGuid) return platform::EnumCancel;
    Direct3DDeviceInfo info;
    // The record owns a copy of the identifier and does not depend on the driver's pointer once
    // the callback returns.
    info.guid = std::make_unique<platform::Guid>(*guid);
    info.description = description ? description : "";
    info.name = name ? name : "";
    info.hwDesc = *hardware;
    info.helDesc = *emulation;
    DirectXRegistry.DeviceList.push_back(info);
    return platform::EnumContinue;
}

void CDirect3D::SetDevice(Direct3DDeviceInfo& info) {
    // Stored before the call below, which reads the identifier through selectedDevice.
    DirectXRegistry.selectedDevice = &info;
    EnumZBufferFormats();
}

Direct3DDeviceInfo* CDirect3D::GetDevice() {
    return DirectXRegistry.selectedDevice;
}

void CDirect3D::EnumZBufferFormats() {
    CDirectXRegistry& r = DirectXRegistry;
    // Cleared before the test, so without an object or a selected device the list ends up empty
    // and does not keep another device's formats.
    r.ZBufferFormatList.clear();
    if (r.direct3D && r.selectedDevice && r.selectedDevice->guid)
        r.direct3D->EnumZBufferFormats(*r.selectedDevice->guid, &EnumZBufferFormatCallback, nullptr);
}

uint32_t CDirect3D::EnumZBufferFormatCallback(const platform::PixelFormatDesc* format, void*) {
    DirectXRegistry.ZBufferFormatList.push_back(FromDDPixelFormat(*format));
    return platform::EnumContinue;
}

uint32_t CDirect3D::EnumTextureFormatCallback(const platform::PixelFormatDesc* format, void*) {
    DirectXRegistry.TextureFormatList.push_back(FromDDPixelFormat(*format));
    return platform::EnumContinue;
}

void CDirect3D::ReleaseDevice() {
    CDirectXRegistry& r = DirectXRegistry;
    if (r.device) {
        r.device->Release();
        r.device = nullptr;
    }
}

void CDirect3D::Release() {
    CDirectXRegistry& r = DirectXRegistry;
    if (r.direct3D) {
        r.direct3D->Release();
        r.direct3D = nullptr;
    }
    // DeviceList itself stays filled here; Initialize clears it.
    r.selectedDevice = nullptr;
}

void CDirect3DViewport::Viewport(const ClipRect& rect) {
    CDirectXRegistry& r = DirectXRegistry;
    platform::ViewportDesc& d = r.viewportDesc;
    d.size = platform::ViewportDescSize;
    d.x = uint32_t(rect.left);
    d.y = uint32_t(rect.top);
    // Both bounds belong to the rectangle, hence the + 1: left 0 and right 639 give a width of
    // 640.
    d.width = uint32_t(rect.right - rect.left + 1);
    d.height = uint32_t(rect.bottom - rect.top + 1);
    // The clip volume runs from -1 to 1 on both axes; y starts at the top with 1 and extends 2
    // downwards.
    d.clipX = -1.0f;
    d.clipY = 1.0f;
    d.clipWidth = 2.0f;
    d.clipHeight = 2.0f;
    d.minZ = 0.0f;
    d.maxZ = 1.0f;
    if (!r.viewport)
        ThrowDirectDrawError("CDirect3DViewport::Viewport", int32_t(platform::ErrNotInitialized));
    const platform::Result result = r.viewport->SetViewport2(&d);
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirect3DViewport::Viewport", int32_t(result));
}

ClipRect CDirect3DViewport::GetViewport() {
    CDirectXRegistry& r = DirectXRegistry;
    if (!r.viewport)
        ThrowDirectDrawError("CDirect3DViewport::Viewport", int32_t(platform::ErrNotInitialized));
    const platform::Result result = r.viewport->GetViewport2(&r.viewportDesc);
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirect3DViewport::Viewport", int32_t(result));
    const platform::ViewportDesc& d = r.viewportDesc;
    ClipRect rect;
    rect.top = int32_t(d.y);
    // Undoes the + 1 of Viewport: y 0 and height 480 give bottom 479.
    rect.bottom = int32_t(d.y + d.height - 1);
    rect.right = int32_t(d.x + d.width - 1);
    rect.left = int32_t(d.x);
    return rect;
}

void CDirect3DViewport::Release() {
    CDirectXRegistry& r = DirectXRegistry;
    if (r.viewport) {
        r.viewport->Release();
        r.viewport = nullptr;
    }
}

} // namespace Zarngen
