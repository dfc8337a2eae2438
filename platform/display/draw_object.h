// The display driver object: capabilities, display modes, cooperative level,
// surface and palette creation, the adapter's identity. One driver exists,
// the primary display ("display"); its surfaces live in memory and setting a
// display mode only sets the logical size of the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/display_object.h"
#include "platform/display/display_types.h"
#include "platform/display/surface.h"

namespace platform {

using ModeEnumCallback = std::uint32_t (*)(SurfaceDesc* mode, void* context);
using DriverEnumCallbackEx = std::uint32_t (*)(const Guid* driver, const char* description, const char* name,
                                               void* context, void* monitor);
using DriverEnumCallback = std::uint32_t (*)(const Guid* driver, const char* description, const char* name,
                                             void* context);
// Export signatures of the driver enumerations.
using DrawEnumerateExProc = Result (*)(DriverEnumCallbackEx callback, void* context, std::uint32_t flags);
using DrawEnumerateProc = Result (*)(DriverEnumCallback callback, void* context);

class DrawObject : public Object {
  public:
    Result QueryInterface(const Guid& iid, void** out) override;

    Result GetCaps(DriverCaps* hardware, DriverCaps* emulation);
    Result EnumDisplayModes(std::uint32_t flags, const SurfaceDesc* filter, void* context,
                            ModeEnumCallback callback);
    Result SetCooperativeLevel(WindowHandle window, std::uint32_t flags);
    Result TestCooperativeLevel();
    Result SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                          std::uint32_t refreshRate, std::uint32_t flags);
    Result RestoreDisplayMode();
    Result GetDisplayMode(SurfaceDesc* desc);
    Result RestoreAllSurfaces();
    Result CreateSurface(SurfaceDesc* desc, Surface** out, void* outer);
    Result CreatePalette(std::uint32_t flags, const PaletteEntry* entries, Palette** out, void* outer);
    Result GetDeviceIdentifier(DeviceIdentifier* identifier, std::uint32_t flags);

    // Layer side.
    std::uint32_t CooperativeFlags() const { return cooperativeFlags_; }
    WindowHandle Window() const { return window_; }
    bool FullScreen() const { return (cooperativeFlags_ & coop::FullScreen) != 0; }
    // The logical screen: the display mode set, else the desktop.
    std::uint32_t ScreenWidth() const;
    std::uint32_t ScreenHeight() const;
    const std::vector<Surface*>& Surfaces() const { return surfaces_; }
    Surface* Primary() const { return primary_; }
    // Fault injection: every surface of this object is lost.
    void LoseAllSurfaces();

  private:
    friend Result CreateDrawObject(const Guid*, DrawObject**, void*);
    friend class Surface;
    DrawObject() = default;
    ~DrawObject() override;
    Result NewSurface(const SurfaceDesc& desc, Surface** out);

    std::uint32_t cooperativeFlags_ = 0;
    WindowHandle window_ = nullptr;
    std::uint32_t modeWidth_ = 0;
    std::uint32_t modeHeight_ = 0;
    std::uint32_t modeBits_ = 0;
    std::vector<Surface*> surfaces_; // every live surface (not referenced)
    Surface* primary_ = nullptr;
};

// Creates the driver object (driver null: the primary display driver).
Result CreateDrawObject(const Guid* driver, DrawObject** out, void* outer);
// Creates the driver object and answers the interface iid of it.
Result CreateDrawObjectEx(const Guid* driver, void** out, const Guid& iid, void* outer);
// Lists the drivers: the one primary display driver, with no GUID.
Result EnumerateDriversEx(DriverEnumCallbackEx callback, void* context, std::uint32_t flags);
Result EnumerateDrivers(DriverEnumCallback callback, void* context);

} // namespace platform
