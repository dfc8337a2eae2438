// Internal: the window record and what a window backend provides.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/window.h"

namespace platform {

struct WindowRecord {
    bool alive = false;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    std::string className;
    std::string title;
    WindowProc proc = nullptr;
    intptr_t words[2] = {0, 0};
    WindowRect outer; // screen coordinates
    bool visible = false;
    bool minimized = false;
    bool focused = false;
    bool topmost = false;
    void* native = nullptr; // backend's window
};

// Frame border the layer reports for a style (left, top, right, bottom widths).
WindowRect FrameBorders(uint32_t style);
WindowRect ClientRectOnScreen(const WindowRecord& w);
// Full screen: a popup without caption.
inline bool IsFullScreenStyle(uint32_t style) {
    return (style & WS_POPUP) && !(style & WS_CAPTION);
}

// A 32-bit 0x00RRGGBB target the presentation writes into.
struct FrameTarget {
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    int32_t pitchPixels = 0;
};

class WindowBackendOps {
  public:
    virtual ~WindowBackendOps() = default;
    virtual bool Create(WindowRecord& w) = 0;
    virtual void Destroy(WindowRecord& w) = 0;
    // Brings the native window in line with the record (style, geometry, visibility).
    virtual void Apply(WindowRecord& w) = 0;
    virtual void Pump() = 0;
    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;
    virtual WindowRect WorkArea() = 0;
    virtual bool BeginFrame(WindowRecord& w, FrameTarget* target) = 0;
    virtual void EndFrame(WindowRecord& w) = 0;
    virtual void ShowPointer(bool show) = 0;
    virtual void SetRelativePointer(bool on) = 0;
    virtual void WarpPointer(WindowRecord* w, WindowPoint screen) = 0;
};

WindowBackendOps* CreateSdlWindowBackend();
WindowBackendOps* CreateNullWindowBackend();

PresentedFrame& MutablePresentedFrame();
// Desktop of the null backend.
void NullDesktop(int32_t* width, int32_t* height, WindowRect* workArea);

// Event translation shared by both backends.
void TranslateWindowEvent(WindowEvent e, int32_t a, int32_t b);
void TranslatePointerMotion(int32_t dx, int32_t dy, const WindowPoint* absoluteScreen, uint32_t time);

} // namespace platform
