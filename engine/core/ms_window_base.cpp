/*
 * Creates and reconfigures a single top-level window and keeps its screen-space client rectangle.
 * The first Open registers the window class if needed, creates the window and starts the input
 * task; later calls change only style, size and position. Window word 0 holds the object's address
 * while the window is in use, and is zero during reconfiguration and destruction. Close puts the
 * object back in the state where the next Open creates a window again.
 */
#include "engine/core/ms_window_base.h"

#include <algorithm>

#include "engine/core/app_main.h"
#include "engine/core/exception.h"

namespace Zarngen {

CTask InputTask;

CMSWindowBase::~CMSWindowBase() {
    Close();
}

// The null test makes a repeated call harmless, including the one from the destructor. Word 0 is
// cleared first because destroying a window still sends it messages, and these must not find the
// object.
void CMSWindowBase::Close() {
    if (!window) return;
    platform::SetWindowWord(window, 0, 0);
    platform::DestroyWindow(window);
    window = nullptr;
}

// The client rectangle is relative to the client area, so both corners are converted: an 800 by
// 600 area whose origin is at screen (100, 80) gives (100, 80, 900, 680). If the query fails, the
// previous rectangle stays.
void CMSWindowBase::RefreshClientRect() {
    platform::WindowRect c;
    if (!platform::GetClientRect(window, &c)) return;
    const platform::WindowPoint tl = platform::ClientToScreen(window, platform::WindowPoint{c.left, c.top});
    const platform::WindowPoint br =
        platform::ClientToScreen(window, platform::WindowPoint{c.right, c.bottom});
    clientRect = platform::WindowRect{tl.x, tl.y, br.x, br.y};
}

void CMSWindowBase::Open(std::uint32_t width, std::uint32_t height, std::uint32_t, std::uint32_t newFlags,
                         platform::WindowProc windowProc, InputRoutine inputRoutine, const char* name) {
    const bool first = window == nullptr;
    className = name;
    flags = newFlags;
    if (first) {
        // If the class is already registered, its existing definition is used and the windowProc
        // argument has no effect.
        if (!platform::GetClassInfo(name, &windowClass)) {
            platform::WindowClass wc;
            wc.style = platform::CS_HREDRAW | platform::CS_VREDRAW;
            wc.proc = windowProc;
            wc.classExtra = 0;
            // Extra bytes for the window words at offsets 0 and 4, which are written below.
            wc.windowExtra = 8;
            wc.menuName = name;
            wc.className = name;
            if (!platform::RegisterClass(wc))
                throw CException("CMSWindowBase::Open, window class registration impossible");
            platform::GetClassInfo(name, &windowClass);
        }
        platform::WindowHandle w = platform::CreateWindow(
            platform::WS_EX_APPWINDOW, name, name, platform::WS_OVERLAPPEDWINDOW, platform::CW_USEDEFAULT,
            platform::CW_USEDEFAULT, platform::ScreenWidth(), platform::ScreenHeight());
        if (!w) throw CException("CMSWindowBase::Open, cannot create window");
        window = w;
        // The callback has to be in place before the task starts.
        InputTask.updateCallback = TaskFunctor(inputRoutine);
        InputTask.StartNow();
    }
    // Changing style and position sends messages to the window procedure, so the object's address
    // stays out of word 0 until the new layout is complete.
    platform::SetWindowWord(window, 0, 0);
    platform::SetWindowWord(window, 4, 0);
    const std::uint32_t style = platform::GetWindowStyle(window);
    if (flags & 0x1) {
        platform::SetWindowStyle(window, (style & FULL_SCREEN_STYLE_MASK) | platform::WS_POPUP);
        platform::SetWindowPos(window, platform::HWND_TOP, 0, 0, 0, 0,
                               platform::SWP_NOSIZE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
    } else {
        // The windowed mask also drops the popup bit, which an earlier full-screen open may have
        // set.
        const std::uint32_t windowed = (style & WINDOWED_STYLE_MASK) | WINDOWED_STYLE_BITS;
        platform::SetWindowStyle(window, windowed);
        // width and height describe the client area, so the frame is added to get the outer size.
        const platform::WindowRect outer = platform::AdjustWindowRect(
            platform::WindowRect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)},
            windowed, false, platform::GetWindowExStyle(window));
        platform::SetWindowPos(window, platform::HWND_NOTOPMOST, 0, 0, outer.Width(), outer.Height(),
                               platform::SWP_NOMOVE);
        const platform::WindowRect work = platform::GetWorkArea();
        platform::WindowRect now;
        platform::GetWindowRect(window, &now);
        // Only the left and top edges are pulled into the work area: a window at x = -20 moves to
        // 0 when the area starts at 0.
        platform::SetWindowPos(window, platform::HWND_TOP, std::max(now.left, work.left),
                               std::max(now.top, work.top), 0, 0,
                               platform::SWP_NOSIZE | platform::SWP_NOZORDER);
    }
    platform::SetWindowWord(window, 0, reinterpret_cast<std::intptr_t>(this));
    if (first) {
        platform::SetFocus(window);
        platform::ShowWindow(window, AppCmdShow);
        platform::UpdateWindow(window);
    }
    opened = true;
    RefreshClientRect();
}

// The task is stopped before its callback is removed. Only an Open that creates a window sets it
// up again.
void ResetInputTask() {
    InputTask.Stop();
    InputTask.updateCallback.Clear();
}

} // namespace Zarngen
