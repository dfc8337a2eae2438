// What the display layer reports of the machine, and the faults tests can
// inject. Tests change the configuration before creating any object;
// ResetDisplayConfiguration brings back the defaults (one driver "display",
// one hardware device "Direct3D HAL", a machine that never fails).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/display_types.h"

namespace platform {

// One entry of the 3D device list.
struct DeviceEntry {
    bool hasGuid = true;
    Guid guid;
    std::string description;
    std::string name;
    bool hasHardwareDesc = true;
    bool hasEmulationDesc = true;
    DeviceDesc hardware;
    DeviceDesc emulation;
};

// One display mode of the list.
struct DisplayModeEntry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refreshRate = 60;
    PixelFormatDesc format;
};

struct DisplayConfig {
    // The driver.
    std::string driverDescription;
    std::string driverName;
    DriverCaps hardwareCaps;
    DriverCaps emulationCaps;
    std::uint32_t vendorId = 0;
    Result deviceIdentifierResult = ResultOk;
    Result createResult = ResultOk;      // answer of creating the draw object
    std::vector<Guid> refusedInterfaces; // QueryInterface answers ErrNoInterface
    std::uint32_t desktopWidth = 1920;
    std::uint32_t desktopHeight = 1080;
    PixelFormatDesc desktopFormat;
    std::vector<DisplayModeEntry> modes;
    Result cooperativeLevelResult = ResultOk;     // answer of SetCooperativeLevel
    Result testCooperativeLevelResult = ResultOk; // answer of TestCooperativeLevel
    Result displayModeResult = ResultOk;          // answer of SetDisplayMode

    // The 3D side.
    std::vector<DeviceEntry> devices;
    std::vector<PixelFormatDesc> zBufferFormats;
    std::vector<PixelFormatDesc> textureFormats;
    Result createDeviceResult = ResultOk;
    Result validateDeviceResult = ResultOk;
    bool recordDeviceCalls = false; // devices log every call (see Device3D::Calls)
    int rasterThreads = 0; // threads of each device's rasterizer; 0: BRASK_RASTER_THREADS or one per core

    // Fault injection.
    // Called for every surface creation; a nonzero answer refuses it.
    std::function<Result(const SurfaceDesc&)> createSurfaceHook;
    bool refuseTextureLocks = false; // textures outside system memory answer ErrNotImplemented to Lock
    Result restoreResult = ResultOk; // answer of Restore and RestoreAllSurfaces
    int losesOnPresent = 0;          // the next N presentations lose every surface first
};

// The configuration in force (one per process).
DisplayConfig& DisplayConfiguration();
// Back to the defaults; existing objects are not touched.
void ResetDisplayConfiguration();

// The default descriptions, for tests that change one field.
DeviceDesc DefaultHardwareDeviceDesc();
DeviceDesc DefaultEmulationDeviceDesc();

// Formats by their layout words.
PixelFormatDesc RgbFormat(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                          std::uint32_t a = 0);
PixelFormatDesc DepthPixelFormat(std::uint32_t bits, std::uint32_t mask);

} // namespace platform
