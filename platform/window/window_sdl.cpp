// The SDL2 window backend: one SDL window, its events and its surface.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window/window_backend.h"

namespace platform {

namespace {

// SDL scancodes to the keyboard scan codes the engine's key tables use.
struct ScanPair {
    SDL_Scancode sdl;
    uint8_t code;
};
// Each pair feeds the lookup in ScanCodeOf, where 0 means no code, so no entry may use 0. Several
// right-hand or keypad twins are the main key's code plus 128: Return is 28 and keypad Enter 156,
// left Ctrl 29 and right Ctrl 157. If a scancode were listed twice, the later pair would win.
constexpr ScanPair kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},
    {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_INTERNATIONAL2, 112},
    {SDL_SCANCODE_INTERNATIONAL4, 121},
    {SDL_SCANCODE_INTERNATIONAL5, 123},
    {SDL_SCANCODE_INTERNATIONAL3, 125},
    {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_STOP, 149},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_COMMA, 179},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221},
};

// Turns the pair list into an array indexed by scancode on the first call, so later key events
// cost one read. Scancodes without a pair, and values outside the array, give 0, which Translate
// takes as a key to drop.
uint8_t ScanCodeOf(SDL_Scancode s) {
    static uint8_t table[SDL_NUM_SCANCODES] = {};
    static bool built = false;
    if (!built) {
        for (const auto& p : kScanCodes)
            table[p.sdl] = p.code;
        built = true;
    }
    return (s >= 0 && s < SDL_NUM_SCANCODES) ? table[s] : 0;
}

// Starts SDL video on first use and remembers the outcome. A failure is final: later calls return
// false without trying again, and the callers then fall back to fixed values or do nothing.
bool EnsureVideo() {
    static int state = 0; // 0 untried, 1 ready, -1 failed
    if (state == 0) {
        // The window framebuffer straight to the window system, not through a
        // GL texture upload: seven times faster without a GPU (and under Xvfb).
        // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        state = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
        if (state == 1) SDL_DisableScreenSaver();
    }
    return state == 1;
}

// Keeps the state last given to SDL beside the window record, so that Apply sends only the
// differences. There is one such set of fields, not one per record, so the backend serves a single
// window at a time. Control runs from Create through repeated Apply and Pump calls, with
// BeginFrame and EndFrame in pairs around drawing.
class SdlWindowBackend final : public WindowBackendOps {
  public:
    // The window starts hidden, bordered and not full screen, whatever the record says; the fields
    // are reset to match, and the next Apply brings in the style, geometry and visibility. The
    // size is at least 1x1 even for an empty client area.
    bool Create(WindowRecord& w) override {
        if (!EnsureVideo()) return false;
        const WindowRect c = ClientRectOnScreen(w);
        SDL_Window* win = SDL_CreateWindow(w.title.c_str(), c.left, c.top, std::max(c.Width(), 1),
                                           std::max(c.Height(), 1), SDL_WINDOW_HIDDEN);
        if (!win) return false;
        w.native = win;
        title_ = w.title;
        fullscreen_ = false;
        shown_ = false;
        applied_ = WindowRect{};
        return true;
    }

    void Destroy(WindowRecord& w) override {
        if (w.native) SDL_DestroyWindow(static_cast<SDL_Window*>(w.native));
        // With the pointer cleared, Apply and BeginFrame turn back early and a second Destroy does
        // nothing.
        w.native = nullptr;
    }

    // Compares the record with the remembered state and calls SDL only where they differ, so it
    // can run after any change to the record. Visibility comes last, so that a window being shown
    // already has its style, size and place.
    void Apply(WindowRecord& w) override {
        auto* win = static_cast<SDL_Window*>(w.native);
        if (!win) return;
        if (w.title != title_) {
            SDL_SetWindowTitle(win, w.title.c_str());
            title_ = w.title;
        }
        const bool full = IsFullScreenStyle(w.style);
        if (full != fullscreen_) {
            // SDL does not change the border of a full-screen window. Full screen is therefore
            // left before the border is restored, and entered only after the border is removed.
            if (!full) SDL_SetWindowFullscreen(win, 0);
            SDL_SetWindowBordered(win, full ? SDL_FALSE : SDL_TRUE);
            if (full) SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
            fullscreen_ = full;
            // Forgetting the geometry makes the return to windowed mode set size and position
            // again, since the desktop-sized full-screen window no longer matches them.
            applied_ = WindowRect{};
        }
        if (!full) {
            const WindowRect c = ClientRectOnScreen(w);
            // The rectangle is that of the client area, without the frame, because SDL's window
            // size and position leave out the border too.
            if (!(c == applied_)) {
                SDL_SetWindowSize(win, std::max(c.Width(), 1), std::max(c.Height(), 1));
                SDL_SetWindowPosition(win, c.left, c.top);
                applied_ = c;
            }
        }
        if (w.visible != shown_) {
            if (w.visible) {
                SDL_ShowWindow(win);
                SDL_RaiseWindow(win);
            } else {
                SDL_HideWindow(win);
            }
            shown_ = w.visible;
        }
    }

    // Empties the whole SDL queue in one call and hands on each event in the order it came.
    void Pump() override {
        if (!EnsureVideo()) return;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            Translate(e);
    }

    int32_t ScreenWidth() override {
        SDL_DisplayMode m;
        // Display 0 is the one measured. If video or the query fails, 640 here and 480 in
        // ScreenHeight stand in.
        if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &m) == 0) return m.w;
        return 640;
    }
    int32_t ScreenHeight() override {
        SDL_DisplayMode m;
        if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &m) == 0) return m.h;
        return 480;
    }
    WindowRect WorkArea() override {
        SDL_Rect r;
        if (EnsureVideo() && SDL_GetDisplayUsableBounds(0, &r) == 0)
            return WindowRect{r.x, r.y, r.x + r.w, r.y + r.h};
        return WindowRect{0, 0, ScreenWidth(), ScreenHeight()};
    }

    // Gives the caller pixels in the 0x00RRGGBB layout, either the window surface itself or
    // scratch_ when the surface has another format. After true, EndFrame must follow, as it
    // unlocks the surface and shows the result. The surface is fetched anew for each frame because
    // SDL invalidates it when the window is resized.
    bool BeginFrame(WindowRecord& w, FrameTarget* t) override {
        auto* win = static_cast<SDL_Window*>(w.native);
        if (!win) return false;
        surface_ = SDL_GetWindowSurface(win);
        if (!surface_ || surface_->w <= 0 || surface_->h <= 0) return false;
        const SDL_PixelFormat* f = surface_->format;
        // Drawing goes straight to the surface only when a pixel has four bytes and red, green and
        // blue sit exactly where FrameTarget expects them.
        direct_ = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
        if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
        if (direct_) {
            t->pixels = static_cast<uint32_t*>(surface_->pixels);
            // SDL counts the pitch in bytes and the target in pixels. Rows may be padded, so a
            // 640-pixel row with a pitch of 2624 gives 656, and drawing must step by that and not
            // by the width.
            t->pitchPixels = surface_->pitch / 4;
        } else {
            // Keep what is on screen where the frame does not reach.
            scratch_.resize(static_cast<size_t>(surface_->w) * surface_->h);
            // SDL's RGB888 is a four-byte format with an unused top byte, which is why the scratch
            // row is the width times 4.
            SDL_ConvertPixels(surface_->w, surface_->h, f->format, surface_->pixels, surface_->pitch,
                              SDL_PIXELFORMAT_RGB888, scratch_.data(), surface_->w * 4);
            t->pixels = scratch_.data();
            t->pitchPixels = surface_->w;
        }
        t->width = surface_->w;
        t->height = surface_->h;
        return true;
    }

    // Finishes what BeginFrame started, in a fixed order: convert scratch_ back while the surface
    // is still locked, unlock it, then put it on screen. Clearing surface_ makes a further call
    // without a new BeginFrame return at once.
    void EndFrame(WindowRecord& w) override {
        if (!surface_) return;
        if (!direct_)
            SDL_ConvertPixels(surface_->w, surface_->h, SDL_PIXELFORMAT_RGB888, scratch_.data(),
                              surface_->w * 4, surface_->format->format, surface_->pixels, surface_->pitch);
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
        SDL_UpdateWindowSurface(static_cast<SDL_Window*>(w.native));
        surface_ = nullptr;
    }

    void ShowPointer(bool show) override {
        if (EnsureVideo()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
    void SetRelativePointer(bool on) override {
        if (EnsureVideo()) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }
    // The point is in desktop coordinates, so the window record is not needed.
    void WarpPointer(WindowRecord*, WindowPoint p) override {
        if (EnsureVideo()) SDL_WarpMouseGlobal(p.x, p.y);
    }

  private:
    // Window events go through TranslateWindowEvent, pointer motion through
    // TranslatePointerMotion, and keys, buttons and the wheel straight to DeliverRawInput. The
    // window id is looked at only for motion.
    void Translate(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            TranslateWindowEvent(WindowEvent::Close, 0, 0);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                TranslateWindowEvent(WindowEvent::Close, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                TranslateWindowEvent(WindowEvent::FocusGained, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                TranslateWindowEvent(WindowEvent::FocusLost, 0, 0);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                TranslateWindowEvent(WindowEvent::Minimized, 0, 0);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                TranslateWindowEvent(WindowEvent::Restored, 0, 0);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                TranslateWindowEvent(WindowEvent::Maximized, 0, 0);
                break;
            case SDL_WINDOWEVENT_MOVED:
                // In full screen, moves are neither recorded nor passed on, so the full-screen
                // position does not replace the windowed one.
                if (!fullscreen_) {
                    // Moves the remembered rectangle without changing its size. The right and
                    // bottom edges need the old left and top, so they must be updated first: from
                    // 100,100,740,580 a move to 120,90 gives right 760 and bottom 570, still
                    // 640x480. An Apply whose client area equals the result then sends SDL
                    // nothing.
                    applied_.right += e.window.data1 - applied_.left;
                    applied_.bottom += e.window.data2 - applied_.top;
                    applied_.left = e.window.data1;
                    applied_.top = e.window.data2;
                    TranslateWindowEvent(WindowEvent::Moved, e.window.data1, e.window.data2);
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (!fullscreen_) {
                    // Here the data are a width and a height, so the far edges are rebuilt from
                    // the remembered corner. As with moves, this keeps Apply from repeating a size
                    // the window already has.
                    applied_.right = applied_.left + e.window.data1;
                    applied_.bottom = applied_.top + e.window.data2;
                    TranslateWindowEvent(WindowEvent::Resized, e.window.data1, e.window.data2);
                }
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                TranslateWindowEvent(WindowEvent::Exposed, 0, 0);
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            RawInputEvent r;
            r.kind = RawInputEvent::Key;
            r.down = e.type == SDL_KEYDOWN;
            // Repeats from a held key are passed on but marked, leaving the receiver to tell them
            // from a fresh press.
            r.repeat = e.key.repeat != 0;
            r.code = ScanCodeOf(e.key.keysym.scancode);
            r.time = e.key.timestamp;
            // Keys without an entry in kScanCodes have code 0 and are dropped.
            if (r.code) DeliverRawInput(r);
            break;
        }
        case SDL_MOUSEMOTION: {
            // SDL reports motion relative to the window, so the window's position is added: a
            // window at 200,100 and a pointer at 10,20 in it give 210,120. If the id matches no
            // window, the offset stays 0. The relative steps are passed on unchanged.
            int wx = 0, wy = 0;
            if (SDL_Window* win = SDL_GetWindowFromID(e.motion.windowID))
                SDL_GetWindowPosition(win, &wx, &wy);
            const WindowPoint abs{wx + e.motion.x, wy + e.motion.y};
            TranslatePointerMotion(e.motion.xrel, e.motion.yrel, &abs, e.motion.timestamp);
            break;
        }
        case SDL_MOUSEWHEEL: {
            RawInputEvent r;
            r.kind = RawInputEvent::MouseWheel;
            int32_t notches = e.wheel.y;
            // A flipped wheel reports the opposite sign, so it is turned back before scaling. A y
            // of -1 with flipped direction becomes 1 notch, and dy is 120.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            r.dy = notches * 120;
            r.time = e.wheel.timestamp;
            DeliverRawInput(r);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The engine's button order differs from SDL's, which has the middle button before the
            // right one, so the numbers are mapped one by one. Other buttons keep -1 and are
            // dropped.
            int32_t button = -1;
            switch (e.button.button) {
            case SDL_BUTTON_LEFT:
                button = 0;
                break;
            case SDL_BUTTON_RIGHT:
                button = 1;
                break;
            case SDL_BUTTON_MIDDLE:
                button = 2;
                break;
            case SDL_BUTTON_X1:
                button = 3;
                break;
            default:
                break;
            }
            if (button < 0) break;
            RawInputEvent r;
            r.kind = RawInputEvent::MouseButton;
            r.down = e.type == SDL_MOUSEBUTTONDOWN;
            r.code = static_cast<uint32_t>(button);
            r.time = e.button.timestamp;
            DeliverRawInput(r);
            break;
        }
        default:
            break;
        }
    }

    bool fullscreen_ = false;
    bool shown_ = false;
    std::string title_;
    // Client rectangle in desktop coordinates as last set by Apply or reported by SDL; reset to an
    // empty one when it must be sent again.
    WindowRect applied_;
    // Set while a frame is open. SDL owns the surface, so it is not freed here.
    SDL_Surface* surface_ = nullptr;
    bool direct_ = false;
    // Kept between frames so that its memory is reused; unused when direct_ is true.
    std::vector<uint32_t> scratch_;
};

} // namespace

WindowBackendOps* CreateSdlWindowBackend() {
    return new SdlWindowBackend;
}

} // namespace platform
