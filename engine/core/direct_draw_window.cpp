/*
 * Builds the DirectDraw presentation chain of the game window, puts frames on screen and takes the
 * chain down again. Open creates the window and its input devices, then the primary surface, the
 * back buffer and, for 3D, the Z-buffer, device and viewport, in an order where later steps use
 * what earlier ones stored. These objects live in the shared DirectXRegistry, not in the window,
 * so Flip, Clear and ReleaseSurfaces fetch them from there and treat null as absent. How a frame
 * is presented and who owns the back buffer follow from flags, which Open rewrites when it has to
 * fall back to blitting.
 */
#include "engine/core/direct_draw_window.h"

#include "engine/core/direct3d.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_errors.h"
#include "engine/core/dx_registry.h"
#include "platform/display/draw3d.h"
#include "platform/display/draw_object.h"
#include "platform/display/surface.h"

namespace Zarngen {

namespace {

// Turns a result into an exception so that set-up steps can follow one another without tests. Any
// value other than ResultOk throws, even another success code.
void Check(platform::Result r, const char* context) {
    if (r != platform::ResultOk) ThrowDirectDrawError(context, static_cast<std::int32_t>(r));
}

// The returned pointer is borrowed from the registry; callers must not release it.
platform::DrawObject* DirectDrawOrThrow(const char* context) {
    platform::DrawObject* dd = DirectXRegistry.directDraw;
    if (!dd) ThrowDirectDrawError(context, static_cast<std::int32_t>(platform::ErrNotInitialized));
    return dd;
}

// The registry keeps this as an ordinary function pointer, which a member function cannot be;
// hence the explicit window argument.
void ReleaseSurfacesOf(CDirectDrawWindow* window) {
    if (window) window->ReleaseSurfaces();
}

// DirectDraw checks the size field, and reads a further field only if its flag is set. Callers
// that fill in width, height or a buffer count must therefore pass the matching flags.
platform::SurfaceDesc Desc(std::uint32_t flags, std::uint32_t caps) {
    platform::SurfaceDesc d;
    d.size = platform::SurfaceDescSize;
    d.flags = flags;
    d.caps.caps = caps;
    return d;
}

// Clears the opening flag however Open ends.
struct OpeningScope {
    bool& flag;
    explicit OpeningScope(bool& f) : flag(f) { flag = true; }
    ~OpeningScope() { flag = false; }
};

} // namespace

// The registry has room for one window, so constructing a second one replaces this entry.
CDirectDrawWindow::CDirectDrawWindow() {
    DirectXRegistry.window = this;
    DirectXRegistry.windowReleaseSurfaces = &ReleaseSurfacesOf;
}

CDirectDrawWindow::~CDirectDrawWindow() {
    // AppWindowProc reads this word as the window object; clearing it first makes messages that
    // arrive during the teardown find null instead of a dying object.
    if (window) platform::SetWindowWord(window, 4, 0);
    {
        // The registry's window entries are cleared only after this block, so they remain in place
        // while the release runs.
        DirectXRegistryUse use;
        ReleaseAllDirectX();
    }
    // A window registered later keeps its entry when an older one is destroyed.
    if (DirectXRegistry.window == this) {
        DirectXRegistry.window = nullptr;
        DirectXRegistry.windowReleaseSurfaces = nullptr;
    }
}

CDirectDrawWindow* CDirectDrawWindow::Registered() {
    return DirectXRegistry.window;
}

// Answers with a code instead of throwing, because IsReady and the reactivation in the dispatch
// poll it as an ordinary question.
platform::Result CDirectDrawWindow::TestCooperativeLevel() const {
    platform::DrawObject* dd = DirectXRegistry.directDraw;
    return dd ? dd->TestCooperativeLevel() : platform::ErrNotInitialized;
}

// When a step throws, surfaces already created stay in the registry, where ReleaseSurfaces finds
// them.
void CDirectDrawWindow::Open(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                             std::uint32_t openFlags, const CPixelFormat& zFormat, const char* name) {
    // Creating the window and switching the mode can deliver activation messages before the chain
    // exists. While this flag is set, OnActivateApp records the active state but leaves devices
    // and display alone.
    OpeningScope scope(opening);
    const DirectDrawDriverInfo* driver = DirectXRegistry.selectedDriver;
    // Without a selected driver, or with one that cannot render in a window, full screen is
    // forced: 0x2 becomes 0x3.
    if (!driver || !(driver->halCaps.caps2 & platform::drivercaps::CanRenderWindowed))
        openFlags |= DDW_FULL_SCREEN;
    // With no device selected the 3D bit goes, so 0x3 becomes 0x1 and the branches below do not
    // reach CreateD3DDevice, which would throw.
    if (!DirectXRegistry.selectedDevice) openFlags &= ~DDW_3D;

    CMSWindowBase::Open(width, height, format.bitsPerPixel, openFlags, &AppWindowProc, &DXDispatch, name);
    // Word 4 leads AppWindowProc to this object, while word 0 leads it to the base. It is set
    // after creation, so the handlers must test it for null.
    platform::SetWindowWord(window, 4, reinterpret_cast<std::intptr_t>(this));
    OpenKeyboard(flags);
    OpenMouse(flags);
    CursorMinX = 0;
    // The limits are inclusive: a width of 640 lets the cursor run from 0 to 639.
    CursorMaxX = static_cast<std::int32_t>(width) - 1;
    CursorMinY = 0;
    CursorMaxY = static_cast<std::int32_t>(height) - 1;

    // Non-zero hwDesc.flags marks a hardware device, whose surfaces go to video memory; a software
    // device renders into system memory. CreateZBuffer repeats this rule so that both buffers end
    // up in the same kind of memory.
    const Direct3DDeviceInfo* device = DirectXRegistry.selectedDevice;
    const std::uint32_t memory =
        (device && device->hwDesc.flags) ? platform::caps::VideoMemory : platform::caps::SystemMemory;
    platform::DrawObject* dd = DirectDrawOrThrow("CDirectDrawWindow::Open");
    const char* context = "CDirectDrawWindow::Open";
    platform::SurfaceCaps backCaps;
    backCaps.caps = platform::caps::BackBuffer;

    if (flags & DDW_FULL_SCREEN) {
        // Changing the mode and creating a flipping primary both require the exclusive level, so
        // it comes first.
        Check(dd->SetCooperativeLevel(window, platform::coop::FullScreen | platform::coop::AllowReboot |
                                                  platform::coop::Exclusive),
              context);
        Check(dd->SetDisplayMode(width, height, format.bitsPerPixel, 0, 0), context);
        if (flags & DDW_3D) {
            platform::SurfaceDesc d =
                Desc(platform::sd::Caps | platform::sd::BackBufferCount, memory | 0x2218);
            d.backBufferCount = 1;
            Check(dd->CreateSurface(&d, &DirectXRegistry.primarySurface, nullptr), context);
            // The back buffer was created together with the primary and is looked up by its caps,
            // not created here.
            Check(DirectXRegistry.primarySurface->GetAttachedSurface(&backCaps, &DirectXRegistry.backBuffer),
                  context);
            DirectXRegistry.BackBufferSurface.Attach(DirectXRegistry.backBuffer);
            // The Z-buffer has to hang on the back buffer before the device is created on it, and
            // the viewport needs the device.
            CreateZBuffer(width, height, zFormat);
            CreateD3DDevice();
            CreateViewport(width, height);
        } else {
            // Tries a chain with two back buffers, then one with a single back buffer, and last a
            // plain primary. Success at either of the first two leaves flags unchanged.
            platform::SurfaceDesc d = Desc(platform::sd::Caps | platform::sd::BackBufferCount, 0x218);
            d.backBufferCount = 2;
            platform::Result r = dd->CreateSurface(&d, &DirectXRegistry.primarySurface, nullptr);
            if (r != platform::ResultOk) {
                d.backBufferCount = 1;
                r = dd->CreateSurface(&d, &DirectXRegistry.primarySurface, nullptr);
            }
            if (r != platform::ResultOk) {
                // A plain primary and a separate back buffer presented by Blt.
                platform::SurfaceDesc plain = Desc(platform::sd::Caps, platform::caps::PrimarySurface);
                Check(dd->CreateSurface(&plain, &DirectXRegistry.primarySurface, nullptr), context);
                // Flip and ReleaseSurfaces go by the blit bit from now on. Apart from the shared
                // mouse bit the old flags are dropped: 0x5 becomes 0x25.
                flags = DDW_FULL_SCREEN | DDW_BLIT_PRESENT | (flags & DDW_SHARED_MOUSE);
            }
            if (flags & DDW_BLIT_PRESENT) {
                // A separate surface inherits no size from the primary, so it is given here;
                // without a pixel format it takes that of the display mode.
                platform::SurfaceDesc b =
                    Desc(platform::sd::Caps | platform::sd::Height | platform::sd::Width,
                         platform::caps::OffscreenPlain);
                b.width = width;
                b.height = height;
                Check(dd->CreateSurface(&b, &DirectXRegistry.backBuffer, nullptr), context);
            } else {
                Check(DirectXRegistry.primarySurface->GetAttachedSurface(&backCaps,
                                                                         &DirectXRegistry.backBuffer),
                      context);
            }
            DirectXRegistry.BackBufferSurface.Attach(DirectXRegistry.backBuffer);
        }
    } else {
        Check(dd->SetCooperativeLevel(window, platform::coop::Normal), context);
        const bool with3d = (flags & DDW_3D) != 0;
        // A windowed primary is the whole desktop, so it gets no size. Flip aims at the client
        // area and the clipper keeps the drawing inside the window.
        platform::SurfaceDesc p =
            Desc(platform::sd::Caps, with3d ? memory | 0x2200 : platform::caps::PrimarySurface);
        Check(dd->CreateSurface(&p, &DirectXRegistry.primarySurface, nullptr), context);
        platform::SurfaceDesc b = Desc(platform::sd::Caps | platform::sd::Height | platform::sd::Width,
                                       with3d ? memory | 0x2040 : platform::caps::OffscreenPlain);
        b.width = width;
        b.height = height;
        Check(dd->CreateSurface(&b, &DirectXRegistry.backBuffer, nullptr), context);
        DirectXRegistry.BackBufferSurface.Attach(DirectXRegistry.backBuffer);
        if (with3d) {
            CreateZBuffer(width, height, zFormat);
            CreateD3DDevice();
            CreateViewport(width, height);
        }
        // The clipper is attached to the primary surface, which must exist by now.
        CreateClipper();
    }
    opening = false;
    // New surfaces hold undefined contents; this gives the first frame a known start.
    Clear(0, false);
}

// Returns without a buffer when no device is selected, when zFormat has neither tested flag, or
// when the device removes hidden surfaces without one. The registry's zBuffer then keeps its
// value, and Clear leaves depth out if that is null.
void CDirectDrawWindow::CreateZBuffer(std::uint32_t width, std::uint32_t height,
                                      const CPixelFormat& zFormat) {
    const Direct3DDeviceInfo* device = DirectXRegistry.selectedDevice;
    if (!device || !(zFormat.flags & (0x8 | 0x200))) return;
    const bool hardware = device->hwDesc.flags != 0;
    const platform::DeviceDesc& desc = hardware ? device->hwDesc : device->helDesc;
    const std::uint32_t memory = hardware ? platform::caps::VideoMemory : platform::caps::SystemMemory;
    if (desc.triCaps.rasterCaps & platform::rastercaps::ZBufferLessHsr) return;
    const char* context = "CDirectDrawWindow::CreateZBuffer";
    platform::DrawObject* dd = DirectDrawOrThrow(context);
    platform::SurfaceDesc d = Desc(0x1007, memory | platform::caps::ZBuffer);
    // The size must match the back buffer, or attaching fails.
    d.width = width;
    d.height = height;
    d.pixelFormat = ToDDPixelFormat(zFormat);
    Check(dd->CreateSurface(&d, &DirectXRegistry.zBuffer, nullptr), context);
    Check(DirectXRegistry.backBuffer->AddAttachedSurface(DirectXRegistry.zBuffer), context);
    DirectXRegistry.ZBufferSurface.Attach(DirectXRegistry.zBuffer);
}

// Renders into the registry's back buffer, so that surface must have been created before.
void CDirectDrawWindow::CreateD3DDevice() {
    const char* context = "CDirectDrawWindow::CreateD3DDevice";
    platform::Draw3D* d3d = DirectXRegistry.direct3D;
    const Direct3DDeviceInfo* device = DirectXRegistry.selectedDevice;
    if (!d3d || !device || !device->guid)
        ThrowDirectDrawError(context, static_cast<std::int32_t>(platform::ErrNotInitialized));
    Check(d3d->CreateDevice(*device->guid, DirectXRegistry.backBuffer, &DirectXRegistry.device, nullptr),
          context);
    // Formats listed for an earlier device are dropped before the new device reports its own.
    DirectXRegistry.TextureFormatList.clear();
    DirectXRegistry.device->EnumTextureFormats(&CDirect3D::EnumTextureFormatCallback, nullptr);
}

void CDirectDrawWindow::CreateViewport(std::uint32_t width, std::uint32_t height) {
    const char* context = "CDirectDrawWindow::CreateViewport";
    // Filled in place in the registry because Clear later derives its rectangle from it.
    platform::ViewportDesc& v = DirectXRegistry.viewportDesc;
    v = platform::ViewportDesc{};
    v.size = platform::ViewportDescSize;
    v.x = 0;
    v.y = 0;
    v.width = width;
    v.height = height;
    // The clip volume runs from -1 to 1 across and from 1 at the top to -1 at the bottom. With a
    // width of 640, clip x 0 lands on pixel (0 + 1) * 640 / 2 = 320.
    v.clipX = -1.0f;
    v.clipY = 1.0f;
    v.clipWidth = 2.0f;
    v.clipHeight = 2.0f;
    v.minZ = 0.0f;
    v.maxZ = 1.0f;
    platform::Draw3D* d3d = DirectXRegistry.direct3D;
    if (!d3d || !DirectXRegistry.device)
        ThrowDirectDrawError(context, static_cast<std::int32_t>(platform::ErrNotInitialized));
    Check(d3d->CreateViewport(&DirectXRegistry.viewport, nullptr), context);
    // A viewport must belong to a device before it can become current or take its settings.
    Check(DirectXRegistry.device->AddViewport(DirectXRegistry.viewport), context);
    Check(DirectXRegistry.device->SetCurrentViewport(DirectXRegistry.viewport), context);
    Check(DirectXRegistry.viewport->SetViewport2(&v), context);
}

void CDirectDrawWindow::CreateClipper() {
    const char* context = "CDirectDrawWindow::Open";
    platform::Clipper* clipper = nullptr;
    Check(platform::CreateClipper(0, &clipper, nullptr), context);
    // Bound to the window handle, the clip list follows the window as it is moved or covered.
    platform::Result r = clipper->SetHWnd(0, window);
    if (r == platform::ResultOk) r = DirectXRegistry.primarySurface->SetClipper(clipper);
    // The primary holds its own reference after SetClipper. Releasing before Check drops the local
    // one on failure too.
    clipper->Release();
    Check(r, context);
}

void CDirectDrawWindow::OpenKeyboard(std::uint32_t openFlags) {
    OpenKeyboardDevice(window, openFlags);
}

void CDirectDrawWindow::OpenMouse(std::uint32_t openFlags) {
    OpenMouseDevice(window, openFlags);
}

// The wrappers let go before the surfaces beneath them are released. Pointers are nulled, so a
// repeated call finds nothing more to release; the 3D device and viewport are not touched.
void CDirectDrawWindow::ReleaseSurfaces() {
    DirectXRegistry.BackBufferSurface.Release();
    DirectXRegistry.ZBufferSurface.Release();
    // A back buffer made by CreateSurface is released separately, while an attached one goes with
    // its primary. Flags 0x0 and 0x21 give true, 0x1 gives false.
    const bool ownBackBuffer = !(flags & DDW_FULL_SCREEN) || (flags & DDW_BLIT_PRESENT);
    if (DirectXRegistry.backBuffer && ownBackBuffer) DirectXRegistry.backBuffer->Release();
    DirectXRegistry.backBuffer = nullptr;
    if (DirectXRegistry.zBuffer) DirectXRegistry.zBuffer->Release();
    DirectXRegistry.zBuffer = nullptr;
    if (DirectXRegistry.primarySurface) DirectXRegistry.primarySurface->Release();
    DirectXRegistry.primarySurface = nullptr;
}

void CDirectDrawWindow::Flip() {
    platform::Surface* primary = DirectXRegistry.primarySurface;
    platform::Surface* back = DirectXRegistry.backBuffer;
    if (minimised || !primary || !back) return;
    // A lost surface is the one failure that is retried, after a restore. The restore's own result
    // is not needed, since a failed one shows up as another lost answer.
    for (int attempt = 0; attempt < MAX_FLIP_ATTEMPTS; ++attempt) {
        platform::Result r;
        if (flags & DDW_FULL_SCREEN) {
            if (flags & DDW_BLIT_PRESENT)
                r = primary->Blt(nullptr, back, nullptr, platform::blt::Wait, nullptr);
            else
                r = primary->Flip(nullptr, platform::flipf::Wait);
        } else {
            // The target is in desktop coordinates; AppWindowProc refreshes clientRect on moves
            // and size changes to keep it current.
            const platform::Rect dest{clientRect.left, clientRect.top, clientRect.right, clientRect.bottom};
            r = primary->Blt(&dest, back, nullptr, platform::blt::Wait, nullptr);
        }
        if (r == platform::ResultOk) return;
        if (r != platform::ErrSurfaceLost)
            ThrowDirectDrawError("CDirectDrawWindow::Flip", static_cast<std::int32_t>(r));
        RestoreAllSurfaces();
    }
    // Still lost: this frame is skipped.
}

void CDirectDrawWindow::Clear(std::uint32_t color, bool depthOnly) {
    platform::Viewport3D* viewport = DirectXRegistry.viewport;
    // Without a viewport, as in 2D, the back buffer is filled directly, and a depth-only request
    // does nothing.
    if (!viewport) {
        if (!depthOnly && DirectXRegistry.backBuffer)
            CDirectDrawSurface::Clear(DirectXRegistry.BackBufferSurface, color);
        return;
    }
    const platform::ViewportDesc& v = DirectXRegistry.viewportDesc;
    // Clear2 takes corners, not sizes: a 640 by 480 viewport at 0, 0 gives 0, 0, 640, 480.
    const platform::ClearRect rect{static_cast<std::int32_t>(v.x), static_cast<std::int32_t>(v.y),
                                   static_cast<std::int32_t>(v.x + v.width),
                                   static_cast<std::int32_t>(v.y + v.height)};
    std::uint32_t clearFlags;
    if (depthOnly) {
        if (!DirectXRegistry.zBuffer) return;
        clearFlags = platform::clearf::ZBuffer;
    } else {
        // Asking for a depth clear without a Z-buffer would make Clear2 fail, so the bit depends
        // on the buffer.
        clearFlags = platform::clearf::Target | (DirectXRegistry.zBuffer ? platform::clearf::ZBuffer : 0u);
    }
    // Depth 1.0 is the far end of the range set in CreateViewport, so anything nearer passes a
    // usual depth test.
    Check(viewport->Clear2(1, &rect, clearFlags, color, 1.0f, 0), "CDirectDrawWindow::Clear");
}

platform::Result CDirectDrawWindow::RestoreAllSurfaces() {
    platform::DrawObject* dd = DirectXRegistry.directDraw;
    return dd ? dd->RestoreAllSurfaces() : platform::ErrNotInitialized;
}

bool CDirectDrawWindow::IsReady() {
    // An inactive window answers false without querying DirectDraw.
    return active && TestCooperativeLevel() == platform::ResultOk;
}

} // namespace Zarngen
