// The window base's open failures, the window messages that present or follow the window, and the
// opening of the input devices with their failures, cooperative levels and absence.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/exception.h"
#include "engine/core/ms_window_base.h"
#include "game_window_fixture.h"

namespace Zarngen {
namespace {

// Leaves each message to the default handling; it exists because a window class needs some
// procedure before it can be registered.
intptr_t PlainProc(platform::WindowHandle w, std::uint32_t m, std::uintptr_t a, std::intptr_t b) {
    return platform::DefWindowProc(w, m, a, b);
}

// The window base as a derived window uses it.
class PlainWindow : public CMSWindowBase {};

// A global, since the handler is a plain function without a place for state; SetUp sets it back to
// 0 so that counts do not carry over between tests.
int g_displayChanges = 0;
void CountDisplayChange(CDirectDrawWindow*) {
    ++g_displayChanges;
}

// Runs f and answers the text of the CException it raised ("" when none).
template <class F> std::string ExceptionText(F f) {
    // Only CException is turned into text. An exception of an unrelated type passes through and
    // fails the test, and a missing one gives "", which matches none of the expected texts.
    try {
        f();
    } catch (const CException& e) {
        return e.what();
    }
    return "";
}

// The DirectInput object and its device list as before the first window opening.
void ForgetInputSystem() {
    CDirectInputStore& store = DirectInputRegistry.Get();
    store.InputDeviceList.clear();
    // The store's reference is given back before the pointer is cleared. With the pointer null and
    // devicesEnumerated false, the next opening has to create the object and list the devices
    // again.
    if (store.directInput) store.directInput->Release();
    store.directInput = nullptr;
    store.devicesEnumerated = false;
}

class WindowInputTest : public GameWindowTest {
  protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        ForgetInputSystem();
        g_displayChanges = 0;
    }
    void TearDown() override {
        // The base fixture is torn down first, so the DirectInput object is given up only after
        // that has finished.
        GameWindowTest::TearDown();
        ForgetInputSystem();
    }
    // A running count, so tests take it before a message and compare the difference rather than an
    // absolute number.
    std::uint64_t Presented() const { return platform::LastPresentedFrame().count; }
};

TEST_F(WindowInputTest, WindowBaseOpenFailuresRaiseTheirTexts) {
    // A class without a window procedure cannot be registered.
    PlainWindow noClass;
    // The null argument is the window procedure, so Open stops at registration and never reaches
    // the creation of a window.
    EXPECT_EQ(ExceptionText([&] { noClass.Open(640, 480, 16, 0, nullptr, &DXDispatch, "NoProc"); }),
              "CMSWindowBase::Open, window class registration impossible");
    EXPECT_EQ(noClass.window, nullptr);

    // The layer holds one window: a second one cannot be created.
    platform::WindowClass other;
    other.proc = &PlainProc;
    other.className = "Other";
    ASSERT_TRUE(platform::RegisterClass(other));
    // Created through the platform layer directly to take up the only window slot. The class
    // "Second" can then still be registered, and Open fails one step later, at creation.
    platform::WindowHandle first = platform::CreateWindow(0, "Other", "o", 0, 0, 0, 100, 100);
    ASSERT_NE(first, nullptr);
    PlainWindow second;
    EXPECT_EQ(ExceptionText([&] { second.Open(640, 480, 16, 0, &AppWindowProc, &DXDispatch, "Second"); }),
              "CMSWindowBase::Open, cannot create window");
    EXPECT_EQ(second.window, nullptr);
    // No window object owns this handle, so the test has to destroy it itself.
    platform::DestroyWindow(first);
}

TEST_F(WindowInputTest, PaintPresentsOnlyAWindowedWindow) {
    OpenActive(DDW_3D);
    const std::uint64_t before = Presented();
    // The procedure is called directly instead of through the message queue, so a difference of
    // one frame can come only from this message.
    AppWindowProc(window->window, platform::WM_PAINT, 0, 0);
    EXPECT_EQ(Presented(), before + 1);

    // Full screen is chosen at opening, so the second half starts over: the old window goes first,
    // then the layers and the input system, and only then is a new window made.
    window.reset();
    ResetLayers();
    ForgetInputSystem();
    window = std::make_unique<CDirectDrawWindow>();
    OpenActive(DDW_3D | DDW_FULL_SCREEN);
    const std::uint64_t fullScreen = Presented();
    AppWindowProc(window->window, platform::WM_PAINT, 0, 0);
    EXPECT_EQ(Presented(), fullScreen);
}

TEST_F(WindowInputTest, DisplayChangeCallsTheHandlerOnlyForALostWindowedMode) {
    OpenActive(DDW_3D);
    DisplayChangeHandler = WindowFunctor(&CountDisplayChange);
    const std::uint64_t before = Presented();
    // The mode is still there: nothing happens.
    AppWindowProc(window->window, platform::WM_DISPLAYCHANGE, 16, 0);
    EXPECT_EQ(g_displayChanges, 0);
    EXPECT_EQ(Presented(), before);
    // The windowed mode was lost: the handler runs, then the window is presented.
    platform::DisplayConfiguration().testCooperativeLevelResult = platform::ErrWrongMode;
    // The message is the same as before; only the result of the cooperative level test differs,
    // and that alone decides whether the handler runs.
    AppWindowProc(window->window, platform::WM_DISPLAYCHANGE, 16, 0);
    EXPECT_EQ(g_displayChanges, 1);
    EXPECT_EQ(Presented(), before + 1);
    // Full screen: never.
    window->flags |= DDW_FULL_SCREEN;
    // The wrong-mode result is still set, so the full-screen flag is the only thing that keeps the
    // count at 1.
    AppWindowProc(window->window, platform::WM_DISPLAYCHANGE, 16, 0);
    EXPECT_EQ(g_displayChanges, 1);
    window->flags &= ~DDW_FULL_SCREEN;
    platform::DisplayConfiguration().testCooperativeLevelResult = platform::ResultOk;
}

TEST_F(WindowInputTest, MoveAndSizeFollowTheWindow) {
    OpenActive(DDW_3D);
    // The steps run in order on one window and build on each other: kind 3 expects true only
    // because the minimise before it set the flag.
    struct Step {
        std::uintptr_t sizeKind;
        bool minimisedAfter;
    } steps[] = {
        {platform::SIZE_MINIMIZED, true},  {3, true}, // other kinds leave it as it was
        {platform::SIZE_RESTORED, false},  {platform::SIZE_MINIMIZED, true},
        {platform::SIZE_MAXIMIZED, false},
    };
    for (const Step& s : steps) {
        AppWindowProc(window->window, platform::WM_SIZE, s.sizeKind, 0);
        EXPECT_EQ(window->minimised, s.minimisedAfter) << s.sizeKind;
    }
    // Both messages take the client rectangle again, in screen coordinates.
    for (std::uint32_t message : {platform::WM_MOVE, platform::WM_SIZE}) {
        // An impossible rectangle of width 0, so the checks can pass only if the message itself
        // fills it in again.
        window->clientRect = platform::WindowRect{-1, -1, -1, -1};
        AppWindowProc(window->window, message, platform::SIZE_RESTORED, 0);
        const platform::WindowPoint origin =
            platform::ClientToScreen(window->window, platform::WindowPoint{0, 0});
        EXPECT_EQ(window->clientRect.left, origin.x) << message;
        EXPECT_EQ(window->clientRect.top, origin.y) << message;
        EXPECT_EQ(window->clientRect.right - window->clientRect.left, 640) << message;
        EXPECT_EQ(window->clientRect.bottom - window->clientRect.top, 480) << message;
    }
}

TEST_F(WindowInputTest, InputFailuresNameTheirStep) {
    // SetUp has emptied the store, so this DriverBegin must create the DirectInput object and
    // meets the injected result.
    platform::InjectInputCreateResult(platform::ErrInputGeneric);
    try {
        CDirectInput::DriverBegin();
        ADD_FAILURE() << "no exception";
    } catch (const CDirectInputException& e) {
        EXPECT_NE(std::string(e.what()).find("CDirectInput::DriverBegin"), std::string::npos) << e.what();
        EXPECT_EQ(static_cast<std::uint32_t>(e.ResultCode()), platform::ErrInputGeneric);
    }
    EXPECT_FALSE(DirectInputRegistry->devicesEnumerated) << "the next opening tries again";

    // The device cannot be created, or does not answer the second interface.
    const auto first = CDirectInput::DriverBegin();
    // The earlier failure must not stick: this second call has to deliver at least one device,
    // because the loop below dereferences first.
    ASSERT_NE(first, CDirectInput::DriverEnd());
    // Step 0 fails before any interface exists. Step 1 fails after the first interface was
    // created, so there the live count also shows whether that one was released.
    for (int step = 0; step < 2; ++step) {
        if (step == 0)
            platform::InjectCreateDeviceResult(platform::ErrInputGeneric);
        else
            platform::InjectQueryInterfaceResult(platform::ErrInputNoInterface);
        const std::size_t live = platform::LiveInputDeviceCount();
        CDirectInputDevice device;
        try {
            device.Driver(*first);
            ADD_FAILURE() << "no exception at step " << step;
        } catch (const CDirectInputException& e) {
            EXPECT_NE(std::string(e.what()).find("CDirectInputDevice::Driver"), std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(device.IsEmpty());
        EXPECT_EQ(platform::LiveInputDeviceCount(), live) << "the first interface is released";
    }
}

TEST_F(WindowInputTest, CooperativeLevelsOfTheDevices) {
    const std::uint32_t shared = platform::InputCoopNonExclusive | platform::InputCoopForeground;
    const std::uint32_t owned = platform::InputCoopExclusive | platform::InputCoopForeground;
    OpenGame(DDW_3D);
    ASSERT_FALSE(KeyboardDevice.IsEmpty());
    ASSERT_FALSE(MouseDevice.IsEmpty());
    EXPECT_EQ(KeyboardDevice->CooperativeLevel(), shared);
    // Without DDW_SHARED_MOUSE the mouse is taken exclusively, while the keyboard is shared either
    // way.
    EXPECT_EQ(MouseDevice->CooperativeLevel(), owned);
    // A second opening keeps the devices and their levels.
    platform::InputDevice* mouse = MouseDevice.Get();
    // The flag is read when the mouse device is set up. The device already exists here, so asking
    // for a shared mouse changes neither the pointer nor the level.
    OpenGame(DDW_3D | DDW_SHARED_MOUSE);
    EXPECT_EQ(MouseDevice.Get(), mouse);
    EXPECT_EQ(MouseDevice->CooperativeLevel(), owned);

    window.reset();
    ResetLayers();
    // Forgetting the input system makes the next opening set up its devices anew, and only then
    // does the shared-mouse flag take effect.
    ForgetInputSystem();
    window = std::make_unique<CDirectDrawWindow>();
    OpenGame(DDW_3D | DDW_SHARED_MOUSE);
    EXPECT_EQ(MouseDevice->CooperativeLevel(), shared);
    EXPECT_EQ(KeyboardDevice->CooperativeLevel(), shared);
}

TEST_F(WindowInputTest, NoKeyboardOrMouseLeavesTheSlotsEmptyAndTheDispatchRunning) {
    // The list must be emptied before the window opens, since the opening is what looks for the
    // devices.
    platform::SetInputDevices({});
    OpenActive(DDW_3D);
    EXPECT_TRUE(KeyboardDevice.IsEmpty());
    EXPECT_TRUE(MouseDevice.IsEmpty());
    EXPECT_EQ(KeyMode, 1) << "the key tables still report scan codes";
    platform::ScriptKey(2, true);
    platform::ScriptMouseMotion(5, 5);
    // The scripted key and motion have no device to arrive through, so the pass must get by with
    // empty slots and leave key 2 and the mouse delta at 0.
    EXPECT_NO_THROW(Pass());
    EXPECT_EQ(KeyState[2], 0);
    EXPECT_EQ(MouseDeltaX, 0);
}

} // namespace
} // namespace Zarngen
