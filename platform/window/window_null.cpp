// The null window backend: no window; the client area is a buffer in memory.
#include <algorithm>

#include "platform/window/window_backend.h"

namespace platform {

namespace {

// Serves frames without a real window: BeginFrame hands out the shared presented frame as the
// drawing target, sized to the window's client area, while the window, event and pointer calls do
// nothing. Screen size and work area come from one static desktop record, which SetNullDesktop
// replaces and NullDesktop reads.
struct NullDesktopState {
    int32_t width = 1024, height = 768;
    WindowRect workArea{0, 0, 1024, 768};
};

NullDesktopState& Desktop() {
    static NullDesktopState d;
    return d;
}

class NullWindowBackend final : public WindowBackendOps {
  public:
    bool Create(WindowRecord&) override { return true; }
    void Destroy(WindowRecord&) override {}
    void Apply(WindowRecord&) override {}
    void Pump() override {}
    int32_t ScreenWidth() override { return Desktop().width; }
    int32_t ScreenHeight() override { return Desktop().height; }
    WindowRect WorkArea() override { return Desktop().workArea; }
    bool BeginFrame(WindowRecord& w, FrameTarget* t) override {
        const WindowRect c = ClientRectOnScreen(w);
        PresentedFrame& f = MutablePresentedFrame();
        // An inverted rectangle counts as empty; a negative size would wrap in the size_t product
        // below.
        const int32_t cw = std::max(c.Width(), 0), ch = std::max(c.Height(), 0);
        // Pixels carry over between frames while the size holds. A new size clears them to 0 and
        // may move the buffer, so a target pointer from an earlier frame must not be kept.
        if (f.width != cw || f.height != ch) {
            f.width = cw;
            f.height = ch;
            f.pixels.assign(static_cast<size_t>(cw) * ch, 0);
        }
        t->pixels = f.pixels.data();
        t->width = cw;
        t->height = ch;
        t->pitchPixels = cw;
        // With an empty area the target is still filled in, but the caller is told not to draw.
        return cw > 0 && ch > 0;
    }
    void EndFrame(WindowRecord&) override {}
    void ShowPointer(bool) override {}
    void SetRelativePointer(bool) override {}
    void WarpPointer(WindowRecord*, WindowPoint) override {}
};

} // namespace

WindowBackendOps* CreateNullWindowBackend() {
    return new NullWindowBackend;
}

void SetNullDesktop(int32_t width, int32_t height, WindowRect workArea) {
    Desktop().width = width;
    Desktop().height = height;
    Desktop().workArea = workArea;
}

void NullDesktop(int32_t* width, int32_t* height, WindowRect* workArea) {
    if (width) *width = Desktop().width;
    if (height) *height = Desktop().height;
    if (workArea) *workArea = Desktop().workArea;
}

} // namespace platform
