/*
 * Shows movie frames through a DirectDraw-style draw object, in a window or full screen, using
 * pieces that the host hands over or that are made here. The instance, movie size, class, window
 * and draw object are set first, then SetupWindowed or SetupFullScreen prepares the surfaces, and
 * after that frames are blitted and flipped. m_state records which pieces are in place and m_owned
 * which were made here, so that Release undoes only the latter. Failures come back as negative
 * codes, with the last checked platform result kept in LastDirectXResult.
 */
#include "media/movie/display_manager.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/display/draw_object.h"
#include "platform/display/surface.h"
#include "platform/text/device_text.h"
#include "platform/text/font.h"

namespace Zarngen {

using namespace platform;

Result LastDirectXResult = ResultOk;
bool WindowMovedFlag = false;

namespace {

// Guards g_userData, which all managers in the process share, keyed by window.
std::mutex g_userDataMutex;
std::map<WindowHandle, std::intptr_t> g_userData;

// Stores successes too, so LastDirectXResult is the latest result passed through here, not the
// latest failure.
bool Failed(Result r) {
    LastDirectXResult = r;
    return r != ResultOk;
}

// Zero bits below the lowest set bit, and the run of ones from there.
void MaskRun(std::uint32_t mask, std::int32_t* shift, std::int32_t* bits) {
    *shift = 0;
    *bits = 0;
    // A zero mask has no set bit to stop at, so the loop below would never end.
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    // Stops at the first gap. 0x07E0 gives shift 5 and 6 bits.
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

Rect ToRect(const WindowRect& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

} // namespace

// Answers 0 both for a window without an entry and for one whose stored value is 0.
std::intptr_t MovieWindowUserData(WindowHandle window) {
    std::lock_guard lock(g_userDataMutex);
    auto it = g_userData.find(window);
    return it == g_userData.end() ? 0 : it->second;
}

// A null format leaves the object untouched, while an unsupported palette format answers false
// after the old contents have been cleared.
bool CPixelFormatInfo::FromPixelFormat(const PixelFormatDesc* format) {
    if (!format) return false;
    *this = CPixelFormatInfo{};
    // Returns with all channel masks still zero, since a palette index has no channels. Pack
    // answers 0 for such a format.
    if (format->flags & pf::PaletteIndexed8) {
        totalBits = 8;
        bytesPerPixel = 1;
        paletted = 1;
        return true;
    }
    if (format->flags &
        (pf::PaletteIndexed1 | pf::PaletteIndexed2 | pf::PaletteIndexed4 | pf::PaletteIndexedTo8))
        return false;
    redMask = format->redMask;
    greenMask = format->greenMask;
    blueMask = format->blueMask;
    // The alpha mask counts only when its flag is set, otherwise an unused field would widen
    // totalBits.
    alphaMask = (format->flags & pf::AlphaPixels) ? format->alphaMask : 0;
    MaskRun(redMask, &redShift, &redBits);
    MaskRun(greenMask, &greenShift, &greenBits);
    MaskRun(blueMask, &blueShift, &blueBits);
    MaskRun(alphaMask, &alphaShift, &alphaBits);
    // Sums channel bits, so 5-5-5 gives 15, which the steps below round up to 2 bytes.
    totalBits = redBits + greenBits + blueBits + alphaBits;
    bytesPerPixel = totalBits <= 8    ? 1
                    : totalBits <= 16 ? 2
                    : totalBits <= 24 ? 3
                    : totalBits <= 32 ? 4
                                      : totalBits / 8 + 1;
    return true;
}

bool CPixelFormatInfo::FromSurfaceDesc(const SurfaceDesc& desc) {
    if (!(desc.flags & sd::PixelFormat)) return false;
    return FromPixelFormat(&desc.pixelFormat);
}

// Alpha is not a parameter: the reset leaves alphaBits at 0, so Update produces an empty alpha
// mask. Update must run last because it reads the widths and shifts.
void CPixelFormatInfo::FromBits(int r, int g, int b, int rs, int gs, int bs) {
    *this = CPixelFormatInfo{};
    redBits = r;
    greenBits = g;
    blueBits = b;
    redShift = rs;
    greenShift = gs;
    blueShift = bs;
    Update();
}

void CPixelFormatInfo::Update() {
    totalBits = redBits + greenBits + blueBits + alphaBits;
    bytesPerPixel =
        (totalBits == 8 || totalBits == 16 || totalBits == 24 || totalBits == 32) ? totalBits / 8 : 0;
    // Builds a run of ones and moves it into place: 5 bits at shift 11 is 255 >> 3 = 31, then
    // 0xF800. Widths outside 1 to 8 give an empty mask.
    auto mask = [](int bits, int shift) {
        return bits > 0 && bits <= 8 ? (std::uint32_t(255) >> (8 - bits)) << shift : 0u;
    };
    redMask = mask(redBits, redShift);
    greenMask = mask(greenBits, greenShift);
    blueMask = mask(blueBits, blueShift);
    alphaMask = mask(alphaBits, alphaShift);
}

std::uint32_t CPixelFormatInfo::Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool withAlpha) const {
    if (paletted) return 0;
    // Keeps the top bits of each 8-bit channel. In 5-6-5, red 255 becomes 31 << 11 = 0xF800 and
    // green 128 becomes 32 << 5 = 0x0400, together 0xFC00 with blue 0.
    auto part = [](std::uint8_t v, int bits, int shift, std::uint32_t mask) {
        if (bits <= 0 || bits > 8) return 0u;
        return (std::uint32_t(v >> (8 - bits)) << shift) & mask;
    };
    std::uint32_t p = part(r, redBits, redShift, redMask) | part(g, greenBits, greenShift, greenMask) |
                      part(b, blueBits, blueShift, blueMask);
    // Sets every alpha bit, which is full opacity.
    if (withAlpha && alphaBits) p |= alphaMask;
    return p;
}

// The width picks the mode, and the height only decides between the two modes at widths 320 and
// 640. A 640 by 360 movie gets 640 by 400, and anything wider than 800 gets 1024 by 768.
void MovieDisplayMode(int w, int h, int* mw, int* mh) {
    if (w <= 320) {
        *mw = 320;
        *mh = h <= 200 ? 200 : 240;
    } else if (w <= 400) {
        *mw = 400;
        *mh = 300;
    } else if (w <= 512) {
        *mw = 512;
        *mh = 384;
    } else if (w <= 640) {
        *mw = 640;
        *mh = h <= 400 ? 400 : 480;
    } else if (w <= 800) {
        *mw = 800;
        *mh = 600;
    } else {
        *mw = 1024;
        *mh = 768;
    }
}

std::intptr_t DisplayManagerWindowProc(WindowHandle w, std::uint32_t msg, std::uintptr_t wp,
                                       std::intptr_t lp) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_MOVE:
    case WM_SIZE:
        // Only notes the change. BlitFrame reads the new position before its next windowed blit.
        WindowMovedFlag = true;
        ShowPointer(false);
        return 0;
    case WM_SETCURSOR:
        // A nonzero answer tells Windows the cursor has been dealt with, so the default handling
        // does not put the class cursor back.
        return 1;
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

// Forgets everything without releasing it, so pieces made here must have gone through Release
// first.
void CDisplayManager::Reset() {
    m_state = m_owned = 0;
    m_draw = nullptr;
    m_instance = nullptr;
    m_class = WindowClass{};
    m_class.style = CS_HREDRAW | CS_VREDRAW;
    m_window = nullptr;
    m_primary = m_back = nullptr;
    m_movieRect = m_clientRect = WindowRect{};
    m_movieWidth = m_movieHeight = m_movieBits = 0;
    m_clientWidth = m_clientHeight = 0;
    m_desc = SurfaceDesc{};
    m_format = CPixelFormatInfo{};
}

void CDisplayManager::SetInstance(void* instance) {
    m_instance = instance;
    m_state |= HAS_INSTANCE;
}

// Null selects DisplayManagerWindowProc. The choice reaches a window only if
// RegisterClass(nullptr) runs afterwards, because a class looked up by name brings its own
// procedure.
void CDisplayManager::SetWindowProc(WindowProc proc) {
    if (!proc) {
        proc = DisplayManagerWindowProc;
        m_owned |= DEFAULT_PROC;
    }
    m_class.proc = proc;
    m_state |= HAS_PROC;
}

void CDisplayManager::SetMovieSize(int width, int height, int bits) {
    m_movieRect = WindowRect{0, 0, width, height};
    m_movieWidth = width;
    m_movieHeight = height;
    m_movieBits = bits;
    m_state |= HAS_MOVIE_SIZE;
}

int CDisplayManager::RegisterClass(const char* className) {
    if (!(m_state & HAS_INSTANCE)) return -31;
    if (!className) {
        // The procedure has to be chosen before m_class.proc is copied into the new class.
        if (!(m_state & HAS_PROC)) SetWindowProc(nullptr);
        WindowClass wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.proc = m_class.proc;
        wc.className = MOVIE_WINDOW_CLASS;
        if (!platform::RegisterClass(wc)) return -32;
        m_class = wc;
        m_owned |= MADE_CLASS;
    } else {
        WindowClass wc;
        if (!GetClassInfo(className, &wc)) return -32;
        m_class = wc;
    }
    m_state |= HAS_CLASS;
    return 0;
}

// Adopts the host's window along with its class, or makes a topmost one from the class that
// RegisterClass left in m_class.
int CDisplayManager::CreateOrAttachWindow(WindowHandle host) {
    if (!(m_state & HAS_MOVIE_SIZE)) return -30;
    if (!(m_state & HAS_INSTANCE)) return -31;
    if (host) {
        WindowClass wc;
        if (!GetClassInfo(GetWindowClassName(host), &wc)) return -32;
        m_class = wc;
        m_window = host;
        // Clearing these bits keeps Release from destroying the host's window.
        m_owned &= ~(MADE_WINDOW | MADE_CLASS);
        m_state |= HAS_CLASS;
    } else {
        if (!(m_state & HAS_CLASS)) return -32;
        m_window = platform::CreateWindow(WS_EX_TOPMOST, m_class.className, MOVIE_WINDOW_TITLE,
                                          WS_OVERLAPPEDWINDOW, 0, 0, ScreenWidth(), ScreenHeight());
        if (!m_window) return -24;
        m_owned |= MADE_WINDOW;
    }
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
    // Sizes our own window so that its client area equals the movie, then centres it. With an
    // outer size of 656 by 519 on a 1024 by 768 screen, it lands at 184, 124. A host's window
    // keeps its place.
    if (m_owned & MADE_WINDOW) {
        const WindowRect outer =
            AdjustWindowRect(WindowRect{0, 0, m_movieWidth, m_movieHeight}, GetWindowStyle(m_window), false,
                             GetWindowExStyle(m_window));
        SetWindowPos(m_window, HWND_TOPMOST, (ScreenWidth() - outer.Width()) / 2,
                     (ScreenHeight() - outer.Height()) / 2, outer.Width(), outer.Height(), 0);
    }
    m_state |= HAS_WINDOW;
    // SetupWindowed blacks out m_clientRect, so it must be filled in by now.
    UpdateClientRect(m_window);
    return 0;
}

int CDisplayManager::SetWindowLongAt(int index, std::intptr_t value) {
    if (!m_window) return -24;
    if (index == MOVIE_USER_DATA_INDEX) {
        std::lock_guard lock(g_userDataMutex);
        g_userData[m_window] = value;
        return 0;
    }
    // Other indexes address 4-byte slots in the window's extra bytes: with windowExtra 8, only 0
    // and 4 pass.
    if (index < 0 || index % 4 != 0 || index > m_class.windowExtra - 4) return -36;
    SetWindowWord(m_window, index, value);
    // Reads the value back to find out whether the write took effect.
    if (GetWindowWord(m_window, index) != value) return -37;
    return 0;
}

// A draw object passed in stays the caller's; only one created here is marked for Release.
int CDisplayManager::SetDirectDraw(DrawObject* draw) {
    if (draw) {
        m_draw = draw;
    } else {
        if (Failed(CreateDrawObject(nullptr, &m_draw, nullptr))) return -23;
        m_owned |= MADE_DRAW;
    }
    m_state |= HAS_DRAW;
    return 0;
}

int CDisplayManager::SetDirectDraw2(DrawObject* draw2) {
    if (!m_draw) return -33;
    // One interface serves both.
    if (!draw2) m_owned |= MADE_DRAW2;
    m_state |= HAS_DRAW2;
    return 0;
}

int CDisplayManager::SetSurfaces(Surface* primary, Surface* back) {
    // No primary is not an error: the setup functions then create their own, and back is ignored.
    if (!primary) return 0;
    if (Failed(primary->GetSurfaceDesc(&m_desc))) return -23;
    m_primary = primary;
    m_state |= HAS_PRIMARY;
    if (back) {
        m_back = back;
        m_state |= HOST_BACK_BUFFER;
    }
    return 0;
}

// When the host owns the level, neither setup function sets it, and SetupFullScreen leaves the
// display mode alone as well.
void CDisplayManager::SetCooperativeLevelOwned(bool byHost) {
    m_owned &= ~MADE_COOPERATIVE;
    if (byHost)
        m_state |= HAS_COOPERATIVE;
    else
        m_state &= ~HAS_COOPERATIVE;
}

int CDisplayManager::SetPixelFormat(const PixelFormatDesc* format) {
    if (format) {
        m_format.FromPixelFormat(format);
        m_desc.pixelFormat = *format;
        m_desc.flags |= sd::PixelFormat;
    } else if (m_primary) {
        if (Failed(m_primary->GetSurfaceDesc(&m_desc))) return -23;
        m_format.FromSurfaceDesc(m_desc);
    }
    // Set even when there was neither a format nor a primary to read. SetupFullScreen then keeps
    // m_format as it stands.
    m_state |= HAS_PIXEL_FORMAT;
    return 0;
}

int CDisplayManager::SetupWindowed() {
    if (!m_draw) return -33;
    if (!m_window) return -24;
    m_state |= HAS_DRAW2;
    if (!m_primary) {
        if (!(m_state & HAS_COOPERATIVE)) {
            // DirectDraw wants a cooperative level before it creates surfaces, so this comes
            // first.
            if (Failed(m_draw->SetCooperativeLevel(m_window, coop::Normal))) return -23;
            m_state |= HAS_COOPERATIVE;
            m_owned |= MADE_COOPERATIVE;
        }
        SurfaceDesc d;
        d.flags = sd::Caps;
        d.caps.caps = caps::PrimarySurface;
        if (Failed(m_draw->CreateSurface(&d, &m_primary, nullptr))) return -23;
        m_state |= HAS_PRIMARY;
        m_owned |= MADE_PRIMARY;
    }
    BltFx fx;
    fx.fillColor = 0;
    // In screen coordinates, because the primary surface covers the whole desktop.
    const Rect r = ToRect(m_clientRect);
    if (Failed(m_primary->Blt(&r, nullptr, nullptr, blt::ColorFill | blt::Wait, &fx))) return -23;
    if (Failed(m_primary->GetSurfaceDesc(&m_desc))) return -23;
    m_format.FromSurfaceDesc(m_desc);
    m_state |= HAS_PIXEL_FORMAT;
    return 0;
}

int CDisplayManager::SetupFullScreen() {
    if (!m_draw) return -33;
    if (!m_window) return -24;
    m_state |= HAS_DRAW2;
    // Set early, as it stops UpdateClientRect from replacing the full-screen rectangle with the
    // window's.
    m_owned |= FULL_SCREEN;
    if (!m_primary && !(m_state & HAS_COOPERATIVE)) {
        if (Failed(m_draw->SetCooperativeLevel(m_window,
                                               coop::FullScreen | coop::AllowReboot | coop::Exclusive)))
            return -23;
        m_state |= HAS_COOPERATIVE;
        m_owned |= MADE_COOPERATIVE;
    }
    // The mode is changed only if the exclusive level was taken here.
    if (m_owned & MADE_COOPERATIVE) {
        int w = 0, h = 0;
        MovieDisplayMode(m_movieWidth, m_movieHeight, &w, &h);
        if (Failed(m_draw->SetDisplayMode(w, h, m_movieBits, 0, 0))) {
            // A refused mode falls back to 640 by 480, so a 320 by 200 movie can still play. At
            // width 640 there is no second try.
            if (w == 640) return -23;
            w = 640;
            h = 480;
            if (Failed(m_draw->SetDisplayMode(w, h, m_movieBits, 0, 0))) return -23;
            m_clientRect = WindowRect{0, 0, 640, 480};
        }
        m_clientWidth = w;
        m_clientHeight = h;
    }
    if (!m_primary) {
        SurfaceDesc d;
        d.flags = sd::Caps | sd::BackBufferCount;
        d.backBufferCount = 1;
        d.caps.caps = caps::PrimarySurface | caps::Flip | caps::Complex;
        if (Failed(m_draw->CreateSurface(&d, &m_primary, nullptr))) return -23;
        m_state |= HAS_PRIMARY;
        m_owned |= MADE_PRIMARY;
    }
    if (!m_back) {
        SurfaceCaps wanted;
        wanted.caps = caps::BackBuffer;
        if (Failed(m_primary->GetAttachedSurface(&wanted, &m_back))) return -23;
    }
    // A format given earlier through SetPixelFormat wins over the surface's own.
    if (!(m_state & HAS_PIXEL_FORMAT)) {
        SurfaceDesc pd;
        if (m_primary->GetSurfaceDesc(&pd) == ResultOk) m_format.FromSurfaceDesc(pd);
        m_state |= HAS_PIXEL_FORMAT;
    }
    // The back buffer's real size replaces the size of the requested mode, and its pixel format is
    // what new frame and text surfaces copy.
    if (Failed(m_back->GetSurfaceDesc(&m_desc))) return -23;
    m_clientRect = WindowRect{0, 0, std::int32_t(m_desc.width), std::int32_t(m_desc.height)};
    m_clientWidth = std::int32_t(m_desc.width);
    m_clientHeight = std::int32_t(m_desc.height);
    return 0;
}

// Works backwards: the surface goes first, then the cooperative level, which needs both draw
// object and window, then those two. If restoring the level fails, they stay held and Release can
// be called again.
int CDisplayManager::Release() {
    if ((m_owned & MADE_PRIMARY) && m_primary) m_primary->Release();
    m_primary = m_back = nullptr;
    if ((m_owned & MADE_COOPERATIVE) && m_draw && m_window) {
        if (Failed(m_draw->SetCooperativeLevel(m_window, coop::Normal))) return -23;
    }
    if ((m_owned & MADE_DRAW) && m_draw) m_draw->Release();
    m_draw = nullptr;
    if (m_window) {
        std::lock_guard lock(g_userDataMutex);
        // Done before the handle is dropped, since Windows may reuse it and a later window would
        // inherit the value.
        g_userData.erase(m_window);
    }
    if ((m_owned & MADE_WINDOW) && m_window) DestroyWindow(m_window);
    m_window = nullptr;
    m_state = m_owned = 0;
    return 0;
}

int CDisplayManager::CreateFrameSurface(int width, int height, Surface** out) {
    if (!out) return -6;
    if (!m_draw) return -33;
    SurfaceDesc d;
    d.flags = sd::Caps | sd::Height | sd::Width | sd::PixelFormat;
    d.width = std::uint32_t(width);
    d.height = std::uint32_t(height);
    // Matches the display format, so a setup function or SetPixelFormat has to fill m_desc
    // beforehand.
    d.pixelFormat = m_desc.pixelFormat;
    d.caps.caps = caps::OffscreenPlain | caps::SystemMemory;
    if (Failed(m_draw->CreateSurface(&d, out, nullptr))) return -23;
    return 0;
}

int CDisplayManager::BlitFrame(Surface* surface, std::uint32_t /*flags*/) {
    if (!surface) return -6;
    Rect dest;
    if (m_back) {
        // Centres the movie: 320 by 200 on a 640 by 480 screen starts at 160, 140.
        dest.left = m_clientRect.left + (m_clientRect.right - m_movieWidth) / 2;
        dest.top = m_clientRect.top + (m_clientRect.bottom - m_movieHeight) / 2;
    } else {
        if (WindowMovedFlag) {
            UpdateClientRect(m_window);
            WindowMovedFlag = false;
        }
        dest.left = m_clientRect.left;
        dest.top = m_clientRect.top;
    }
    dest.right = dest.left + m_movieWidth;
    dest.bottom = dest.top + m_movieHeight;
    const Rect source = ToRect(m_movieRect);
    Surface* target = m_back ? m_back : m_primary;
    if (!target) return -6;
    if (Failed(target->Blt(&dest, surface, &source, blt::Wait, nullptr))) return -23;
    return 0;
}

int CDisplayManager::Flip() {
    // Without a back buffer the frame is already on the primary, so there is nothing to flip.
    if (!m_back || !m_primary) return 0;
    if (Failed(m_primary->Flip(nullptr, flipf::Wait))) return -23;
    return 0;
}

int CDisplayManager::WaitVerticalBlank() {
    return m_draw ? 0 : -23;
}

int CDisplayManager::FillSurface(Surface* surface, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (!surface) return -6;
    BltFx fx;
    // Packed with the manager's own format, so the surface must share it.
    fx.fillColor = m_format.Pack(r, g, b);
    if (Failed(surface->Blt(nullptr, nullptr, nullptr, blt::ColorFill | blt::Wait, &fx))) return -23;
    return 0;
}

// Measures the text on a 1 by 1 scratch surface, then creates one of exactly that size and draws
// into it. On success the caller receives the surface; a font passed in is not deleted.
int CDisplayManager::CreateTextSurface(const char* text, Font* font, std::uint32_t colour, Surface** out,
                                       int* width, int* height) {
    if (!text || !*text || !out) {
        if (out) *out = nullptr;
        return -6;
    }
    if (!m_draw) return -33;
    Font* own = nullptr;
    if (!font) {
        FontDesc desc;
        desc.height = 18;
        desc.weight = 700;
        desc.pitchAndFamily = 1; // fixed pitch
        desc.faceName = "Courier New";
        font = own = platform::CreateFont(desc);
    }
    auto make = [&](std::uint32_t w, std::uint32_t h, Surface** s) {
        SurfaceDesc d;
        d.flags = sd::Caps | sd::Height | sd::Width | sd::PixelFormat;
        d.width = w;
        d.height = h;
        d.pixelFormat = m_desc.pixelFormat;
        d.caps.caps = caps::OffscreenPlain | caps::SystemMemory;
        return !Failed(m_draw->CreateSurface(&d, s, nullptr));
    };
    int rc = 0;
    // The extent, measured on a scratch surface of the same format.
    TextSize size;
    Surface* scratch = nullptr;
    if (!make(1, 1, &scratch)) rc = -23;
    if (rc == 0) {
        DeviceContext* dc = nullptr;
        if (!Failed(scratch->GetDC(&dc))) {
            SelectFont(dc, font);
            GetTextExtent(dc, text, std::int32_t(std::strlen(text)), &size);
            scratch->ReleaseDC(dc);
        }
        scratch->Release();
        // An empty extent counts as failure, since no surface could be made for it.
        if (size.cx <= 0 || size.cy <= 0) rc = -23;
    }
    Surface* surface = nullptr;
    if (rc == 0 && !make(std::uint32_t(size.cx), std::uint32_t(size.cy), &surface)) rc = -23;
    if (rc == 0) {
        const ColorKey black;
        if (Failed(LastDirectXResult = surface->SetColorKey(ckey::SrcBlt, &black))) rc = -23;
    }
    if (rc != 0 && surface) {
        surface->Release();
        surface = nullptr;
    }
    if (rc == 0) {
        // The fill and the text background are both 0, so everything around the glyphs is one
        // colour for the source key set above.
        FillSurface(surface, 0, 0, 0);
        DeviceContext* dc = nullptr;
        if (!Failed(surface->GetDC(&dc))) {
            SelectFont(dc, font);
            SetTextColor(dc, colour);
            SetBkColor(dc, 0);
            SetBkMode(dc, bk_mode::Opaque);
            TextOut(dc, 0, 0, text, std::int32_t(std::strlen(text)));
            surface->ReleaseDC(dc);
        }
        *out = surface;
        if (width) *width = size.cx;
        if (height) *height = size.cy;
    }
    // Reached on success and failure alike once the font exists, and deletes only the one made
    // here.
    if (own) DeleteFont(own);
    return rc;
}

int CDisplayManager::GetFrameBits() const {
    if (!(m_state & HAS_DRAW2) || !m_primary) return 0;
    const int bits = m_format.totalBits;
    // Depths other than these, 8 and 32 included, are reported as 0, the same answer as before
    // setup.
    return bits == 15 || bits == 16 || bits == 24 ? bits : 0;
}

void CDisplayManager::UpdateClientRect(WindowHandle window) {
    // Ignores other windows, and full screen, where the rectangle comes from the back buffer.
    if (window != m_window || !m_window || (m_owned & FULL_SCREEN)) return;
    WindowRect client;
    if (!GetClientRect(m_window, &client)) return;
    const WindowPoint origin = ClientToScreen(m_window, WindowPoint{0, 0});
    // Shifts the client area to screen coordinates: an origin at 100, 80 with a 320 by 200 client
    // gives 100, 80, 420, 280.
    m_clientRect = WindowRect{origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()};
    m_clientWidth = client.Width();
    m_clientHeight = client.Height();
}

} // namespace Zarngen
