// Game actions over the bindings, and the game's joystick on the null layer.
#include "game/session/game_input.h"

#include "engine/core/direct_input.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "session_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Marks a key as held by setting the high bit of its KeyState entry, or clears the entry. Unlike a
// press stored in LastKey, this is a lasting state: the key stays down for later IsActionPressed
// calls until it is released or the array is cleared.
void Press(int code, bool down = true) {
    Zarngen::KeyState[Zarngen::CurrentKeyToDevice[code]] = down ? 0x80 : 0;
}

// Closes and centres the joystick before and after each test, so that a key or mouse test cannot
// be answered by a stick an earlier test left open or deflected.
class GameInputTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        JoystickOpen = 0;
        JoystickState = GameJoystickState{};
    }
    void TearDown() override {
        JoystickOpen = 0;
        JoystickState = GameJoystickState{};
        SessionTest::TearDown();
    }
};

TEST_F(GameInputTest, KeyBindingsAndTheirModifierPairs) {
    struct Case {
        const char* what;
        // A binding packs a device flag, an optional modifier flag and a key code into one int,
        // for example BIND_KEY | BIND_SHIFT | 30.
        int binding;
        std::vector<int> down;
        bool pressed;
    };
    // A modifier is accepted from more than one code: 54 or 123 for shift, 29 or 103 for control,
    // 56 or 107 for alt. With both the shift and control bits set, shift is the one tested, so
    // holding 30 and 29 fails. Codes 0, 124 and 0xFFFF must give false even though the key flag is
    // set.
    const Case cases[] = {
        {"unbound", BIND_KEY, {30}, false},
        {"key alone", BIND_KEY | 30, {30}, true},
        {"key up", BIND_KEY | 30, {31}, false},
        {"shift left", BIND_KEY | BIND_SHIFT | 30, {30, 54}, true},
        {"shift combined code", BIND_KEY | BIND_SHIFT | 30, {30, 123}, true},
        {"shift missing", BIND_KEY | BIND_SHIFT | 30, {30}, false},
        {"modifier without its key", BIND_KEY | BIND_SHIFT | 30, {54}, false},
        {"control left", BIND_KEY | BIND_CONTROL | 30, {30, 29}, true},
        {"control right", BIND_KEY | BIND_CONTROL | 30, {30, 103}, true},
        {"control with shift down", BIND_KEY | BIND_CONTROL | 30, {30, 54}, false},
        {"alt left", BIND_KEY | BIND_ALT | 30, {30, 56}, true},
        {"alt right", BIND_KEY | BIND_ALT | 30, {30, 107}, true},
        {"alt missing", BIND_KEY | BIND_ALT | 30, {30, 29}, false},
        {"only the first modifier bit counts", BIND_KEY | BIND_SHIFT | BIND_CONTROL | 30, {30, 29}, false},
        {"no key bit", 30, {30}, false},
        {"key code 0", BIND_KEY | 0, {}, false},
        {"key code 124", BIND_KEY | 124, {}, false},
        {"key code 0xFFFF", BIND_KEY | 0xFFFF, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // KeyState outlives the loop pass, so a modifier held by the previous case would otherwise
        // change this one.
        std::fill(std::begin(Zarngen::KeyState), std::end(Zarngen::KeyState), 0);
        for (int k : c.down)
            Press(k);
        GameSettings.ForwardMove = c.binding;
        EXPECT_EQ(IsActionPressed(ACTION_FORWARD), c.pressed);
    }
}

TEST_F(GameInputTest, EveryActionReadsItsOwnSetting) {
    // Pairs each action with a pointer to its settings field, which lets the loop below bind one
    // field and unbind the others without naming them.
    const std::pair<int, int SettingsRecord::*> actions[] = {
        {ACTION_FORWARD, &SettingsRecord::ForwardMove},
        {ACTION_BACKWARD, &SettingsRecord::BackwardMove},
        {ACTION_LEFT_TURN, &SettingsRecord::LeftTurn},
        {ACTION_RIGHT_TURN, &SettingsRecord::RightTurn},
        {ACTION_STRAFE, &SettingsRecord::Starfe},
        {ACTION_LEFT_STRAFE, &SettingsRecord::LeftStarfe},
        {ACTION_RIGHT_STRAFE, &SettingsRecord::RightStarfe},
        {ACTION_RUN, &SettingsRecord::Run},
        {ACTION_ACTION, &SettingsRecord::Action},
        {ACTION_DEGUEN, &SettingsRecord::Deguen},
        {ACTION_LEVER, &SettingsRecord::Lever},
        {ACTION_CAMERA_EX, &SettingsRecord::CameraEx},
        {ACTION_HEAD_UP, &SettingsRecord::HeadUp},
        {ACTION_HEAD_DOWN, &SettingsRecord::HeadDown},
    };
    for (const auto& [action, field] : actions) {
        SetDefaultSettings();
        GameSettings.MouseLeft = GameSettings.MouseRight = GameSettings.MouseCenter = 9; // no mouse
        // BIND_KEY with code 0 binds nothing. The loop clears the tested field as well, so its
        // real binding has to be written afterwards.
        for (const auto& other : actions)
            GameSettings.*other.second = BIND_KEY;
        GameSettings.*field = BIND_KEY | 40;
        Press(40);
        // Asking for each action, not just the bound one, exposes an action that reads a
        // neighbour's setting.
        for (const auto& other : actions)
            EXPECT_EQ(IsActionPressed(other.first), other.first == action) << action << " " << other.first;
        // Leaves no key down for the next round or for the invalid codes after the loop.
        Press(40, false);
    }
    // Numbers with no action behind them, negative ones included, must give false.
    for (int never : {10, 11, 12, 13, 14, 15, 20, -1})
        EXPECT_FALSE(IsActionPressed(never)) << never;
}

TEST_F(GameInputTest, MouseButtonsFireTheirActions) {
    GameSettings.ForwardMove = BIND_KEY;
    GameSettings.Action = 29; // binds no key
    // A mouse setting holds a small code for the action it fires: 0 is ACTION_ACTION, 1 is
    // ACTION_DEGUEN and 2 is ACTION_LEVER. The left button is bit 0 of MouseButtons.
    GameSettings.MouseLeft = 0;
    Zarngen::MouseButtons = 0x1;
    EXPECT_TRUE(IsActionPressed(ACTION_ACTION));
    EXPECT_FALSE(IsActionPressed(ACTION_FORWARD)); // unbound, whatever the mouse does
    EXPECT_FALSE(IsActionPressed(ACTION_DEGUEN));

    // Right is bit 1, centre bit 2.
    GameSettings.MouseLeft = 2;
    GameSettings.MouseRight = 0;
    GameSettings.MouseCenter = 1;
    Zarngen::MouseButtons = 0x2;
    EXPECT_TRUE(IsActionPressed(ACTION_ACTION));
    Zarngen::MouseButtons = 0x4;
    EXPECT_TRUE(IsActionPressed(ACTION_DEGUEN));
    EXPECT_FALSE(IsActionPressed(ACTION_ACTION));

    // The first button holding the code, left then centre then right, is
    // the one tested.
    GameSettings.MouseLeft = 1;
    GameSettings.MouseCenter = 1;
    Zarngen::MouseButtons = 0x4;
    // Unbinding the key leaves the mouse as the one source. Left and centre both hold code 1 and
    // just the centre is down, but the search stops at left, which is up, so the action does not
    // fire.
    GameSettings.Deguen = BIND_KEY;
    EXPECT_FALSE(IsActionPressed(ACTION_DEGUEN));

    // A setting outside 0..2 assigns nothing; the next button still counts.
    GameSettings.MouseLeft = 7;
    GameSettings.MouseCenter = -1;
    GameSettings.MouseRight = 2;
    // With all three buttons down, the settings alone decide the result: right's code 2 fires the
    // lever, while 7 and -1 assign nothing.
    Zarngen::MouseButtons = 0x7;
    EXPECT_TRUE(IsActionPressed(ACTION_LEVER));
    EXPECT_FALSE(IsActionPressed(ACTION_DEGUEN));
}

TEST_F(GameInputTest, JoystickBindingsNeedAnOpenJoystick) {
    struct Case {
        // The low part of the binding is either a stick direction or a button number; a button of
        // -1 in a case means that none is held.
        int low;
        float x, y;
        int button;
        bool pressed;
    };
    // A direction needs a deflection beyond 32, so -32 is still centred and -33 counts as left.
    // Buttons run from 0 to 31: binding 32 or 0xFFFF gives false even with button 31 held.
    const Case cases[] = {
        {BIND_JOY_LEFT, -32.0f, 0, -1, false},
        {BIND_JOY_LEFT, -33.0f, 0, -1, true},
        {BIND_JOY_RIGHT, 32.0f, 0, -1, false},
        {BIND_JOY_RIGHT, 33.0f, 0, -1, true},
        {BIND_JOY_UP, 0, -40.0f, -1, true},
        {BIND_JOY_DOWN, 0, 72.0f, -1, true},
        {BIND_JOY_DOWN, 0, -72.0f, -1, false},
        {5, 0, 0, 5, true},
        {5, 0, 0, 4, false},
        {31, 0, 0, 31, true},
        {32, 0, 0, 31, false},
        {0xFFFF, 0, 0, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        JoystickState = GameJoystickState{};
        JoystickState.x = c.x;
        JoystickState.y = c.y;
        if (c.button >= 0) JoystickState.buttons[c.button] = 0x80;
        GameSettings.Run = BIND_JOYSTICK | c.low;
        JoystickOpen = 1;
        EXPECT_EQ(IsActionPressed(ACTION_RUN), c.pressed);
        // The deflected state is left in place, so the false result that follows comes from the
        // closed joystick alone.
        JoystickOpen = 0;
        EXPECT_FALSE(IsActionPressed(ACTION_RUN));
    }
    EXPECT_FALSE(IsJoystickButtonDown(-1));
    EXPECT_FALSE(IsJoystickButtonDown(32));
}

intptr_t Proc(platform::WindowHandle w, uint32_t m, uintptr_t a, intptr_t b) {
    return platform::DefWindowProc(w, m, a, b);
}

// Runs the real joystick set-up and polling against the scripted window and input layers, with a
// focused window and a joystick of id 7 added to the default devices. The tests move the stick by
// scripting that id.
class GameJoystickTest : public GameInputTest {
  protected:
    void SetUp() override {
        GameInputTest::SetUp();
        // The engine's keyboard and mouse, left acquired by an earlier test, would count as open devices.
        Zarngen::KeyboardDevice.Release();
        Zarngen::MouseDevice.Release();
        // Both layers are emptied before the window class and the device list are set, so that
        // nothing from an earlier test mixes with them.
        platform::ResetWindowLayer();
        platform::ResetInputLayer();
        platform::WindowClass wc;
        wc.proc = Proc;
        wc.className = "JoystickTest";
        ASSERT_TRUE(platform::RegisterClass(wc));
        window_ =
            platform::CreateWindow(0, "JoystickTest", "t", platform::WS_OVERLAPPEDWINDOW, 0, 0, 640, 480);
        // Polling depends on focus: the focus test below shows the stick reading as centred once
        // focus is lost.
        platform::ScriptWindowEvent(platform::WindowEvent::FocusGained);
        auto devices = platform::DefaultInputDevices();
        devices.push_back(platform::MakeInputDevice(platform::InputDevTypeJoystick, 7, "Pad"));
        platform::SetInputDevices(devices);
    }
    void TearDown() override {
        // The joystick is closed while the layer that made it is still set up; the resets follow.
        CloseGameInput();
        platform::ResetInputLayer();
        platform::ResetWindowLayer();
        GameInputTest::TearDown();
    }
    platform::WindowHandle window_ = nullptr;
};

TEST_F(GameJoystickTest, NoJoystickAttachedLeavesItClosed) {
    platform::SetInputDevices(platform::DefaultInputDevices());
    InitGameInput();
    EXPECT_EQ(JoystickOpen, 0);
    // Polling without an open joystick is allowed and leaves the stick centred.
    UpdateJoystick();
    EXPECT_FALSE(IsJoystickLeft());
}

TEST_F(GameJoystickTest, APolledStickIsScaledToSeventyTwo) {
    InitGameInput();
    ASSERT_EQ(JoystickOpen, 1);
    // The raw 16-bit range maps onto -72 to 72 and is rounded down: for 16383, (16383 + 32768) *
    // 144 / 65535 is about 107.999, taken as 107, and less 72 gives 35.
    const int32_t raw[][2] = {{-32768, -72}, {32767, 72}, {0, 0}, {-16384, -36}, {16383, 35}};
    for (const auto& r : raw) {
        platform::ScriptJoystickAxis(7, 0, r[0]);
        // Mirrors the value onto the other axis without leaving the 16-bit range: -32768 becomes
        // 32767, where plain negation would give 32768.
        platform::ScriptJoystickAxis(7, 1, -r[0] - 1);
        UpdateJoystick();
        EXPECT_EQ(JoystickState.x, static_cast<float>(r[1])) << r[0];
        EXPECT_EQ(JoystickState.y, static_cast<float>(platform::ScaleJoystickAxis(-r[0] - 1, -72, 72)));
    }
    platform::ScriptJoystickButton(7, 2, true);
    UpdateJoystick();
    EXPECT_EQ(JoystickState.buttons[2], 0x80);
    EXPECT_TRUE(IsJoystickButtonDown(2));
    EXPECT_FALSE(IsJoystickButtonDown(3));
}

TEST_F(GameJoystickTest, FocusLossCentresTheStickUntilItIsReacquired) {
    InitGameInput();
    platform::ScriptJoystickAxis(7, 0, -32768);
    platform::ScriptJoystickButton(7, 0, true);
    UpdateJoystick();
    // The stick must first be seen deflected, or the centred reading after the focus loss would
    // mean nothing.
    ASSERT_TRUE(IsJoystickLeft());
    platform::ScriptWindowEvent(platform::WindowEvent::FocusLost);
    UpdateJoystick();
    EXPECT_FALSE(IsJoystickLeft());
    EXPECT_FALSE(IsJoystickButtonDown(0));
    platform::ScriptWindowEvent(platform::WindowEvent::FocusGained);
    // The scripted axis was not moved in the meantime, so once the device is acquired again the
    // poll reports left as before.
    ReacquireJoystick();
    UpdateJoystick();
    EXPECT_TRUE(IsJoystickLeft());
}

TEST_F(GameJoystickTest, APollReacquiresAtMostThreeTimes) {
    InitGameInput();
    platform::ScriptJoystickAxis(7, 0, 32767);
    // The poll and the first read, then three reads after re-acquiring.
    platform::InjectReadResult(platform::InputDevTypeJoystick, platform::ErrInputLost, 4);
    UpdateJoystick();
    EXPECT_TRUE(IsJoystickRight()); // the third retry read the stick
    // One failure more than before: the poll, the first read and all three retries fail, which
    // uses up the attempts for this call.
    platform::InjectReadResult(platform::InputDevTypeJoystick, platform::ErrInputLost, 5);
    UpdateJoystick();
    EXPECT_FALSE(IsJoystickRight()); // gave up: centred for this frame
    // No injected failure is left, so the next poll recovers without a new InitGameInput.
    UpdateJoystick();
    EXPECT_TRUE(IsJoystickRight());
}

TEST_F(GameJoystickTest, AnUnpluggedStickNeverHangsThePoll) {
    InitGameInput();
    platform::ScriptJoystickAxis(7, 1, 32767);
    platform::ScriptJoystickButton(7, 1, true);
    UpdateJoystick();
    ASSERT_TRUE(IsJoystickDown());
    platform::UnplugJoystick(7);
    // Several polls show that the missing device is handled each time, with the state centred
    // instead of keeping the last values.
    for (int i = 0; i < 3; ++i) {
        UpdateJoystick();
        EXPECT_FALSE(IsJoystickDown());
        EXPECT_FALSE(IsJoystickButtonDown(1));
    }
    CloseGameInput();
    EXPECT_EQ(JoystickOpen, 0);
    // The fixture released the engine's keyboard and mouse, so a count of zero shows that the
    // unplugged joystick was let go as well.
    EXPECT_EQ(platform::LiveInputDeviceCount(), 0u);
}

TEST_F(GameJoystickTest, AFailedSetUpLeavesNoDeviceOpen) {
    // Set-up fails part of the way here, so the count checks that whatever had been created was
    // released again. The second failure, below, hits the creation of the input object itself.
    platform::InjectQueryInterfaceResult(platform::ErrInputNoInterface);
    InitGameInput();
    EXPECT_EQ(JoystickOpen, 0);
    EXPECT_EQ(platform::LiveInputDeviceCount(), 0u);
    platform::InjectInputCreateResult(platform::ErrInputGeneric);
    InitGameInput();
    EXPECT_EQ(JoystickOpen, 0);
}

} // namespace
} // namespace brask_test
