// The DirectX registry, its records and the one teardown routine.
#include "engine/core/dx_registry.h"

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"

namespace Zarngen {

CDirectXRegistry DirectXRegistry;

namespace {
// The records own their GUID through unique_ptr, which cannot be copied, so each copy gets a GUID
// of its own. Null stays null, which keeps the mark of the primary display driver.
std::unique_ptr<platform::Guid> CopyGuid(const std::unique_ptr<platform::Guid>& guid) {
    return guid ? std::make_unique<platform::Guid>(*guid) : nullptr;
}
} // namespace

DirectDrawDriverInfo::DirectDrawDriverInfo(const DirectDrawDriverInfo& other)
    : guid(CopyGuid(other.guid)), description(other.description), name(other.name), halCaps(other.halCaps),
      helCaps(other.helCaps) {}

DirectDrawDriverInfo& DirectDrawDriverInfo::operator=(const DirectDrawDriverInfo& other) {
    // Self-assignment is skipped.
    if (this != &other) {
        guid = CopyGuid(other.guid);
        description = other.description;
        name = other.name;
        halCaps = other.halCaps;
        helCaps = other.helCaps;
    }
    return *this;
}

Direct3DDeviceInfo::Direct3DDeviceInfo(const Direct3DDeviceInfo& other)
    : guid(CopyGuid(other.guid)), description(other.description), name(other.name), hwDesc(other.hwDesc),
      helDesc(other.helDesc) {}

Direct3DDeviceInfo& Direct3DDeviceInfo::operator=(const Direct3DDeviceInfo& other) {
    if (this != &other) {
        guid = CopyGuid(other.guid);
        description = other.description;
        name = other.name;
        hwDesc = other.hwDesc;
        helDesc = other.helDesc;
    }
    return *this;
}

CDirectXRegistry::CDirectXRegistry() = default;

CDirectXRegistry::~CDirectXRegistry() = default;

void CDirectXRegistry::CountIn() {
    // The lists exist (empty) from the first count on.
    ++referenceCount;
}

void CDirectXRegistry::CountOut() {
    // A surplus count-out is ignored, so the count never falls below zero here. From 2, the first
    // call stops at 1 and the second reaches 0 and tears down.
    if (referenceCount <= 0) return;
    if (--referenceCount > 0) return;
    ReleaseAllDirectX();
    DestroyLists();
}

void CDirectXRegistry::Reset() {
    ReleaseAllDirectX();
    DestroyLists();
    // Drops outstanding uses too; their later count-outs then find zero and do nothing.
    referenceCount = 0;
}

void CDirectXRegistry::DestroyLists() {
    // The selections do not own their records, so they are cleared before the lists are emptied
    // and cannot be left pointing at a destroyed record.
    selectedDriver = nullptr;
    selectedDevice = nullptr;
    DriverList.clear();
    driversEnumerated = false;
    DisplayModeList.clear();
    DeviceList.clear();
    TextureFormatList.clear();
    ZBufferFormatList.clear();
}

void ReleaseAllDirectX() {
    CDirectXRegistry& r = DirectXRegistry;
    // Dependents go before what they were made from: viewport, device, surfaces, then the Direct3D
    // and DirectDraw objects.
    if (r.viewport) CDirect3DViewport::Release();
    if (r.device) CDirect3D::ReleaseDevice();
    if (r.window && r.windowReleaseSurfaces) r.windowReleaseSurfaces(r.window);
    CDirect3D::Release();
    if (r.directDraw) CDirectDraw::Release();
}

} // namespace Zarngen
