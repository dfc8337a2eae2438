/*
 * Carries out one pass of input and window messages for the game window. DXDispatch first retries
 * a pending reactivation, then turns keyboard events and mouse state into shared globals and
 * handler calls, and finally drains the message queue into AppWindowProc. An activation message
 * there acquires or lets go of the devices and tests the display; if another application still
 * holds it, ReactivationPending carries the work over to the next pass.
 */
#include "engine/core/dx_dispatch.h"

#include <cstring>

#include "engine/core/app_main.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_errors.h"
#include "engine/core/key_tables.h"

namespace Zarngen {

std::int32_t LastKey = 0;
KeyEventHolder KeyDownHandler;
KeyEventHolder KeyUpHandler;
std::int32_t MouseDeltaX = 0;
std::int32_t MouseDeltaY = 0;
std::int32_t MouseDeltaZ = 0;
// Bit i is set while button i is down; the previous mask lets ReadMouse detect changes.
std::uint32_t MouseButtons = 0;
std::uint32_t MouseButtonsPrev = 0;
std::int32_t CursorX = 0;
std::int32_t CursorY = 0;
// Inclusive limits, set by CDirectDrawWindow::Open; at zero they pin the cursor to the origin.
std::int32_t CursorMinX = 0;
std::int32_t CursorMaxX = 0;
std::int32_t CursorMinY = 0;
std::int32_t CursorMaxY = 0;
KeyEventHolder MouseMoveHandler;
KeyEventHolder MouseButtonDownHandler;
KeyEventHolder MouseButtonUpHandler;
AppWindowProcHook AppWindowHook = nullptr;
// Called on both gain and loss of activation. The window's active flag is updated beforehand, so a
// handler can tell them apart by it.
WindowHolder WindowActivationHandler;
WindowHolder DisplayChangeHandler;
bool ReactivationPending = false;

namespace {

// How often one pass re-acquires a lost device before leaving it for the
// next pass.
constexpr int MAX_ACQUIRE_TRIES = 8;

bool IsLostOrUnacquired(std::uint32_t r) {
    return r == platform::ErrInputLost || r == platform::ErrInputNotAcquired;
}

// Acquires after a lost or unacquired answer; raises on a refusal. False
// when the application lost the foreground since the last pass: the device
// waits for the activation message, which the pump delivers next.
bool Reacquire(platform::InputDevice* device, const char* context) {
    const std::uint32_t a = device->Acquire();
    // Another application's priority is tolerated only when the focus is really gone; with the
    // focus still here it raises below.
    if (a == platform::ErrInputOtherAppHasPrio && !platform::WindowHasFocus()) return false;
    // InputFalse means that the device was already acquired, which is as good as success.
    if (a != platform::InputOk && a != platform::InputFalse)
        ThrowDirectInputError(context, static_cast<std::int32_t>(a));
    return true;
}

void ReadKeyboard() {
    platform::InputDevice* kb = KeyboardDevice.Get();
    if (!kb) return;
    static platform::InputObjectData events[256];
    // Goes in as the capacity and comes back as the number of events read, so it must be reset
    // before a retry.
    std::uint32_t count = 256;
    std::uint32_t r = kb->GetDeviceData(sizeof(platform::InputObjectData), events, &count, 0);
    for (int tries = 0; IsLostOrUnacquired(r); ++tries) {
        // The first read may be followed by eight acquisitions with a read after each; then the
        // pass gives up without raising.
        if (tries == MAX_ACQUIRE_TRIES) return;
        if (!Reacquire(kb, "DXDispatch, cannot acquire keyboard")) return;
        count = 256;
        r = kb->GetDeviceData(sizeof(platform::InputObjectData), events, &count, 0);
    }
    // The high bit marks failure. Success codes other than InputOk, such as a buffer overflow
    // notice, continue with the events that were delivered.
    if (r & 0x80000000u) ThrowDirectInputError("DXDispatch, keyboard handling", static_cast<std::int32_t>(r));
    for (std::uint32_t i = 0; i < count; ++i) {
        const platform::InputObjectData& e = events[i];
        const std::uint32_t key = e.offset & 0xFF;
        // Key state and LastKey are written before the handler runs, so it sees its own event
        // applied but not those still waiting in the array.
        KeyState[key] = e.data != 0 ? 1 : 0;
        LastKey = static_cast<std::int32_t>(key);
        InputEvent ev;
        // The holders are read for every event: a handler may install others.
        if (e.data & 0x80)
            KeyDownHandler.Call(&ev);
        else
            KeyUpHandler.Call(&ev);
    }
}

void ReadMouse() {
    platform::InputDevice* mouse = MouseDevice.Get();
    if (!mouse) return;
    platform::InputMouseState s;
    std::uint32_t r = mouse->GetDeviceState(sizeof s, &s);
    for (int tries = 0; IsLostOrUnacquired(r); ++tries) {
        if (tries == MAX_ACQUIRE_TRIES) return;
        if (!Reacquire(mouse, "DXDispatch, cannot acquire mouse")) return;
        r = mouse->GetDeviceState(sizeof s, &s);
    }
    if (r & 0x80000000u) ThrowDirectInputError("DXDispatch, mouse handling", static_cast<std::int32_t>(r));
    InputEvent ev;
    MouseDeltaX = s.x;
    MouseDeltaY = s.y;
    MouseDeltaZ = s.z;
    // Runs before the cursor is moved: the handler sees the new deltas but the old CursorX and
    // CursorY.
    if (MouseDeltaX || MouseDeltaY || MouseDeltaZ) MouseMoveHandler.Call(&ev);
    CursorX += s.x;
    // With limits 0 to 639, a cursor at 630 moved by 20 reaches 650 and is set back to 639.
    if (CursorX < CursorMinX)
        CursorX = CursorMinX;
    else if (CursorX > CursorMaxX)
        CursorX = CursorMaxX;
    CursorY += s.y;
    if (CursorY < CursorMinY)
        CursorY = CursorMinY;
    else if (CursorY > CursorMaxY)
        CursorY = CursorMaxY;
    // The whole mask is built before any button handler runs, so a handler sees the complete new
    // state.
    MouseButtons = 0;
    for (std::uint32_t i = 0; i < 4; ++i)
        if (s.buttons[i] & 0x80) MouseButtons |= 1u << i;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // A change from mask 1 to mask 2 calls the up handler for button 0, then the down handler
        // for button 1.
        const std::uint32_t bit = 1u << i;
        if ((MouseButtons & bit) && !(MouseButtonsPrev & bit)) MouseButtonDownHandler.Call(&ev);
        if (!(MouseButtons & bit) && (MouseButtonsPrev & bit)) MouseButtonUpHandler.Call(&ev);
    }
    MouseButtonsPrev = MouseButtons;
}

// The answer of the display while another application holds it.
bool DisplayHeld(const CDirectDrawWindow& w, std::uint32_t r) {
    return w.IsFullScreen() ? r == platform::ErrNoExclusiveMode : r == platform::ErrExclusiveModeAlreadySet;
}

// Tests the display a bounded number of times; on success finishes the
// reactivation, while it is still held leaves it pending for a later pass.
void TryReactivation(CDirectDrawWindow& w) {
    std::uint32_t r = w.TestCooperativeLevel();
    // The test before the loop counts as the first, hence the start at 1.
    for (int i = 1; i < MAX_ACTIVATION_TESTS && DisplayHeld(w, r); ++i)
        r = w.TestCooperativeLevel();
    if (DisplayHeld(w, r)) {
        ReactivationPending = true;
        return;
    }
    ReactivationPending = false;
    // Any other failure ends the attempt: nothing is restored, the handler is not called, and
    // DXDispatch does not retry.
    if (r != 0) return;
    // Restoring returns the surface memory but not its picture, so it has to come before the
    // handler, which may redraw into it.
    w.RestoreAllSurfaces();
    WindowActivationHandler.Call(&w);
    if (w.IsFullScreen()) w.Clear(0, false);
}

void OnActivateApp(platform::WindowHandle window, bool nowActive) {
    auto* base = reinterpret_cast<CMSWindowBase*>(platform::GetWindowWord(window, 0));
    if (!base) return;
    // A repeated message with an unchanged state must not run the handlers again.
    if (nowActive == base->active) return;
    base->active = nowActive;
    auto* w = reinterpret_cast<CDirectDrawWindow*>(platform::GetWindowWord(window, 4));
    if (!w || w->opening) return;
    if (nowActive) {
        // The answer can be ignored, because the read functions acquire again when they find the
        // device lost.
        if (KeyboardDevice.Get()) KeyboardDevice->Acquire();
        if (MouseDevice.Get()) MouseDevice->Acquire();
        TryReactivation(*w);
    } else {
        // A window that has lost activation must not go on trying to take the display back.
        ReactivationPending = false;
        if (KeyboardDevice.Get()) KeyboardDevice->Unacquire();
        if (MouseDevice.Get()) MouseDevice->Unacquire();
        WindowActivationHandler.Call(w);
    }
}

} // namespace

void DXDispatch(CTask*) {
    CDirectDrawWindow* w = CDirectDrawWindow::Registered();
    // Input waits until the window is active and Open has finished, while messages are pumped
    // regardless.
    if (w && w->active && !w->opening) {
        if (ReactivationPending) TryReactivation(*w);
        ReadKeyboard();
        ReadMouse();
    }
    platform::Message m;
    // Peeking first means that GetMessage is called only when a message is waiting, so the pass
    // does not block.
    while (platform::PeekMessage(&m, false)) {
        platform::GetMessage(&m);
        if (m.message == platform::WM_QUIT) QuitApplication(0);
        platform::TranslateMessage(m);
        platform::DispatchMessage(m);
    }
}

// Messages that leave the switch by break reach AppWindowHook, or the default procedure without
// one. Cases that return are not seen by the hook.
intptr_t AppWindowProc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                       std::intptr_t lparam) {
    auto* base = reinterpret_cast<CMSWindowBase*>(platform::GetWindowWord(window, 0));
    auto* w = reinterpret_cast<CDirectDrawWindow*>(platform::GetWindowWord(window, 4));
    switch (message) {
    case platform::WM_DESTROY:
        platform::PostQuitMessage(0);
        return 0;
    case platform::WM_MOVE:
    case platform::WM_SIZE:
        if (base) {
            if (message == platform::WM_SIZE) {
                if (wparam == platform::SIZE_MINIMIZED) base->minimised = true;
                if (wparam == platform::SIZE_RESTORED || wparam == platform::SIZE_MAXIMIZED)
                    base->minimised = false;
            }
            base->RefreshClientRect();
        }
        return 0;
    case platform::WM_ACTIVATE:
        return 0;
    case platform::WM_PAINT:
        if (w && !w->IsFullScreen()) w->Flip();
        // The default procedure validates the painted area; without it Windows would keep sending
        // WM_PAINT.
        platform::DefWindowProc(window, message, wparam, lparam);
        return 0;
    case platform::WM_ERASEBKGND:
        // Claims the background as erased, which avoids a flash before the next frame is
        // presented.
        return 1;
    case platform::WM_SETCURSOR:
        return 0;
    case platform::WM_ACTIVATEAPP:
        OnActivateApp(window, wparam != 0);
        return 0;
    case platform::WM_GETMINMAXINFO:
        // Pins the maximum and tracking sizes to the present one, so the window cannot be resized.
        // A minimised window is left out because its rectangle is not the real size.
        if (base && !base->minimised) {
            platform::WindowRect r;
            platform::GetWindowRect(window, &r);
            auto* info = reinterpret_cast<platform::MinMaxInfo*>(lparam);
            if (info) {
                const platform::WindowPoint size{r.Width(), r.Height()};
                info->maxSize = size;
                info->minTrackSize = size;
                info->maxTrackSize = size;
            }
            return 0;
        }
        return platform::DefWindowProc(window, message, wparam, lparam);
    case platform::WM_DISPLAYCHANGE:
        // The surfaces no longer fit the desktop's mode. The handler gets its turn before the
        // Flip.
        if (w && !w->IsFullScreen() && w->TestCooperativeLevel() == platform::ErrWrongMode) {
            DisplayChangeHandler.Call(w);
            w->Flip();
        }
        return 0;
    case platform::WM_SYSCOMMAND: {
        // Windows uses the low four bits internally, so 0xF142 must compare as 0xF140. Returning 0
        // keeps the screen saver and monitor power-down from starting.
        const std::uintptr_t command = wparam & 0xFFF0;
        if (command == platform::SC_SCREENSAVE || command == platform::SC_MONITORPOWER) return 0;
        break;
    }
    case platform::WM_ENTERMENULOOP:
    case platform::WM_EXITMENULOOP:
        return 0;
    default:
        break;
    }
    if (AppWindowHook) return AppWindowHook(window, message, wparam, lparam);
    return platform::DefWindowProc(window, message, wparam, lparam);
}

// Leaves the device slots alone. With the previous mask zeroed, a button still held counts as a
// new press at the next read, and the cursor stays at the origin until the limits are set again.
void ResetInputState() {
    std::memset(KeyState, 0, sizeof KeyState);
    LastKey = 0;
    KeyDownHandler.Clear();
    KeyUpHandler.Clear();
    MouseDeltaX = MouseDeltaY = MouseDeltaZ = 0;
    MouseButtons = MouseButtonsPrev = 0;
    CursorX = CursorY = 0;
    CursorMinX = CursorMaxX = CursorMinY = CursorMaxY = 0;
    MouseMoveHandler.Clear();
    MouseButtonDownHandler.Clear();
    MouseButtonUpHandler.Clear();
    AppWindowHook = nullptr;
    WindowActivationHandler.Clear();
    DisplayChangeHandler.Clear();
    ReactivationPending = false;
}

} // namespace Zarngen
