// The window layer's state: classes, the one window, the message queue, the
// pointer and the pixel conversion shared by both backends.
#include "platform/window/window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/display/pixel_ops.h"
#include "platform/display/surface.h"
#include "platform/system/backend.h"
#include "platform/window/window_backend.h"

namespace platform {

namespace {

// The rest of the window layer works on this one shared record through State(). Backends hand
// their events to TranslateWindowEvent and TranslatePointerMotion, which update the window or the
// pointer, then queue messages or call the listener. PeekMessage, GetMessage and DispatchMessage
// carry queued messages to the window procedure. Pictures go the other way, from
// PresentRequestToWindow or a direct caller into PresentToWindow, which converts them into the
// backend's target. No lock guards any of it, so callers must keep to one thread.
struct LayerState {
    std::map<std::string, WindowClass> classes;
    std::map<std::string, std::string> classNames; // owned copies of the names
    std::map<std::string, uint32_t> registered;
    WindowRecord window;
    std::deque<Message> queue;
    WindowPoint pointer;
    int pointerCounter = 0;
    bool relative = false;
    RawInputListener listener = nullptr;
    PresentedFrame frame;
};

// Kept alive to the very end: static objects may close the window late.
LayerState& State() {
    static LayerState* s = new LayerState;
    return *s;
}

// The backend is kept apart from LayerState so that ResetWindowLayer can drop it and let Ops()
// build a new one.
std::unique_ptr<WindowBackendOps>& BackendSlot() {
    static auto* b = new std::unique_ptr<WindowBackendOps>;
    return *b;
}

// Creates the backend on first use. The choice is read only while the slot is empty, so it holds
// until ResetWindowLayer empties the slot.
WindowBackendOps& Ops() {
    auto& b = BackendSlot();
    if (!b)
        b.reset(ActiveWindowBackend() == WindowBackend::Sdl ? CreateSdlWindowBackend()
                                                            : CreateNullWindowBackend());
    return *b;
}

// Turns a handle into the record only if it is the address of the one record and that window is
// alive. A null, foreign or destroyed handle gives null, which the handle functions below turn
// into their failure answer.
WindowRecord* Live(WindowHandle h) {
    auto* w = static_cast<WindowRecord*>(h);
    return (w && w == &State().window && w->alive) ? w : nullptr;
}

// Conversion table of 16-bit pixels to 0x00RRGGBB through a gamma ramp.
struct PixelTable {
    // The masks and ramp are the key under which lut was built; lut has one entry for each 16-bit
    // pixel value.
    uint32_t red = 0, green = 0, blue = 0;
    uint16_t ramp[768] = {};
    bool valid = false;
    std::vector<uint32_t> lut;
};

// Returns a pointer into one static table, rebuilt when the masks or the ramp change. A later call
// with another key overwrites it, so use the result before calling again.
const uint32_t* TableFor(const FrameSource& src, GammaLevels ramp) {
    static PixelTable t;
    uint16_t levels[768];
    if (ramp) {
        std::memcpy(levels, ramp, sizeof(levels));
    } else {
        // Multiplying by 257 spreads 0 to 255 over 0 to 65535, and the later shift by 8 gives i
        // back: 132 * 257 = 33924, and 33924 >> 8 = 132.
        for (int i = 0; i < 256; ++i)
            levels[i] = levels[256 + i] = levels[512 + i] = static_cast<uint16_t>(i * 257);
    }
    // The ramp is compared by content, not by pointer, so a caller may edit its ramp in place and
    // the next frame picks up the change.
    if (t.valid && t.red == src.redMask && t.green == src.greenMask && t.blue == src.blueMask &&
        std::memcmp(t.ramp, levels, sizeof(levels)) == 0)
        return t.lut.data();
    t.red = src.redMask;
    t.green = src.greenMask;
    t.blue = src.blueMask;
    std::memcpy(t.ramp, levels, sizeof(levels));
    t.lut.resize(65536);
    const pixels::Channel rc = pixels::MakeChannel(src.redMask), gc = pixels::MakeChannel(src.greenMask),
                          bc = pixels::MakeChannel(src.blueMask);
    // Brings a channel of any width to 8 bits, the index range of the ramp. A 5-bit 16 becomes (16
    // << 3) | (16 >> 2) = 132, and 31 becomes 255, so full intensity stays full.
    auto widen = [](uint32_t p, const pixels::Channel& c) {
        return WidenChannel((p & c.mask) >> c.shift, static_cast<int>(c.bits));
    };
    for (uint32_t p = 0; p < 65536; ++p) {
        const uint8_t r = widen(p, rc);
        const uint8_t g = widen(p, gc);
        const uint8_t b = widen(p, bc);
        // The three thirds of the ramp start at 0, 256 and 512. With 5-bit channels and the
        // identity ramp, pixel 0x7FFF under the default masks becomes 0x00FFFFFF.
        t.lut[p] = (static_cast<uint32_t>(levels[r] >> 8) << 16) |
                   (static_cast<uint32_t>(levels[256 + g] >> 8) << 8) |
                   static_cast<uint32_t>(levels[512 + b] >> 8);
    }
    t.valid = true;
    return t.lut.data();
}

// Copies src scaled (nearest) into dest rectangle d of the target, clipped.
void ConvertInto(const FrameSource& src, const uint32_t* lut, const FrameTarget& t, WindowRect d) {
    const int32_t dw = d.Width(), dh = d.Height();
    if (dw <= 0 || dh <= 0 || src.width <= 0 || src.height <= 0) return;
    // Only the written range is clipped; d keeps its full size, because the source position is
    // worked out relative to d.left and d.top.
    const int32_t x0 = std::max(d.left, 0), x1 = std::min(d.right, t.width);
    const int32_t y0 = std::max(d.top, 0), y1 = std::min(d.bottom, t.height);
    if (x0 >= x1 || y0 >= y1) return;
    const auto* base = static_cast<const uint8_t*>(src.pixels);
    // Equal sizes need no column map. Clipping still skips source pixels: with d.left = -10, x0 is
    // 0 and each row starts at source column 10.
    if (dw == src.width && dh == src.height) {
        for (int32_t y = y0; y < y1; ++y) {
            const auto* s =
                reinterpret_cast<const uint16_t*>(base + static_cast<ptrdiff_t>(y - d.top) * src.pitchBytes) +
                (x0 - d.left);
            uint32_t* o = t.pixels + static_cast<ptrdiff_t>(y) * t.pitchPixels + x0;
            for (int32_t x = 0, n = x1 - x0; x < n; ++x)
                o[x] = lut[s[x]];
        }
        return;
    }
    // The column map is the same for every row, so it is worked out once per call; being static,
    // it reuses its storage from frame to frame.
    static std::vector<int32_t> xmap;
    xmap.resize(static_cast<size_t>(x1 - x0));
    // The product is taken in 64 bits so that it cannot overflow. As x - d.left stays below dw,
    // the result stays below src.width: 320 columns stretched to 640 map the last one to 639 * 320
    // / 640 = 319.
    for (int32_t x = x0; x < x1; ++x)
        xmap[x - x0] = static_cast<int32_t>((static_cast<int64_t>(x - d.left) * src.width) / dw);
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t sy = static_cast<int32_t>((static_cast<int64_t>(y - d.top) * src.height) / dh);
        const auto* s = reinterpret_cast<const uint16_t*>(base + static_cast<ptrdiff_t>(sy) * src.pitchBytes);
        uint32_t* o = t.pixels + static_cast<ptrdiff_t>(y) * t.pitchPixels + x0;
        const int32_t* xm = xmap.data();
        for (int32_t x = 0, n = x1 - x0; x < n; ++x)
            o[x] = lut[s[xm[x]]];
    }
}

// Blackens the half-open area from (x0, y0) up to but not including (x1, y1), clipped to the
// target. An empty or reversed range writes nothing, so callers need not test for bars of zero
// size.
void FillRows(const FrameTarget& t, int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    for (int32_t y = std::max(y0, 0); y < std::min(y1, t.height); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x1, t.width); ++x)
            t.pixels[static_cast<ptrdiff_t>(y) * t.pitchPixels + x] = 0;
}

// The display layer's presentations reach the window here.
void PresentRequestToWindow(const PresentRequest& r) {
    // The conversion table is indexed by 16-bit pixels, so other depths are dropped here.
    if (!r.bits || r.format.bitCount != 16) return;
    const int32_t sw = r.sourceRect.right - r.sourceRect.left, sh = r.sourceRect.bottom - r.sourceRect.top;
    // ConvertInto clips the destination but trusts the source size, so a source rectangle that
    // reaches outside the picture is refused before any pointer is formed from it.
    if (sw <= 0 || sh <= 0 || r.sourceRect.left < 0 || r.sourceRect.top < 0 ||
        r.sourceRect.right > static_cast<int32_t>(r.width) ||
        r.sourceRect.bottom > static_cast<int32_t>(r.height))
        return;
    FrameSource src;
    // The picture is narrowed to the source rectangle by moving its start; the pitch stays that of
    // the whole picture. The left offset is in bytes, two per pixel.
    src.pixels = r.bits + static_cast<ptrdiff_t>(r.sourceRect.top) * r.pitch + r.sourceRect.left * 2;
    src.width = sw;
    src.height = sh;
    src.pitchBytes = r.pitch;
    src.redMask = r.format.redMask;
    src.greenMask = r.format.greenMask;
    src.blueMask = r.format.blueMask;
    const WindowRect dest{r.destination.left, r.destination.top, r.destination.right, r.destination.bottom};
    // TableFor reads 768 levels from this pointer, so the green and blue levels must directly
    // follow the red ones in the gamma structure.
    PresentToWindow(src, r.gamma ? &r.gamma->red[0] : nullptr, &dest, r.fullScreen);
}

} // namespace

// --- metrics -------------------------------------------------------------------------

WindowBackend ActiveWindowBackend() {
    return CurrentBackend() == Backend::Null ? WindowBackend::Null : WindowBackend::Sdl;
}

// The result holds border thicknesses, not a position. A windowed style with WS_THICKFRAME and the
// full caption gives 4 on the left, right and bottom and 4 + 20 = 24 on top; a full-screen style
// gives zeros.
WindowRect FrameBorders(uint32_t style) {
    WindowRect b;
    if (IsFullScreenStyle(style)) return b;
    const int32_t edge = (style & WS_THICKFRAME) ? 4 : ((style & WS_CAPTION) ? 1 : 0);
    b.left = b.right = b.bottom = edge;
    // WS_CAPTION is two bits. Either one alone is enough for the thin edge above, but the 20-pixel
    // title row needs both.
    b.top = edge + ((style & WS_CAPTION) == WS_CAPTION ? 20 : 0);
    return b;
}

WindowRect ClientRectOnScreen(const WindowRecord& w) {
    const WindowRect b = FrameBorders(w.style);
    WindowRect r{w.outer.left + b.left, w.outer.top + b.top, w.outer.right - b.right,
                 w.outer.bottom - b.bottom};
    // An outer rectangle smaller than its borders gives an empty client area instead of a negative
    // size.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

int32_t ScreenWidth() {
    return Ops().ScreenWidth();
}
int32_t ScreenHeight() {
    return Ops().ScreenHeight();
}
WindowRect GetWorkArea() {
    return Ops().WorkArea();
}

// --- classes -----------------------------------------------------------------------------

bool GetClassInfo(const char* className, WindowClass* out) {
    // out may be null when the caller only wants to know whether the class exists.
    if (!className) return false;
    auto& s = State();
    auto it = s.classes.find(className);
    if (it == s.classes.end()) return false;
    if (out) *out = it->second;
    return true;
}

bool RegisterClass(const WindowClass& wc) {
    // A class needs a name and a procedure, and a name already taken is refused, so the first
    // registration stands.
    if (!wc.className || !*wc.className || !wc.proc) return false;
    auto& s = State();
    if (s.classes.count(wc.className)) return false;
    WindowClass copy = wc;
    // The stored class must not point at the caller's string. Map entries do not move when others
    // are added, so these pointers hold until ResetWindowLayer clears the map.
    auto& name = s.classNames[wc.className];
    name = wc.className;
    copy.className = name.c_str();
    copy.menuName = name.c_str();
    s.classes[wc.className] = copy;
    return true;
}

// --- the window ---------------------------------------------------------------------------

WindowHandle CreateWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height) {
    auto& s = State();
    WindowClass wc;
    // There is a single record, so a second window is refused until the first is destroyed.
    if (s.window.alive || !GetClassInfo(className, &wc)) return nullptr;
    WindowRecord& w = s.window;
    // Starts from a blank record so that nothing of an earlier window, such as its window words,
    // carries over.
    w = WindowRecord{};
    w.exStyle = exStyle;
    w.style = style;
    w.className = className;
    w.title = title ? title : "";
    w.proc = wc.proc;
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    // Width and height are raised to at least 1, so zero or negative sizes still give a window.
    w.outer = WindowRect{x, y, x + std::max(width, 1), y + std::max(height, 1)};
    // The window is not alive yet, so events translated while the backend creates it are dropped
    // and its handle is not accepted.
    if (!Ops().Create(w)) {
        w = WindowRecord{};
        return nullptr;
    }
    w.alive = true;
    // From here on the display layer's pictures arrive at the window. DestroyWindow does not take
    // the handler out; PresentToWindow refuses them while no window is alive.
    SetPresentHandler(&PresentRequestToWindow);
    return &w;
}

// WM_DESTROY is sent while the window is still alive, so the procedure can use the handle during
// its clean-up.
bool DestroyWindow(WindowHandle h) {
    WindowRecord* w = Live(h);
    if (!w) return false;
    SendMessage(h, WM_DESTROY, 0, 0);
    if (!w->alive) return true; // destroyed from inside the procedure
    // The backend goes first, as it receives the record with its native pointer still set. Focus
    // is then cleared directly, without WM_ACTIVATEAPP.
    Ops().Destroy(*w);
    w->alive = false;
    w->visible = false;
    w->focused = false;
    w->native = nullptr;
    return true;
}

bool IsWindow(WindowHandle h) {
    return Live(h) != nullptr;
}

void SetWindowTitle(WindowHandle h, const char* title) {
    WindowRecord* w = Live(h);
    if (!w) return;
    w->title = title ? title : "";
    Ops().Apply(*w);
}

// The text belongs to the record: the pointer is good until the title changes or the record is
// reset.
const char* GetWindowTitle(WindowHandle h) {
    WindowRecord* w = Live(h);
    return w ? w->title.c_str() : "";
}

const char* GetWindowClassName(WindowHandle h) {
    WindowRecord* w = Live(h);
    return w ? w->className.c_str() : "";
}

uint32_t GetWindowStyle(WindowHandle h) {
    WindowRecord* w = Live(h);
    return w ? w->style : 0;
}

// Stores the bits without calling the backend. SetWindowPos afterwards applies the record and, for
// a full-screen style, stretches it over the desktop.
void SetWindowStyle(WindowHandle h, uint32_t style) {
    WindowRecord* w = Live(h);
    if (!w) return;
    // The outer rectangle keeps the client area where it was.
    w->style = style;
}

uint32_t GetWindowExStyle(WindowHandle h) {
    WindowRecord* w = Live(h);
    return w ? w->exStyle : 0;
}

// Byte offsets 0 and 4 select words 0 and 1; each holds a full intptr_t, so a pointer fits. Other
// offsets read as 0 and are ignored on writing.
intptr_t GetWindowWord(WindowHandle h, int offset) {
    WindowRecord* w = Live(h);
    if (!w || (offset != 0 && offset != 4)) return 0;
    return w->words[offset / 4];
}

void SetWindowWord(WindowHandle h, int offset, intptr_t value) {
    WindowRecord* w = Live(h);
    if (!w || (offset != 0 && offset != 4)) return;
    w->words[offset / 4] = value;
}

// The inverse of ClientRectOnScreen, plus 20 rows for a menu. With the caption and thick frame,
// client (0, 0, 640, 480) gives outer (-4, -24, 644, 484).
WindowRect AdjustWindowRect(WindowRect r, uint32_t style, bool menu, uint32_t /*exStyle*/) {
    const WindowRect b = FrameBorders(style);
    r.left -= b.left;
    r.top -= b.top + (menu ? 20 : 0);
    r.right += b.right;
    r.bottom += b.bottom;
    return r;
}

bool GetWindowRect(WindowHandle h, WindowRect* out) {
    WindowRecord* w = Live(h);
    if (!w || !out) return false;
    *out = w->outer;
    return true;
}

bool GetClientRect(WindowHandle h, WindowRect* out) {
    WindowRecord* w = Live(h);
    if (!w || !out) return false;
    const WindowRect c = ClientRectOnScreen(*w);
    *out = WindowRect{0, 0, c.Width(), c.Height()};
    return true;
}

WindowPoint ClientToScreen(WindowHandle h, WindowPoint p) {
    WindowRecord* w = Live(h);
    if (!w) return p;
    const WindowRect c = ClientRectOnScreen(*w);
    return WindowPoint{p.x + c.left, p.y + c.top};
}

bool SetWindowPos(WindowHandle h, intptr_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags) {
    WindowRecord* w = Live(h);
    if (!w) return false;
    // The move comes before the resize because the new right and bottom edges are measured from
    // the new left and top.
    if (!(flags & SWP_NOMOVE)) {
        const int32_t wd = w->outer.Width(), ht = w->outer.Height();
        w->outer = WindowRect{x, y, x + wd, y + ht};
    }
    if (!(flags & SWP_NOSIZE)) {
        w->outer.right = w->outer.left + std::max(width, 0);
        w->outer.bottom = w->outer.top + std::max(height, 0);
    }
    // Only the two topmost values change anything; other insert-after values leave the flag as it
    // is.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) w->topmost = true;
        if (insertAfter == HWND_NOTOPMOST) w->topmost = false;
    }
    // A full-screen window covers the desktop whatever its size was.
    if (IsFullScreenStyle(w->style)) w->outer = WindowRect{0, 0, Ops().ScreenWidth(), Ops().ScreenHeight()};
    // Applied once, after all fields are final, so the backend does not see a half-changed
    // rectangle.
    Ops().Apply(*w);
    return true;
}

// Returns whether the window was visible before the call, not whether it worked. Any command but
// SW_SHOWMINIMIZED also clears the minimized flag.
bool ShowWindow(WindowHandle h, int cmd) {
    WindowRecord* w = Live(h);
    if (!w) return false;
    const bool was = w->visible;
    w->visible = cmd != SW_HIDE;
    w->minimized = cmd == SW_SHOWMINIMIZED;
    Ops().Apply(*w);
    return was;
}

// The paint message is sent straight to the procedure, ahead of anything waiting in the queue.
bool UpdateWindow(WindowHandle h) {
    WindowRecord* w = Live(h);
    if (!w) return false;
    if (w->visible) SendMessage(h, WM_PAINT, 0, 0);
    return true;
}

// Returns the window itself, not the one that had the focus before.
WindowHandle SetFocus(WindowHandle h) {
    WindowRecord* w = Live(h);
    if (!w) return nullptr;
    // Taking the focus activates the application.
    TranslateWindowEvent(WindowEvent::FocusGained, 0, 0);
    return w;
}

bool IsMinimized(WindowHandle h) {
    WindowRecord* w = Live(h);
    return w && w->minimized;
}

bool WindowHasFocus() {
    auto& w = State().window;
    return w.alive && w.focused;
}

// --- messages -----------------------------------------------------------------------------

bool PostMessage(WindowHandle h, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    // A null window is allowed and queues a message that belongs to no window; a handle that is
    // not live is refused.
    if (h && !Live(h)) return false;
    State().queue.push_back(Message{h, msg, wparam, lparam});
    return true;
}

// Calls the procedure directly and returns its result, so the queue is bypassed and the procedure
// may be entered again from within itself.
intptr_t SendMessage(WindowHandle h, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    WindowRecord* w = Live(h);
    if (!w || !w->proc) return 0;
    return w->proc(h, msg, wparam, lparam);
}

// The quit message joins the end of the queue, so messages already waiting are handled first.
void PostQuitMessage(int code) {
    State().queue.push_back(Message{nullptr, WM_QUIT, static_cast<uintptr_t>(code), 0});
}

void PumpEvents() {
    Ops().Pump();
}

bool PeekMessage(Message* out, bool remove) {
    // Pumping comes first, so even a look without removal can add messages to the queue.
    PumpEvents();
    auto& q = State().queue;
    if (q.empty()) return false;
    if (out) *out = q.front();
    if (remove) q.pop_front();
    return true;
}

bool GetMessage(Message* out) {
    Message m;
    if (!PeekMessage(&m, true)) {
        if (out) *out = Message{};
        return false;
    }
    // WM_QUIT is also copied out, so the caller can read the exit code from wparam although the
    // answer is false.
    if (out) *out = m;
    return m.message != WM_QUIT;
}

bool TranslateMessage(const Message&) {
    return false;
}

intptr_t DispatchMessage(const Message& m) {
    // Messages without a window, WM_QUIT among them, have no procedure to go to.
    if (!m.window) return 0;
    return SendMessage(m.window, m.message, m.wparam, m.lparam);
}

intptr_t DefWindowProc(WindowHandle h, uint32_t msg, uintptr_t wparam, intptr_t /*lparam*/) {
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(h);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before comparing, so 0xF062 also counts as SC_CLOSE.
        // WM_CLOSE goes through the window's own procedure, which can decline to close.
        if ((wparam & 0xFFF0) == SC_CLOSE) SendMessage(h, WM_CLOSE, 0, 0);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

uint32_t RegisterWindowMessage(const char* name) {
    if (!name || !*name) return 0;
    auto& r = State().registered;
    auto it = r.find(name);
    if (it != r.end()) return it->second;
    // Names are not removed one by one, so the map's size gives the next free number: 0xC000 for
    // the first name, 0xC001 for the second.
    const uint32_t n = WM_FIRST_REGISTERED + static_cast<uint32_t>(r.size());
    r.emplace(name, n);
    return n;
}

size_t PendingMessageCount() {
    return State().queue.size();
}

// --- event translation ----------------------------------------------------------------------

void TranslateWindowEvent(WindowEvent e, int32_t a, int32_t b) {
    auto& s = State();
    WindowRecord& w = s.window;
    // Events without a live window are dropped, so late ones cannot change a dead record.
    if (!w.alive) return;
    WindowHandle h = &w;
    switch (e) {
    case WindowEvent::FocusGained:
    case WindowEvent::FocusLost: {
        const bool on = e == WindowEvent::FocusGained;
        // Repeated reports of the same state are dropped. SetFocus also comes through here, so a
        // later focus event from the backend does not activate the application twice.
        if (w.focused == on) return;
        w.focused = on;
        PostMessage(h, WM_ACTIVATEAPP, on ? 1 : 0, 0);
        RawInputEvent r;
        r.kind = RawInputEvent::Focus;
        r.down = on;
        // The listener hears of the change at once, while WM_ACTIVATEAPP waits in the queue, so
        // input devices react before the window procedure does.
        DeliverRawInput(r);
        break;
    }
    case WindowEvent::Minimized:
        w.minimized = true;
        PostMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case WindowEvent::Restored:
    case WindowEvent::Maximized: {
        w.minimized = false;
        const WindowRect c = ClientRectOnScreen(w);
        PostMessage(h, WM_SIZE, e == WindowEvent::Restored ? SIZE_RESTORED : SIZE_MAXIMIZED,
                    PackPoint(c.Width(), c.Height()));
        break;
    }
    case WindowEvent::Moved: {
        // (a, b): the client area's new top-left corner on the screen.
        const WindowRect c = ClientRectOnScreen(w);
        // The event gives the client corner but the record keeps the outer one, so the whole
        // rectangle moves by the difference. With a 4-pixel edge and outer left 100, the client is
        // at 104; a = 154 gives dx = 50 and outer left 150.
        const int32_t dx = a - c.left, dy = b - c.top;
        w.outer = WindowRect{w.outer.left + dx, w.outer.top + dy, w.outer.right + dx, w.outer.bottom + dy};
        PostMessage(h, WM_MOVE, 0, PackPoint(a, b));
        break;
    }
    case WindowEvent::Resized: {
        const WindowRect bd = FrameBorders(w.style);
        // Here (a, b) is the new client size and the borders are added back: with the caption and
        // thick frame, 640 x 480 gives an outer size of 648 x 508.
        w.outer.right = w.outer.left + bd.left + bd.right + std::max(a, 0);
        w.outer.bottom = w.outer.top + bd.top + bd.bottom + std::max(b, 0);
        PostMessage(h, WM_SIZE, SIZE_RESTORED, PackPoint(a, b));
        break;
    }
    case WindowEvent::Exposed:
        PostMessage(h, WM_PAINT, 0, 0);
        break;
    case WindowEvent::Close:
        // Closing is only requested here. The window goes away when the procedure destroys it or
        // passes the message to DefWindowProc.
        PostMessage(h, WM_CLOSE, 0, 0);
        break;
    }
}

void ScriptWindowEvent(WindowEvent e, int32_t a, int32_t b) {
    TranslateWindowEvent(e, a, b);
}

void ScriptPointerMotion(int32_t dx, int32_t dy) {
    TranslatePointerMotion(dx, dy, nullptr, 0);
}

void TranslatePointerMotion(int32_t dx, int32_t dy, const WindowPoint* absoluteScreen, uint32_t time) {
    auto& s = State();
    // In relative mode the absolute position is ignored and the pointer adds up the deltas,
    // without being held to the screen. The listener gets the deltas in both cases.
    if (absoluteScreen && !s.relative) {
        s.pointer = *absoluteScreen;
    } else {
        s.pointer.x += dx;
        s.pointer.y += dy;
    }
    RawInputEvent r;
    r.kind = RawInputEvent::MouseMotion;
    r.dx = dx;
    r.dy = dy;
    r.time = time;
    DeliverRawInput(r);
}

// --- pointer -------------------------------------------------------------------------------

WindowPoint GetPointerPosition() {
    return State().pointer;
}

void SetPointerPosition(WindowPoint p) {
    auto& s = State();
    s.pointer = p;
    // The backend gets a null window when none is alive. No motion is sent to the raw input
    // listener from here.
    Ops().WarpPointer(s.window.alive ? &s.window : nullptr, p);
}

int ShowPointer(bool show) {
    auto& s = State();
    // Calls nest: after two hides the counter is -2, one show gives -1 and the pointer stays
    // hidden, and a second brings it back to 0 and shows it.
    s.pointerCounter += show ? 1 : -1;
    Ops().ShowPointer(s.pointerCounter >= 0);
    return s.pointerCounter;
}

void SetRelativePointerMode(bool on) {
    auto& s = State();
    // The backend is told only of real changes, so repeated calls cost nothing.
    if (s.relative == on) return;
    s.relative = on;
    Ops().SetRelativePointer(on);
}

bool RelativePointerMode() {
    return State().relative;
}

// --- raw input ------------------------------------------------------------------------------

void SetRawInputListener(RawInputListener listener) {
    State().listener = listener;
}

RawInputListener CurrentRawInputListener() {
    return State().listener;
}

void DeliverRawInput(const RawInputEvent& e) {
    // The listener runs before this returns; with none set, the event is dropped.
    if (auto l = State().listener) l(e);
}

// --- presentation -------------------------------------------------------------------------

bool PresentToWindow(const FrameSource& src, GammaLevels ramp, const WindowRect* screenRect, bool fit) {
    auto& s = State();
    WindowRecord& w = s.window;
    if (!w.alive || !src.pixels || src.width <= 0 || src.height <= 0) return false;
    FrameTarget t;
    // A successful BeginFrame must be followed by EndFrame, so everything that can refuse the
    // frame is tested before this line.
    if (!Ops().BeginFrame(w, &t)) return false;
    const uint32_t* lut = TableFor(src, ramp);
    if (fit || IsFullScreenStyle(w.style)) {
        // Largest rectangle of the source's aspect ratio inside the window, centred.
        int32_t dw = t.width,
                dh = static_cast<int32_t>(static_cast<int64_t>(t.width) * src.height / src.width);
        // Full width is tried first, then full height if that is too tall. For 640 x 480 in 1920 x
        // 1080, dh = 1440 is too tall, so dh = 1080, dw = 1440 and x = 240.
        if (dh > t.height) {
            dh = t.height;
            dw = static_cast<int32_t>(static_cast<int64_t>(t.height) * src.width / src.height);
        }
        const int32_t x = (t.width - dw) / 2, y = (t.height - dh) / 2;
        // The four strips cover just the area the picture leaves free, in the example columns 0 to
        // 239 and 1680 to 1919, so nothing already in the target shows beside it.
        FillRows(t, 0, y, 0, t.width);
        FillRows(t, y + dh, t.height, 0, t.width);
        FillRows(t, y, y + dh, 0, x);
        FillRows(t, y, y + dh, x + dw, t.width);
        ConvertInto(src, lut, t, WindowRect{x, y, x + dw, y + dh});
    } else {
        const WindowRect c = ClientRectOnScreen(w);
        // Without a screen rectangle the picture goes to the client area's top-left corner at its
        // own size.
        WindowRect d{0, 0, src.width, src.height};
        if (screenRect)
            d = WindowRect{screenRect->left - c.left, screenRect->top - c.top, screenRect->right - c.left,
                           screenRect->bottom - c.top};
        // No bars are filled in this branch: target pixels outside d stay as BeginFrame handed
        // them over.
        ConvertInto(src, lut, t, d);
    }
    Ops().EndFrame(w);
    // Counted after EndFrame, so refused frames do not raise the number.
    ++s.frame.count;
    return true;
}

const PresentedFrame& LastPresentedFrame() {
    return State().frame;
}

PresentedFrame& MutablePresentedFrame() {
    return State().frame;
}

void ResetWindowLayer() {
    auto& s = State();
    if (s.window.alive) {
        // The backend is called directly, so the procedure gets no WM_DESTROY. This and the
        // pointer release must come before the slot is emptied, or Ops() would build a new backend
        // just to undo the old one's state.
        Ops().Destroy(s.window);
    }
    if (s.relative) Ops().SetRelativePointer(false);
    BackendSlot().reset();
    // Stored classes point into classNames, so the two maps are cleared together.
    s.classes.clear();
    s.classNames.clear();
    s.registered.clear();
    s.window = WindowRecord{};
    s.queue.clear();
    s.pointer = WindowPoint{};
    s.pointerCounter = 0;
    s.relative = false;
    s.frame = PresentedFrame{};
    // The listener belongs to the input layer and stays.
}

} // namespace platform
