// DirectDraw drivers and display modes.
#include "engine/core/direct_draw.h"

#include "engine/core/direct3d.h"
#include "engine/core/dx_errors.h"
#include "platform/display/draw_object.h"
#include "platform/display/system_environment.h"

namespace Zarngen {

namespace {
// Lists the DirectDraw drivers once, then builds the DirectDraw object, the mode list and the
// Direct3D state for the driver that is chosen. DriversBegin has to run before DriversEnd, because
// only it starts the enumeration. The callbacks append records to the lists in DirectXRegistry,
// and Driver keeps a pointer to the record it is given, so that record must stay in place while it
// is selected.
constexpr uint32_t EnumerateAllDevices = 7;    // attached and detached secondaries, non-display
constexpr uint32_t ModesWithRefreshAndVga = 3; // refresh rates, standard VGA modes
} // namespace

DriverInfoList::iterator CDirectDraw::DriversBegin() {
    CDirectXRegistry& r = DirectXRegistry;
    if (!r.driversEnumerated) {
        r.DriverList.clear();
        // Set before the lookup, so when the module or both exports are missing the list stays
        // empty and later calls do not try again.
        r.driversEnumerated = true;
        platform::SystemEnvironment& env = platform::Environment();
        platform::ModuleHandle module = env.FindLoadedModule("DDRAW.DLL");
        if (module) {
            // The extended export is preferred because it takes flags that ask for more than the
            // plain one reports.
            if (auto ex = env.FindExport(module, "DirectDrawEnumerateExA")) {
                reinterpret_cast<platform::DrawEnumerateExProc>(ex)(&EnumDriverCallbackEx, nullptr,
                                                                    EnumerateAllDevices);
            } else if (auto plain = env.FindExport(module, "DirectDrawEnumerateA")) {
                reinterpret_cast<platform::DrawEnumerateProc>(plain)(&EnumDriverCallback, nullptr);
            }
        }
    }
    return r.DriverList.begin();
}

DriverInfoList::iterator CDirectDraw::DriversEnd() {
    return DirectXRegistry.DriverList.end();
}

uint32_t CDirectDraw::EnumDriverCallbackEx(const platform::Guid* guid, const char* description,
                                           const char* name, void*, void*) {
    platform::DrawObject* draw = nullptr;
    // A driver that cannot be created is left out, and the enumeration goes on with the next.
    if (platform::CreateDrawObject(guid, &draw, nullptr) != platform::ResultOk) return platform::EnumContinue;
    void* draw4 = nullptr;
    if (draw->QueryInterface(platform::iid::Draw4, &draw4) != platform::ResultOk) {
        draw->Release(); // no capabilities to read: left out
        return platform::EnumContinue;
    }
    auto* object = static_cast<platform::DrawObject*>(draw4);
    DirectDrawDriverInfo info;
    // DirectDraw reports the primary display driver with a null identifier. The record then keeps
    // none, and Driver passes null back to CreateDrawObject, which selects the same driver.
    if (guid) info.guid = std::make_unique<platform::Guid>(*guid);
    info.description = description ? description : "";
    info.name = name ? name : "";
    // DirectDraw reads the size fields to know which record it fills, so they are set before
    // GetCaps.
    info.halCaps.size = platform::DriverCapsSize;
    info.helCaps.size = platform::DriverCapsSize;
    object->GetCaps(&info.halCaps, &info.helCaps);
    DirectXRegistry.DriverList.push_back(info);
    // QueryInterface added a reference of its own, so both are given back; the record keeps only
    // the capabilities.
    object->Release();
    draw->Release();
    return platform::EnumContinue;
}

uint32_t CDirectDraw::EnumDriverCallback(const platform::Guid* guid, const char* description,
                                         const char* name, void* context) {
    return EnumDriverCallbackEx(guid, description, name, context, nullptr);
}

uint32_t CDirectDraw::EnumDisplayModeCallback(platform::SurfaceDesc* mode, void*) {
    DisplayMode record;
    record.width = mode->width;
    record.height = mode->height;
    record.format = FromDDPixelFormat(mode->pixelFormat);
    DirectXRegistry.DisplayModeList.push_back(record);
    return platform::EnumContinue;
}

void CDirectDraw::Driver(DirectDrawDriverInfo& info) {
    CDirectXRegistry& r = DirectXRegistry;
    // No temporary count here: when nobody else holds the registry, its
    // count-out would destroy the lists, and with them info.
    ReleaseAllDirectX();
    // Set before the object is created, so GetDriver returns this record even when a step below
    // throws.
    r.selectedDriver = &info;
    platform::DrawObject* draw = nullptr;
    platform::Result result = platform::CreateDrawObject(info.guid.get(), &draw, nullptr);
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirectDraw::Driver", int32_t(result));
    void* draw4 = nullptr;
    result = draw->QueryInterface(platform::iid::Draw4, &draw4);
    // Released before the result is tested, so both outcomes drop it; draw4 holds its own
    // reference.
    draw->Release();
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirectDraw::Driver", int32_t(result));
    r.directDraw = static_cast<platform::DrawObject*>(draw4);
    r.DisplayModeList.clear();
    r.directDraw->EnumDisplayModes(ModesWithRefreshAndVga, nullptr, nullptr, &EnumDisplayModeCallback);
    // Comes last because it queries r.directDraw and throws without it.
    CDirect3D::Initialize();
}

DirectDrawDriverInfo* CDirectDraw::GetDriver() {
    return DirectXRegistry.selectedDriver;
}

void CDirectDraw::Release() {
    CDirectXRegistry& r = DirectXRegistry;
    if (r.directDraw) {
        r.directDraw->Release();
        r.directDraw = nullptr;
    }
}

} // namespace Zarngen
