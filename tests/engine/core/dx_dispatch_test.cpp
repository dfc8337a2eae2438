/*
 * Drives the input and message dispatch of an open game window and records what reaches the
 * handlers. A test scripts key, mouse or window events, runs Pass() to have them dispatched, and
 * then compares the recorded calls with globals such as KeyState, CursorX and MouseButtons. The
 * handlers are plain functions, so their records are globals too, cleared before each test. Some
 * tests call AppWindowProc directly, and the quit tests run in a child process because the
 * dispatch ends the process.
 */
#include "engine/core/dx_dispatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/app_main.h"
#include "engine/core/exception.h"
#include "game_window_fixture.h"

namespace Zarngen {
namespace {

// One handler call. The state is copied from KeyState during the call, which shows that the table
// is updated before the handler runs and once per event: a press and release in one pass record 1
// and then 0, although the table ends at 0.
struct Call {
    char kind; // 'd' down, 'u' up, 'D' down on the second screen
    std::int32_t key;
    std::uint8_t state;
};
std::vector<Call> g_calls;
int g_buttonDowns = 0, g_buttonUps = 0, g_moves = 0;
std::vector<std::uint32_t> g_hookMessages;

// The recording handlers ignore the event pointer and take the key from LastKey, so LastKey must
// be set before a handler is called.
void RecordDown(InputEvent*) {
    g_calls.push_back({'d', LastKey, KeyState[LastKey]});
}
void RecordUp(InputEvent*) {
    g_calls.push_back({'u', LastKey, KeyState[LastKey]});
}
void SecondScreenDown(InputEvent*) {
    g_calls.push_back({'D', LastKey, KeyState[LastKey]});
}
// Replaces the key-down handler from inside its own call and removes the up handler, as a change
// of screen would in the middle of a batch.
void SwitchScreen(InputEvent*) {
    g_calls.push_back({'d', LastKey, KeyState[LastKey]});
    KeyDownHandler = KeyEventFunctor(&SecondScreenDown);
    KeyUpHandler.Clear();
}
void ButtonDown(InputEvent*) {
    ++g_buttonDowns;
}
void ButtonUp(InputEvent*) {
    ++g_buttonUps;
}
void Moved(InputEvent*) {
    ++g_moves;
}
// Notes the message and passes it on, so default window handling still takes place while the hook
// is set.
intptr_t Hook(platform::WindowHandle w, std::uint32_t m, std::uintptr_t a, std::intptr_t b) {
    g_hookMessages.push_back(m);
    return platform::DefWindowProc(w, m, a, b);
}
void ExitHookWrites(Application&) {
    // Written to stderr because that is the stream EXPECT_EXIT matches its text against.
    std::fprintf(stderr, "exit hook ran\n");
}

class DispatchTest : public GameWindowTest {
  protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        g_calls.clear();
        g_buttonDowns = g_buttonUps = g_moves = 0;
        g_hookMessages.clear();
        KeyDownHandler = KeyEventFunctor(&RecordDown);
        KeyUpHandler = KeyEventFunctor(&RecordUp);
    }
};

TEST_F(DispatchTest, PressAndReleaseInOnePass) {
    OpenActive(DDW_3D);
    platform::ScriptKey(30, true);
    platform::ScriptKey(30, false);
    Pass();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].kind, 'd');
    EXPECT_EQ(g_calls[0].key, 30);
    EXPECT_EQ(g_calls[0].state, 1);
    EXPECT_EQ(g_calls[1].kind, 'u');
    EXPECT_EQ(g_calls[1].state, 0);
    EXPECT_EQ(KeyState[30], 0);
    EXPECT_EQ(KeyMode, 1) << "the keyboard reports scan codes";
    EXPECT_EQ(CurrentDeviceToKey[LastKey], 30);
}

TEST_F(DispatchTest, HandlersSwitchedMidBatch) {
    // Three events wait in one batch. The first press swaps the handlers, the release finds none
    // and is dropped, and key 1 goes to the new handler. The handler must therefore be looked up
    // for each event, not once per pass.
    OpenActive(DDW_3D);
    KeyDownHandler = KeyEventFunctor(&SwitchScreen);
    platform::ScriptKey(28, true);
    platform::ScriptKey(28, false); // no up handler any more
    platform::ScriptKey(1, true);
    Pass();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].kind, 'd');
    EXPECT_EQ(g_calls[1].kind, 'D');
    EXPECT_EQ(g_calls[1].key, 1);
}

TEST_F(DispatchTest, NoAutoRepeat) {
    OpenActive(DDW_3D);
    platform::ScriptKey(57, true);
    // The key arrives as pressed five more times with no release in between. Only a change from up
    // to down may call the handler.
    for (int i = 0; i < 5; ++i)
        platform::ScriptKey(57, true, true);
    Pass();
    Pass();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(KeyState[57], 1) << "held";
}

TEST_F(DispatchTest, CursorStaysInsideTheMode) {
    OpenActive(DDW_3D);
    EXPECT_EQ(CursorMaxX, 639);
    EXPECT_EQ(CursorMaxY, 479);
    MouseMoveHandler = KeyEventFunctor(&Moved);
    // Each step starts from the clamped position of the one before. 630 + 20 stops at 639; 639 -
    // 700 stops at 0 while 10 + 500 stops at 479; the last step then gives 5 and 474. The delta is
    // checked against the raw motion, so it stays -700 even where the cursor stops early.
    struct Step {
        std::int32_t dx, dy, x, y;
    } steps[] = {{630, 10, 630, 10}, {20, 0, 639, 10}, {-700, 500, 0, 479}, {5, -5, 5, 474}};
    for (const Step& s : steps) {
        platform::ScriptMouseMotion(s.dx, s.dy);
        Pass();
        EXPECT_EQ(MouseDeltaX, s.dx);
        EXPECT_EQ(CursorX, s.x);
        EXPECT_EQ(CursorY, s.y);
    }
    EXPECT_EQ(g_moves, 4);
    // A pass without motion has to set the delta back to 0, or the last movement would seem to go
    // on.
    Pass();
    EXPECT_EQ(MouseDeltaX, 0);
    EXPECT_EQ(g_moves, 4) << "no motion, no call";
    platform::ScriptMouseWheel(-240);
    Pass();
    EXPECT_EQ(MouseDeltaZ, -240);
}

TEST_F(DispatchTest, ButtonEdges) {
    OpenActive(DDW_3D);
    MouseButtonDownHandler = KeyEventFunctor(&ButtonDown);
    MouseButtonUpHandler = KeyEventFunctor(&ButtonUp);
    platform::ScriptMouseButton(0, true);
    platform::ScriptMouseButton(1, true);
    Pass();
    EXPECT_EQ(g_buttonDowns, 2);
    // Button n is bit n of the mask: buttons 0 and 1 give 1 | 2 = 3. After 0 is released and 2
    // pressed below, it is 2 | 4 = 6.
    EXPECT_EQ(MouseButtons, 3u);
    Pass();
    EXPECT_EQ(g_buttonDowns, 2) << "held buttons give no new edge";
    platform::ScriptMouseButton(0, false);
    platform::ScriptMouseButton(2, true);
    Pass();
    EXPECT_EQ(g_buttonUps, 1);
    EXPECT_EQ(g_buttonDowns, 3);
    EXPECT_EQ(MouseButtons, 6u);
}

TEST_F(DispatchTest, InactiveSkipsTheDevicesButPumps) {
    OpenActive(DDW_3D);
    AppWindowHook = &Hook;
    platform::ScriptWindowEvent(platform::WindowEvent::FocusLost);
    Pass();
    EXPECT_FALSE(window->active);
    EXPECT_FALSE(KeyboardDevice->Acquired());
    // The key must not reach a handler while the window is inactive, whereas the message posted
    // next must still get to the hook in the same pass.
    platform::ScriptKey(30, true);
    const std::uint32_t msg = platform::RegisterWindowMessage("QueryCancelAutoPlay");
    platform::PostMessage(window->window, msg, 0, 0);
    Pass();
    EXPECT_TRUE(g_calls.empty());
    // The hook was already set when the focus went, so a count of one also shows that the focus
    // loss itself did not pass through it.
    ASSERT_EQ(g_hookMessages.size(), 1u);
    EXPECT_EQ(g_hookMessages[0], msg);
    platform::ScriptWindowEvent(platform::WindowEvent::FocusGained);
    Pass();
    EXPECT_TRUE(window->active);
    EXPECT_TRUE(KeyboardDevice->Acquired()) << "re-acquired on activation";
}

TEST_F(DispatchTest, LostDeviceIsReacquired) {
    OpenActive(DDW_3D);
    platform::LoseInput(platform::InputDevTypeKeyboard);
    platform::LoseInput(platform::InputDevTypeMouse);
    Pass();
    EXPECT_TRUE(KeyboardDevice->Acquired());
    EXPECT_TRUE(MouseDevice->Acquired());
    platform::ScriptKey(16, true);
    Pass();
    ASSERT_EQ(g_calls.size(), 1u);
    // Three reads in a row answer that the device is not acquired, yet the release must arrive
    // within the single Pass() that follows, so the retry takes place inside the pass.
    platform::InjectReadResult(platform::InputDevTypeKeyboard, platform::ErrInputNotAcquired, 3);
    platform::ScriptKey(16, false);
    Pass();
    EXPECT_EQ(g_calls.size(), 2u) << "NOTACQUIRED answers are retried";
}

TEST_F(DispatchTest, DeviceFailuresRaise) {
    OpenActive(DDW_3D);
    struct Case {
        // An acquireCode of 0 means that no acquire failure is injected. The lost and not-acquired
        // read codes lead to a new acquire, and it is the failure of that acquire which raises;
        // the other read codes raise directly.
        std::uint32_t type, readCode, acquireCode;
        const char* message;
    } cases[] = {
        {platform::InputDevTypeKeyboard, platform::ErrInputLost, platform::ErrInputOtherAppHasPrio,
         "DXDispatch, cannot acquire keyboard"},
        {platform::InputDevTypeKeyboard, platform::ErrInputGeneric, 0, "DXDispatch, keyboard handling"},
        {platform::InputDevTypeMouse, platform::ErrInputNotAcquired, platform::ErrInputGeneric,
         "DXDispatch, cannot acquire mouse"},
        {platform::InputDevTypeMouse, platform::ErrInputInvalidParam, 0, "DXDispatch, mouse handling"},
    };
    for (const Case& c : cases) {
        // Each fault is injected for one call only, so it is used up by its own case.
        platform::InjectReadResult(c.type, c.readCode, 1);
        if (c.acquireCode) platform::InjectAcquireResult(c.type, c.acquireCode, 1);
        try {
            Pass();
            ADD_FAILURE() << c.message;
        } catch (const CDirectInputException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Focus lost since the last pass: the device waits for the activation
    // message instead of failing.
    platform::ScriptWindowEvent(platform::WindowEvent::FocusLost);
    EXPECT_NO_THROW(Pass());
    EXPECT_FALSE(window->active);
    // The window must be active again before the overflow check, since an inactive one does not
    // read its devices.
    platform::ScriptWindowEvent(platform::WindowEvent::FocusGained);
    Pass();
    platform::InjectReadResult(platform::InputDevTypeKeyboard, platform::InputBufferOverflow, 1);
    platform::ScriptKey(2, true);
    EXPECT_NO_THROW(Pass()) << "an overflow still delivers";
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(DispatchTest, ScreenSaverCommandsAreSwallowed) {
    OpenActive(DDW_3D);
    AppWindowHook = &Hook;
    // The power command carries extra low bits, so the window procedure has to mask them off
    // before comparing; testing for the plain value would let this one through.
    for (std::uintptr_t cmd :
         {std::uintptr_t{platform::SC_SCREENSAVE}, std::uintptr_t{platform::SC_MONITORPOWER | 2}})
        EXPECT_EQ(AppWindowProc(window->window, platform::WM_SYSCOMMAND, cmd, 0), 0);
    EXPECT_TRUE(g_hookMessages.empty());
    // A result of 1 tells Windows that the background is already erased, so it does not paint over
    // the picture.
    EXPECT_EQ(AppWindowProc(window->window, platform::WM_ERASEBKGND, 0, 0), 1);
    platform::MinMaxInfo info;
    AppWindowProc(window->window, platform::WM_GETMINMAXINFO, 0, reinterpret_cast<std::intptr_t>(&info));
    platform::WindowRect outer;
    platform::GetWindowRect(window->window, &outer);
    // The track limits follow the current outer size of the window, which keeps it from being
    // resized by dragging.
    EXPECT_EQ(info.maxTrackSize.x, outer.Width());
    EXPECT_EQ(info.minTrackSize.y, outer.Height());
}

using DispatchDeathTest = DispatchTest;

TEST_F(DispatchDeathTest, QuitMessageRunsTheExitHook) {
    // In this style the child process runs the test again from its start and does not carry on
    // from a fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenActive(DDW_3D);
            SetExitHook(AppHookHolder(AppHookFunctor(&ExitHookWrites)));
            platform::PostQuitMessage(0);
            Pass();
        },
        ::testing::ExitedWithCode(0), "exit hook ran");
    // The same exit reached by another way: the focus is lost first, so the quit has to be noticed
    // while the window is inactive.
    EXPECT_EXIT(
        {
            OpenActive(DDW_3D);
            SetExitHook(AppHookHolder(AppHookFunctor(&ExitHookWrites)));
            platform::ScriptWindowEvent(platform::WindowEvent::FocusLost);
            Pass();
            platform::ScriptWindowEvent(platform::WindowEvent::Close); // default handling destroys the window
            Pass();
        },
        ::testing::ExitedWithCode(0), "exit hook ran");
}

} // namespace
} // namespace Zarngen
