// CDirect3D: the Direct3D object of the selected driver, its device list,
// the selected device and its Z-buffer formats. CDirect3DViewport: the
// rectangle of the one viewport. Both work on DirectXRegistry.
#pragma once

#include <cstdint>

#include "engine/core/dx_registry.h"
#include "engine/image/clip_rect.h"

namespace Zarngen {

class CDirect3D {
  public:
    // Obtains the Direct3D object and refills DeviceList. Throws on failure.
    static void Initialize();
    // Selects a device of DeviceList and lists its Z-buffer formats.
    static void SetDevice(Direct3DDeviceInfo& info);
    static Direct3DDeviceInfo* GetDevice();
    static void EnumZBufferFormats();
    static void ReleaseDevice();
    // Releases the Direct3D object and clears the selected device.
    static void Release();

    static uint32_t EnumDeviceCallback(const platform::Guid* guid, const char* description, const char* name,
                                       const platform::DeviceDesc* hardware,
                                       const platform::DeviceDesc* emulation, void* context);
    static uint32_t EnumZBufferFormatCallback(const platform::PixelFormatDesc* format, void* context);
    static uint32_t EnumTextureFormatCallback(const platform::PixelFormatDesc* format, void* context);
};

class CDirect3DViewport {
  public:
    // Sets the viewport to the rectangle (inclusive bounds). Throws on failure.
    static void Viewport(const ClipRect& rect);
    static ClipRect GetViewport();
    static void Release();
};

} // namespace Zarngen
