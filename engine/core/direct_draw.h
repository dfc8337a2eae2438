// CDirectDraw: the machine's DirectDraw drivers, the one DirectDraw object
// of the selected driver and its display modes, all kept in DirectXRegistry.
#pragma once

#include <cstdint>

#include "engine/core/dx_registry.h"

namespace Zarngen {

class CDirectDraw {
  public:
    // First position of DriverList; the drivers are enumerated on the first
    // call only.
    static DriverInfoList::iterator DriversBegin();
    static DriverInfoList::iterator DriversEnd();
    // Releases everything, selects the driver, creates its DirectDraw object,
    // lists its display modes and initialises Direct3D. Throws on failure.
    static void Driver(DirectDrawDriverInfo& info);
    static DirectDrawDriverInfo* GetDriver();
    static void Release();

    static uint32_t EnumDriverCallbackEx(const platform::Guid* guid, const char* description,
                                         const char* name, void* context, void* monitor);
    static uint32_t EnumDriverCallback(const platform::Guid* guid, const char* description, const char* name,
                                       void* context);
    static uint32_t EnumDisplayModeCallback(platform::SurfaceDesc* mode, void* context);
};

} // namespace Zarngen
