// The program's one top-level window, its message queue and frame presentation.
//
// Two backends: "sdl" (a real SDL2 window) and "null" (no window; events are
// scripted by tests and presented frames are kept in memory). Both run the same
// translation of window events into messages and the same pixel conversion.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct WindowRecord;
// The window as the display layer also names it (the same alias there).
using WindowHandle = void*;

// Window procedure: (window, message, first parameter, second parameter) -> result.
using WindowProc = intptr_t (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);

// Message numbers. Those the game's own procedure answers keep their fixed
// values; the rest are this layer's own.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_ACTIVATE = 0x0006,
    WM_KILLFOCUS = 0x0008,
    WM_DESTROY = 0x0010,
    WM_MOVE = 0x0011,
    WM_SIZE = 0x0012,
    WM_PAINT = 0x0013,
    WM_CLOSE = 0x0014,
    WM_QUIT = 0x0015,
    WM_ERASEBKGND = 0x0016,
    WM_SETCURSOR = 0x0017,
    WM_ACTIVATEAPP = 0x0018,
    WM_GETMINMAXINFO = 0x0019,
    WM_DISPLAYCHANGE = 0x001A,
    WM_SYSCOMMAND = 0x001B,
    WM_ENTERMENULOOP = 0x001C,
    WM_EXITMENULOOP = 0x001D,
    WM_DEVICECHANGE = 0x001E,
    WM_GETHOTKEY = 0x0033,
    WM_KEYDOWN = 0x0100,
    WM_SYSDEADCHAR = 0x0107,
    WM_HOTKEY = 0x0312,
    // RegisterWindowMessage hands out numbers from here on.
    WM_FIRST_REGISTERED = 0xC000,
};

// First parameter of WM_SIZE.
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// First parameter of WM_SYSCOMMAND (compared after AND 0xFFF0).
enum : uint32_t { SC_CLOSE = 0xF060, SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170 };

// Window style bits. Full screen: caption and frame bits removed (mask
// 0xFF30FFFF) plus WS_POPUP; windowed: WS_POPUP and the frame bits removed
// (mask 0x7F30FFFF) plus 0x00CE0000.
enum : uint32_t {
    WS_POPUP = 0x80000000u,
    WS_CAPTION = 0x00C00000u,
    WS_SYSMENU = 0x00080000u,
    WS_THICKFRAME = 0x00040000u,
    WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,
    WS_OVERLAPPEDWINDOW = 0x00CF0000u,
    WS_EX_APPWINDOW = 0x00040000u,
    WS_EX_TOPMOST = 0x00000008u,
};

// Default position for CreateWindow.
constexpr int32_t CW_USEDEFAULT = INT32_MIN;

// ShowWindow commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOW = 5 };

struct WindowRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

struct WindowPoint {
    int32_t x = 0, y = 0;
};

struct Message {
    WindowHandle window = nullptr;
    uint32_t message = WM_NULL;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// Second parameter of WM_GETMINMAXINFO: sizes as (x, y) points.
struct MinMaxInfo {
    WindowPoint reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};

struct WindowClass {
    uint32_t style = 0;
    WindowProc proc = nullptr;
    int32_t classExtra = 0;
    int32_t windowExtra = 0;
    const char* menuName = nullptr;
    const char* className = nullptr;
};

// Window-class styles.
enum : uint32_t { CS_VREDRAW = 0x1, CS_HREDRAW = 0x2 };

// Packing of a point into the second parameter of WM_MOVE / WM_SIZE.
inline intptr_t PackPoint(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(x & 0xFFFF));
}
inline int32_t PointX(intptr_t p) {
    return static_cast<int16_t>(p & 0xFFFF);
}
inline int32_t PointY(intptr_t p) {
    return static_cast<int16_t>((p >> 16) & 0xFFFF);
}

// --- classes and the window -------------------------------------------------
bool GetClassInfo(const char* className, WindowClass* out);
bool RegisterClass(const WindowClass& wc);
// Creates the one window (hidden). Returns null when a window already exists
// or the backend cannot create one.
WindowHandle CreateWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height);
// Sends WM_DESTROY to the window procedure, then destroys the window.
bool DestroyWindow(WindowHandle w);
bool IsWindow(WindowHandle w);

// The caption text.
void SetWindowTitle(WindowHandle w, const char* title);
const char* GetWindowTitle(WindowHandle w);
// The name of the window's class ("" for no window).
const char* GetWindowClassName(WindowHandle w);

uint32_t GetWindowStyle(WindowHandle w);
void SetWindowStyle(WindowHandle w, uint32_t style);
uint32_t GetWindowExStyle(WindowHandle w);
// Extra window words, addressed by byte offset (0 and 4 here).
intptr_t GetWindowWord(WindowHandle w, int offset);
void SetWindowWord(WindowHandle w, int offset, intptr_t value);

// Outer rectangle that gives the client rectangle r for a style.
WindowRect AdjustWindowRect(WindowRect r, uint32_t style, bool menu, uint32_t exStyle);
bool GetWindowRect(WindowHandle w, WindowRect* out);
bool GetClientRect(WindowHandle w, WindowRect* out); // left/top 0
WindowPoint ClientToScreen(WindowHandle w, WindowPoint p);

enum : uint32_t { SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOACTIVATE = 0x10 };
// Insert-after values.
enum : intptr_t { HWND_TOP = 0, HWND_NOTOPMOST = -2, HWND_TOPMOST = -1 };
bool SetWindowPos(WindowHandle w, intptr_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags);
bool ShowWindow(WindowHandle w, int cmd);
bool UpdateWindow(WindowHandle w);
WindowHandle SetFocus(WindowHandle w);
bool IsMinimized(WindowHandle w);

// Desktop metrics.
int32_t ScreenWidth();
int32_t ScreenHeight();
WindowRect GetWorkArea();

// --- messages ------------------------------------------------------------------
bool PostMessage(WindowHandle w, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t SendMessage(WindowHandle w, uint32_t msg, uintptr_t wparam, intptr_t lparam);
void PostQuitMessage(int code);
// Looks at the first waiting message; with remove, takes it.
bool PeekMessage(Message* out, bool remove);
// Takes the first message (pumps until one is there on sdl; on null answers
// false when the queue is empty). False for WM_QUIT.
bool GetMessage(Message* out);
bool TranslateMessage(const Message& m);
intptr_t DispatchMessage(const Message& m);
intptr_t DefWindowProc(WindowHandle w, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Same number for the same name; 0 when the name is empty.
uint32_t RegisterWindowMessage(const char* name);
size_t PendingMessageCount();

// Moves backend events into the message queue and the raw input stream.
void PumpEvents();

// --- pointer -----------------------------------------------------------------------
WindowPoint GetPointerPosition();
void SetPointerPosition(WindowPoint p);
int ShowPointer(bool show); // display counter, as the system keeps it
// Relative pointer mode: hidden, captured, motion reported as deltas.
void SetRelativePointerMode(bool on);
bool RelativePointerMode();

// --- raw input stream ------------------------------------------------------------
// What the event pump delivers to the input devices. Keys carry the device
// scan codes of the keyboard (the engine's scan-code table).
struct RawInputEvent {
    enum Kind : uint8_t { Key, MouseMotion, MouseWheel, MouseButton, Focus } kind = Key;
    bool down = false;      // Key, MouseButton; Focus: gained
    bool repeat = false;    // Key: auto-repeat from the system
    uint32_t code = 0;      // Key: scan code; MouseButton: button 0 to 3
    int32_t dx = 0, dy = 0; // MouseMotion; MouseWheel: dy in units of 120
    uint32_t time = 0;      // milliseconds
};
using RawInputListener = void (*)(const RawInputEvent&);
void SetRawInputListener(RawInputListener listener);
RawInputListener CurrentRawInputListener();
// Hands an event to the listener as the event pump does.
void DeliverRawInput(const RawInputEvent& e);
bool WindowHasFocus();

// --- presentation ------------------------------------------------------------------
// A gamma ramp is 768 levels: red[256], green[256], blue[256]; each 8-bit
// channel value v becomes ramp[v] >> 8. Null means the identity ramp.
using GammaLevels = const uint16_t*;

// A 16-bit picture to present.
struct FrameSource {
    const void* pixels = nullptr;
    int32_t width = 0, height = 0;
    int32_t pitchBytes = 0;
    uint32_t redMask = 0x7C00, greenMask = 0x03E0, blueMask = 0x001F;
};

// Presents a frame: in full screen (or with fit) scaled to the window keeping the aspect
// ratio (bars black); windowed, copied 1:1 at the client rectangle given in
// screen coordinates (clipped to the client area). Pixels pass through the
// gamma ramp. Returns false when there is no window.
bool PresentToWindow(const FrameSource& src, GammaLevels ramp, const WindowRect* screenRect,
                     bool fit = false);

// Widens a 5- or 6-bit channel value to 8 bits ((v << 3) | (v >> 2) for 5 bits).
inline uint8_t WidenChannel(uint32_t v, int bits) {
    if (bits >= 8) return static_cast<uint8_t>(v);
    if (bits <= 0) return 0;
    uint32_t out = v << (8 - bits);
    for (int filled = 8 - bits; filled > 0; filled -= bits)
        out |= v >> (bits - filled);
    return static_cast<uint8_t>(out);
}

// --- backend and test access ------------------------------------------------------
enum class WindowBackend { Null, Sdl };
WindowBackend ActiveWindowBackend();

// The client area as last presented, 0x00RRGGBB pixels (null backend; on sdl
// only the count is kept).
struct PresentedFrame {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint64_t count = 0; // frames presented so far
    uint32_t Pixel(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
const PresentedFrame& LastPresentedFrame();

// Desktop used by the null backend (and by tests of window placement).
void SetNullDesktop(int32_t width, int32_t height, WindowRect workArea);

// Scripted window events: the same translation as the sdl backend's events.
enum class WindowEvent {
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
    Maximized,
    Moved,
    Resized,
    Exposed,
    Close
};
void ScriptWindowEvent(WindowEvent e, int32_t a = 0, int32_t b = 0);
// Scripted relative pointer motion: moves the logical pointer and reaches the
// raw input stream.
void ScriptPointerMotion(int32_t dx, int32_t dy);

// Back to the start state: no window, no class, empty queue (tests).
void ResetWindowLayer();

} // namespace platform
