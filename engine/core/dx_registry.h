// The one store of the process's DirectX interfaces and enumeration lists.
// The wrapper classes (CDirectDraw, CDirect3D, CDirect3DViewport,
// CDirectDrawSurface, CDirectDrawWindow) hold no data of their own and work
// on its slots.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "engine/core/direct_draw_surface.h"
#include "engine/image/pixel_format.h"
#include "platform/display/display_types.h"

namespace platform {
class DrawObject;
class Draw3D;
class Device3D;
class Viewport3D;
class Surface;
} // namespace platform

namespace Zarngen {

class CDirectDrawWindow;

// One DirectDraw driver of the machine.
struct DirectDrawDriverInfo {
    std::unique_ptr<platform::Guid> guid; // none for the primary display driver
    std::string description;
    std::string name;
    platform::DriverCaps halCaps;
    platform::DriverCaps helCaps;

    DirectDrawDriverInfo() = default;
    DirectDrawDriverInfo(const DirectDrawDriverInfo& other);
    DirectDrawDriverInfo& operator=(const DirectDrawDriverInfo& other);
};

// One 3D device of the selected driver.
struct Direct3DDeviceInfo {
    std::unique_ptr<platform::Guid> guid; // always present
    std::string description;
    std::string name;
    platform::DeviceDesc hwDesc; // flags nonzero: a hardware device
    platform::DeviceDesc helDesc;

    Direct3DDeviceInfo() = default;
    Direct3DDeviceInfo(const Direct3DDeviceInfo& other);
    Direct3DDeviceInfo& operator=(const Direct3DDeviceInfo& other);
};

// One display mode (the refresh rate is not kept).
struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    CPixelFormat format;
    bool operator==(const DisplayMode& other) const {
        return width == other.width && height == other.height && format == other.format;
    }
};

using DriverInfoList = std::list<DirectDrawDriverInfo>;
using DisplayModeRecords = std::list<DisplayMode>;
using DeviceInfoList = std::list<Direct3DDeviceInfo>;
using PixelFormatList = std::list<CPixelFormat>;

struct CDirectXRegistry {
    CDirectXRegistry();
    ~CDirectXRegistry();
    CDirectXRegistry(const CDirectXRegistry&) = delete;
    CDirectXRegistry& operator=(const CDirectXRegistry&) = delete;

    // Counted use: the first count-in creates the lists; the last count-out
    // releases every interface (ReleaseAllDirectX) and destroys the lists.
    void CountIn();
    void CountOut();

    int32_t referenceCount = 0;
    DriverInfoList DriverList;
    DisplayModeRecords DisplayModeList;
    DeviceInfoList DeviceList;
    PixelFormatList TextureFormatList;
    PixelFormatList ZBufferFormatList;

    platform::DrawObject* directDraw = nullptr;
    DirectDrawDriverInfo* selectedDriver = nullptr; // not owned
    bool driversEnumerated = false;
    platform::Draw3D* direct3D = nullptr;
    Direct3DDeviceInfo* selectedDevice = nullptr; // not owned
    platform::Device3D* device = nullptr;
    platform::Viewport3D* viewport = nullptr;
    platform::ViewportDesc viewportDesc;
    // The window registers itself with the routine that releases its surfaces.
    CDirectDrawWindow* window = nullptr;
    void (*windowReleaseSurfaces)(CDirectDrawWindow* window) = nullptr;
    platform::Surface* primarySurface = nullptr;
    platform::Surface* backBuffer = nullptr;
    platform::Surface* zBuffer = nullptr;
    // Wrappers of the back buffer and the Z-buffer that own nothing.
    CDirectDrawSurface BackBufferSurface;
    CDirectDrawSurface ZBufferSurface;
    uint32_t directXVersion = 0;
    uint32_t directXPlatform = 0;

    // Back to the empty start state (tests): releases everything, empties
    // the lists, clears the enumerated flag and the selections.
    void Reset();

  private:
    void DestroyLists();
};

extern CDirectXRegistry DirectXRegistry;

// Releases, each only when present: the viewport, the 3D device, the
// window's surfaces, the Direct3D object (clearing the selected device), the
// DirectDraw object. The selected driver and the lists stay.
void ReleaseAllDirectX();

// Takes a use count for the scope of an operation.
class DirectXRegistryUse {
  public:
    DirectXRegistryUse() { DirectXRegistry.CountIn(); }
    ~DirectXRegistryUse() { DirectXRegistry.CountOut(); }
    DirectXRegistryUse(const DirectXRegistryUse&) = delete;
    DirectXRegistryUse& operator=(const DirectXRegistryUse&) = delete;
};

} // namespace Zarngen
