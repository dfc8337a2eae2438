// Drivers, display modes, Direct3D devices, the viewport and the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dx_fixture.h"
#include "engine/core/direct_draw_surface.h"
#include "platform/display/draw3d.h"
#include "platform/display/draw_object.h"
#include "platform/display/surface.h"

using namespace Zarngen;

// A test starts with an unfilled registry that the fixture has counted in once, so the display
// configuration can still be changed before the first enumeration.
class DriverTest : public DirectXTest {};

// The first call to DriversBegin fills DriverList and later calls reuse it. Callers may therefore
// keep pointers to a record, which is why the addresses are compared and not just the names.
TEST_F(DriverTest, DriversAreEnumeratedOnce) {
    auto first = CDirectDraw::DriversBegin();
    ASSERT_NE(first, CDirectDraw::DriversEnd());
    EXPECT_EQ(DirectXRegistry.DriverList.size(), 1u);
    EXPECT_EQ(first->guid, nullptr) << "the primary display driver has no GUID";
    EXPECT_EQ(first->name, "display");
    EXPECT_EQ(first->halCaps.size, 380u);
    EXPECT_EQ(first->helCaps.size, 380u);
    EXPECT_NE(first->halCaps.caps2 & 0x00080000u, 0u);
    EXPECT_NE(first->halCaps.caps2 & 0x00020000u, 0u);
    // The machine changes; the list does not.
    platform::DisplayConfiguration().driverName = "other";
    auto second = CDirectDraw::DriversBegin();
    EXPECT_EQ(&*second, &*first);
    EXPECT_EQ(second->name, "display");
    EXPECT_EQ(DirectXRegistry.DriverList.size(), 1u);
}

// When the extended enumeration function can't be found, the older one must deliver the same
// driver.
TEST_F(DriverTest, EnumerationWithoutTheExtendedExportUsesTheFallback) {
    platform::Environment().config.enumerateExExport = false;
    auto it = CDirectDraw::DriversBegin();
    ASSERT_NE(it, CDirectDraw::DriversEnd());
    EXPECT_EQ(it->name, "display");
}

TEST_F(DriverTest, NoLoadedDisplayModuleMeansNoDrivers) {
    platform::Environment().config.displayLibraryLoaded = false;
    EXPECT_EQ(CDirectDraw::DriversBegin(), CDirectDraw::DriversEnd());
}

// The enumeration creates each driver to read its capabilities. One that fails there is dropped
// silently, and the caller sees an empty range, not an exception.
TEST_F(DriverTest, ADriverThatCannotBeCreatedIsLeftOut) {
    platform::DisplayConfiguration().createResult = platform::ErrGeneric;
    EXPECT_EQ(CDirectDraw::DriversBegin(), CDirectDraw::DriversEnd());
}

// Selecting a driver creates both interface objects and fills the mode and device lists. The
// argument false leaves out the choice of a device, so selectedDevice is still null at the end.
TEST_F(DriverTest, DriverFillsModesAndDevices) {
    SelectDriver(false);
    EXPECT_EQ(CDirectDraw::GetDriver(), &DirectXRegistry.DriverList.front());
    ASSERT_NE(DirectXRegistry.directDraw, nullptr);
    ASSERT_NE(DirectXRegistry.direct3D, nullptr);
    bool vga = false;
    for (const DisplayMode& m : DirectXRegistry.DisplayModeList) {
        EXPECT_EQ(m.format.GetId(), uint32_t(PF_R5G5B5));
        vga |= m.width == 640 && m.height == 480;
    }
    EXPECT_TRUE(vga);
    ASSERT_EQ(DirectXRegistry.DeviceList.size(), 1u);
    const Direct3DDeviceInfo& hal = DirectXRegistry.DeviceList.front();
    EXPECT_EQ(hal.name, "Direct3D HAL");
    ASSERT_NE(hal.guid, nullptr);
    EXPECT_NE(hal.hwDesc.flags, 0u);
    EXPECT_EQ(hal.hwDesc.size, 252u);
    EXPECT_NE(hal.hwDesc.devCaps & 0x200u, 0u);
    EXPECT_EQ(hal.hwDesc.triCaps.rasterCaps & 0x8000u, 0u);
    EXPECT_EQ(hal.hwDesc.maxSimultaneousTextures, 2);
    EXPECT_EQ(DirectXRegistry.selectedDevice, nullptr);
}

TEST_F(DriverTest, DriverAgainReleasesEverythingAndClearsTheDevice) {
    SelectDriver();
    EXPECT_EQ(DirectXRegistry.ZBufferFormatList.size(), 2u);
    platform::DrawObject* old = DirectXRegistry.directDraw;
    // This extra reference keeps the old object alive past the switch so that its count can be
    // read. A count of 1 means that the registry's references are gone.
    old->AddRef();
    CDirectDraw::Driver(*CDirectDraw::GetDriver());
    EXPECT_EQ(old->ReferenceCount(), 1u) << "the old object and its Direct3D were released";
    old->Release();
    // The selected device was a record in the old device list, which has been rebuilt, so the
    // choice is cleared and the caller must select again.
    EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
    EXPECT_NE(DirectXRegistry.directDraw, nullptr);
    EXPECT_EQ(DirectXRegistry.DeviceList.size(), 1u);
    EXPECT_FALSE(DirectXRegistry.DisplayModeList.empty());
}

// Creation has three steps that can fail: making the object, asking it for the newer DirectDraw
// interface and asking for Direct3D. Each one is refused in turn, and the pointer it should have
// filled must be null afterwards.
TEST_F(DriverTest, FailedCreationThrowsAndLeavesNoObject) {
    // The iterator is taken while creation still works, because the enumeration would leave out a
    // driver that can't be created.
    auto it = CDirectDraw::DriversBegin();
    platform::DisplayConfiguration().createResult = platform::ErrOutOfMemory;
    const CDirectDrawException e = CatchDraw([&] { CDirectDraw::Driver(*it); });
    EXPECT_STREQ(e.what(), "Direct Draw (DDERR_OUTOFMEMORY) : CDirectDraw::Driver\n");
    EXPECT_EQ(DirectXRegistry.directDraw, nullptr);
    // The choice of driver is recorded even though its object could not be made, so GetDriver
    // alone doesn't show that DirectDraw is ready.
    EXPECT_EQ(CDirectDraw::GetDriver(), &*it);

    platform::DisplayConfiguration().createResult = platform::ResultOk;
    platform::DisplayConfiguration().refusedInterfaces = {platform::iid::Draw4};
    const CDirectDrawException q = CatchDraw([&] { CDirectDraw::Driver(*it); });
    EXPECT_EQ(uint32_t(q.ResultCode()), platform::ErrNoInterface);
    EXPECT_EQ(DirectXRegistry.directDraw, nullptr);

    // This replaces the list of refused interfaces, so the DirectDraw query passes again and the
    // failure moves on to Direct3D.
    platform::DisplayConfiguration().refusedInterfaces = {platform::iid::Direct3D3};
    const CDirectDrawException d = CatchDraw([&] { CDirectDraw::Driver(*it); });
    EXPECT_STREQ(d.what(), "") << "the code has no DirectDraw name";
    EXPECT_EQ(uint32_t(d.ResultCode()), platform::ErrNoInterface);
    EXPECT_EQ(DirectXRegistry.direct3D, nullptr);
}

// The faulty device sits between two good ones. A listed count of 1 shows that the enumeration
// ends there; if it merely skipped the entry, the last device would make it 2.
TEST_F(DriverTest, DeviceEnumerationStopsAtANullOrIncompleteDevice) {
    struct Case {
        const char* what;
        int broken; // which field of the middle device is missing
        size_t listed;
    } cases[] = {{"null device", 0, 1},
                 {"no GUID", 1, 1},
                 {"no hardware description", 2, 1},
                 {"no emulation description", 3, 1},
                 {"complete", 4, 3}};
    for (const Case& c : cases) {
        DirectXRegistry.Reset();
        DirectXRegistry.CountIn();
        // Each pass appends two devices to the configuration, so it goes back to its single
        // default device first.
        platform::ResetDisplayConfiguration();
        auto& devices = platform::DisplayConfiguration().devices;
        platform::DeviceEntry middle = devices[0];
        middle.name = "middle";
        // Changing one bit gives the copy a GUID of its own; the last device below gets a
        // different one in the same way.
        middle.guid.data1 ^= 0x1;
        switch (c.broken) {
        case 0:
            middle.guid = platform::NullDeviceGuid;
            break;
        case 1:
            middle.hasGuid = false;
            break;
        case 2:
            middle.hasHardwareDesc = false;
            break;
        case 3:
            middle.hasEmulationDesc = false;
            break;
        default:
            break;
        }
        platform::DeviceEntry last = devices[0];
        last.name = "last";
        last.guid.data1 ^= 0x2;
        devices.push_back(middle);
        devices.push_back(last);
        SelectDriver(false);
        EXPECT_EQ(DirectXRegistry.DeviceList.size(), c.listed) << c.what;
        EXPECT_EQ(DirectXRegistry.DeviceList.front().name, "Direct3D HAL") << c.what;
    }
}

TEST_F(DriverTest, SetDeviceRefillsTheZBufferFormats) {
    SelectDriver();
    ASSERT_EQ(DirectXRegistry.ZBufferFormatList.size(), 2u);
    EXPECT_EQ(DirectXRegistry.ZBufferFormatList.front().GetId(), uint32_t(PF_D16));
    EXPECT_EQ(DirectXRegistry.ZBufferFormatList.back().GetId(), uint32_t(PF_D32));
    // Selecting the same device again must empty the format list before filling it, otherwise it
    // would grow to 4 entries.
    CDirect3D::SetDevice(DirectXRegistry.DeviceList.front());
    EXPECT_EQ(DirectXRegistry.ZBufferFormatList.size(), 2u);
}

TEST_F(DriverTest, TextureFormatsOfTheDevice) {
    SelectDriver();
    platform::Draw3D* d3d = DirectXRegistry.direct3D;
    platform::SurfaceDesc desc;
    desc.flags = 0x1007;
    desc.width = 4;
    desc.height = 4;
    desc.pixelFormat = ToDDPixelFormat(PixelFormatFromId(PF_R5G5B5));
    desc.caps.caps = 0x2040;
    // Texture formats can only be asked of a live 3D device, and selecting a driver doesn't make
    // one. The test therefore creates a render target and a device on it, and releases both
    // itself.
    platform::Surface* target = nullptr;
    ASSERT_EQ(DirectXRegistry.directDraw->CreateSurface(&desc, &target, nullptr), platform::ResultOk);
    platform::Device3D* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(*CDirect3D::GetDevice()->guid, target, &device, nullptr), platform::ResultOk);
    // The callback appends to this list, so it is emptied first and then holds just the formats of
    // this device, in the order they were reported.
    DirectXRegistry.TextureFormatList.clear();
    device->EnumTextureFormats(&CDirect3D::EnumTextureFormatCallback, nullptr);
    std::vector<uint32_t> ids;
    for (const CPixelFormat& f : DirectXRegistry.TextureFormatList)
        ids.push_back(f.GetId());
    EXPECT_EQ(ids, (std::vector<uint32_t>{PF_R5G6B5, PF_R5G5B5, PF_A1R5G5B5, PF_A4R4G4B4, PF_A8R8G8B8}));
    device->Release();
    target->Release();
}

// A viewport on a device, as the window sets it up.
class ViewportTest : public DirectXTest {
  protected:
    // The order matters: the device needs the back buffer as its target, and the viewport has to
    // be added to the device before it can become the current one.
    void SetUp() override {
        DirectXTest::SetUp();
        SelectDriver();
        platform::SurfaceDesc desc;
        desc.flags = 0x1007;
        desc.width = 640;
        desc.height = 480;
        desc.pixelFormat = ToDDPixelFormat(PixelFormatFromId(PF_R5G5B5));
        desc.caps.caps = 0x2040;
        ASSERT_EQ(DirectXRegistry.directDraw->CreateSurface(&desc, &DirectXRegistry.backBuffer, nullptr),
                  platform::ResultOk);
        ASSERT_EQ(DirectXRegistry.direct3D->CreateDevice(*CDirect3D::GetDevice()->guid,
                                                         DirectXRegistry.backBuffer, &DirectXRegistry.device,
                                                         nullptr),
                  platform::ResultOk);
        ASSERT_EQ(DirectXRegistry.direct3D->CreateViewport(&DirectXRegistry.viewport, nullptr),
                  platform::ResultOk);
        DirectXRegistry.device->AddViewport(DirectXRegistry.viewport);
        DirectXRegistry.device->SetCurrentViewport(DirectXRegistry.viewport);
    }
    void TearDown() override {
        // Viewport and device go first, since the device draws to the back buffer. The buffer
        // normally belongs to a window, and most tests here have none, so it is released by hand.
        // The null check covers the test whose window callback has already done so.
        ReleaseAllDirectX();
        if (DirectXRegistry.backBuffer) DirectXRegistry.backBuffer->Release();
        DirectXRegistry.backBuffer = nullptr;
        DirectXTest::TearDown();
    }
};

// The clip rectangle includes its right and bottom edges while the viewport holds sizes, so one is
// added on the way in and taken off on the way back. From 100 to 299 gives a width of 200, and 100
// + 200 - 1 gives 299 again.
TEST_F(ViewportTest, RectangleAndBack) {
    struct Case {
        int32_t left, top, right, bottom;
        uint32_t x, y, w, h;
    } cases[] = {
        {0, 0, 639, 479, 0, 0, 640, 480}, {5, 7, 5, 7, 5, 7, 1, 1}, {100, 20, 299, 219, 100, 20, 200, 200}};
    for (const Case& c : cases) {
        ClipRect r;
        r.Set(c.left, c.top, c.right, c.bottom);
        CDirect3DViewport::Viewport(r);
        const platform::ViewportDesc& d = DirectXRegistry.viewportDesc;
        EXPECT_EQ(d.size, 44u);
        EXPECT_EQ(d.x, c.x);
        EXPECT_EQ(d.y, c.y);
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.clipX, -1.0f);
        EXPECT_EQ(d.clipY, 1.0f);
        EXPECT_EQ(d.clipWidth, 2.0f);
        EXPECT_EQ(d.clipHeight, 2.0f);
        EXPECT_EQ(d.minZ, 0.0f);
        EXPECT_EQ(d.maxZ, 1.0f);
        // Wiping the registry's copy makes sure that GetViewport asks the viewport object and
        // doesn't just return what was stored before.
        DirectXRegistry.viewportDesc = platform::ViewportDesc{}; // read back from the viewport
        const ClipRect back = CDirect3DViewport::GetViewport();
        EXPECT_EQ(back.left, c.left);
        EXPECT_EQ(back.top, c.top);
        EXPECT_EQ(back.right, c.right);
        EXPECT_EQ(back.bottom, c.bottom);
    }
}

TEST_F(ViewportTest, RefusedViewportThrows) {
    ClipRect r;
    r.Set(10, 10, 9, 20); // right just left of left: zero width
    // The width is 9 - 10 + 1 = 0. The layer refuses it, and the refusal surfaces as an exception.
    const CDirectDrawException e = CatchDraw([&] { CDirect3DViewport::Viewport(r); });
    EXPECT_STREQ(e.what(), "Direct Draw (DDERR_INVALIDPARAMS) : CDirect3DViewport::Viewport\n");
}

TEST_F(ViewportTest, ReleaseAllDirectXGoesInOrderAndTwice) {
    // The window's surfaces are released after the viewport and the device,
    // before the Direct3D and DirectDraw objects.
    struct Seen {
        bool viewport, device, direct3D, directDraw;
        int calls = 0;
    };
    // Static, so the lambda below can reach it without a capture. It is reset on the next line
    // because its values outlast a single run of the test.
    static Seen seen;
    seen = Seen{};
    // The address only serves as a window that isn't null; the callback ignores its argument, and
    // nothing may be read through this pointer.
    DirectXRegistry.window = reinterpret_cast<CDirectDrawWindow*>(&seen);
    DirectXRegistry.windowReleaseSurfaces = [](CDirectDrawWindow*) {
        seen.viewport = DirectXRegistry.viewport != nullptr;
        seen.device = DirectXRegistry.device != nullptr;
        seen.direct3D = DirectXRegistry.direct3D != nullptr;
        seen.directDraw = DirectXRegistry.directDraw != nullptr;
        ++seen.calls;
        if (DirectXRegistry.backBuffer) DirectXRegistry.backBuffer->Release();
        DirectXRegistry.backBuffer = nullptr;
    };
    // The driver record and the filled lists are kept across the release, while the objects and
    // the selected device go. Everything can then be created again without a new enumeration.
    DirectDrawDriverInfo* driver = CDirectDraw::GetDriver();
    const size_t modes = DirectXRegistry.DisplayModeList.size();
    ReleaseAllDirectX();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(seen.viewport);
    EXPECT_FALSE(seen.device);
    EXPECT_TRUE(seen.direct3D);
    EXPECT_TRUE(seen.directDraw);
    EXPECT_EQ(DirectXRegistry.direct3D, nullptr);
    EXPECT_EQ(DirectXRegistry.directDraw, nullptr);
    EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
    EXPECT_EQ(CDirectDraw::GetDriver(), driver);
    EXPECT_EQ(DirectXRegistry.DisplayModeList.size(), modes);
    EXPECT_EQ(DirectXRegistry.DeviceList.size(), 1u);
    EXPECT_EQ(DirectXRegistry.DriverList.size(), 1u);
    // Back at the fixture's starting count, so no layer object survived the release.
    EXPECT_EQ(platform::Object::LiveObjects(), liveAtStart);
    // With all pointers null the second call releases nothing more, but it still calls the window,
    // so a window's own release has to tolerate being repeated.
    ReleaseAllDirectX();
    EXPECT_EQ(seen.calls, 2);
    DirectXRegistry.window = nullptr;
    DirectXRegistry.windowReleaseSurfaces = nullptr;
}

TEST_F(DriverTest, DriverWorksAsTheRegistrysOnlyUser) {
    DirectXRegistry.CountOut(); // nobody holds the registry now
    ASSERT_EQ(DirectXRegistry.referenceCount, 0);
    auto it = CDirectDraw::DriversBegin();
    ASSERT_NE(it, CDirectDraw::DriversEnd());
    // The argument refers to a record inside DriverList. With a count of zero, taking a count and
    // giving it back during the call would tear down that list and destroy the record while it is
    // in use.
    CDirectDraw::Driver(*it);
    ASSERT_EQ(DirectXRegistry.DriverList.size(), 1u) << "the caller's driver record was destroyed";
    EXPECT_EQ(CDirectDraw::GetDriver(), &DirectXRegistry.DriverList.front());
    EXPECT_EQ(CDirectDraw::GetDriver()->name, "display");
    EXPECT_NE(DirectXRegistry.directDraw, nullptr);
    EXPECT_FALSE(DirectXRegistry.DeviceList.empty());
}

// Unlike ReleaseAllDirectX, the last CountOut also empties the lists, drivers included. Iterators
// and record pointers taken earlier are invalid from then on.
TEST_F(DriverTest, CountOutTearsDownOnlyAtZero) {
    SelectDriver();
    DirectXRegistry.CountIn(); // a second user
    DirectXRegistry.CountOut();
    EXPECT_NE(DirectXRegistry.directDraw, nullptr);
    EXPECT_FALSE(DirectXRegistry.DriverList.empty());
    DirectXRegistry.CountOut(); // the fixture's count: the last one
    EXPECT_EQ(DirectXRegistry.directDraw, nullptr);
    EXPECT_TRUE(DirectXRegistry.DriverList.empty());
    EXPECT_TRUE(DirectXRegistry.DisplayModeList.empty());
    EXPECT_TRUE(DirectXRegistry.DeviceList.empty());
    EXPECT_TRUE(DirectXRegistry.ZBufferFormatList.empty());
    // Releasing doesn't touch the reference count, which must still be 0 and not drop below it.
    ReleaseAllDirectX(); // on an empty registry: nothing
    EXPECT_EQ(DirectXRegistry.referenceCount, 0);
}

TEST(DisplayModeRecord, SameSizeAndFormatAreEqual) {
    DisplayMode a{640, 480, PixelFormatFromId(PF_R5G5B5)};
    DisplayMode b{640, 480, PixelFormatFromId(PF_R5G5B5)};
    EXPECT_EQ(a, b);
    // The size stays the same, so the format alone has to make the two modes differ.
    b.format = PixelFormatFromId(PF_R5G6B5);
    EXPECT_FALSE(a == b);
}

// The GUID is held by a unique_ptr, which can't be copied, so the records need copy operations
// that allocate a GUID of their own. Equal contents at different addresses show a deep copy.
TEST(DriverInfoRecord, CopiesOwnTheirGuid) {
    DirectDrawDriverInfo a;
    a.guid = std::make_unique<platform::Guid>(platform::HalDeviceGuid);
    a.name = "x";
    DirectDrawDriverInfo b = a;
    ASSERT_NE(b.guid, nullptr);
    EXPECT_NE(b.guid.get(), a.guid.get());
    EXPECT_TRUE(*b.guid == *a.guid);
    Direct3DDeviceInfo d;
    d.guid = std::make_unique<platform::Guid>(platform::HalDeviceGuid);
    Direct3DDeviceInfo e;
    // Assignment to an existing record is a separate operation from copy construction; here the
    // target starts without a GUID.
    e = d;
    EXPECT_NE(e.guid.get(), d.guid.get());
}
