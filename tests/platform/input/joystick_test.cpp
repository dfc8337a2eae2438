// Joystick devices: scripted on the null backend, SDL's virtual joysticks on
// the sdl backend with the dummy video driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/input/input.h"
#include "platform/system/backend.h"

namespace platform {
namespace {

// Forwards each message unchanged, since the window class needs a procedure but these tests steer
// focus through scripted events.
intptr_t Proc(WindowHandle w, uint32_t m, uintptr_t a, intptr_t b) {
    return DefWindowProc(w, m, a, b);
}

// Holds one window, one input system and at most one device per test. Open and Close are apart
// from SetUp and TearDown so that a derived fixture can arrange the backend first and still share
// both.
class JoystickTest : public ::testing::Test {
  protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    // Both layers are reset before anything is made, so window classes, devices and focus from an
    // earlier test do not carry over. The focus event comes before a stick is opened because a
    // foreground device cannot be acquired without the focus. A failed ASSERT here leaves just
    // this helper.
    void Open() {
        ResetWindowLayer();
        ResetInputLayer();
        WindowClass wc;
        wc.proc = Proc;
        wc.className = "JoystickTest";
        ASSERT_TRUE(RegisterClass(wc));
        window_ = CreateWindow(0, "JoystickTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240);
        ScriptWindowEvent(WindowEvent::FocusGained);
        ASSERT_EQ(CreateInputSystem(nullptr, InputVersion, &input_, nullptr), InputOk);
    }
    // Releases the device before the system that created it, and both before the layers are reset.
    // The null checks make it usable after a test that stopped early or opened no stick.
    void Close() {
        if (device_) device_->Release();
        device_ = nullptr;
        if (input_) input_->Release();
        input_ = nullptr;
        ResetInputLayer();
        ResetWindowLayer();
    }
    // The callback captures nothing, so the result vector travels through the context pointer.
    // Each instance is copied out, and the continue answer asks for the next one.
    std::vector<InputDeviceInstance> Sticks() {
        std::vector<InputDeviceInstance> found;
        input_->EnumDevices(
            InputDevTypeJoystick,
            [](const InputDeviceInstance* d, void* ctx) {
                static_cast<std::vector<InputDeviceInstance>*>(ctx)->push_back(*d);
                return InputEnumContinue;
            },
            &found, InputEnumAttachedOnly);
        return found;
    }
    // Creates the first joystick with the game's set-up: exclusive
    // foreground, X and Y in -72..72.
    InputDevice* OpenStick() {
        const auto sticks = Sticks();
        // Null hands the failure to the caller's ASSERT_NE, which can end the test where this
        // helper cannot.
        if (sticks.empty()) return nullptr;
        EXPECT_EQ(input_->CreateDevice(sticks[0].guidInstance, &device_, nullptr), InputOk);
        EXPECT_EQ(device_->SetDataFormat(&StandardJoystickFormat), InputOk);
        EXPECT_EQ(device_->SetCooperativeLevel(window_, InputCoopExclusive | InputCoopForeground), InputOk);
        // The ranges have to be set before Acquire, as an acquired device refuses the property.
        // The other axes keep their default range.
        for (uint32_t offset : {JoystickOffsetX, JoystickOffsetY}) {
            InputPropertyRange range;
            range.object = offset;
            range.min = -72;
            range.max = 72;
            EXPECT_EQ(device_->SetProperty(InputPropRange, &range), InputOk);
        }
        EXPECT_EQ(device_->Acquire(), InputOk);
        return device_;
    }
    // Polls first and returns a failure from there at once, so state stays unwritten and the code
    // can come from either call.
    uint32_t Read(InputJoystickState* state) {
        const uint32_t p = device_->Poll();
        if (p != InputOk) return p;
        return device_->GetDeviceState(sizeof *state, state);
    }

    WindowHandle window_ = nullptr;
    InputSystem* input_ = nullptr;
    InputDevice* device_ = nullptr;
};

TEST(JoystickScale, TheAxisRangeFormula) {
    // Columns are raw value, minimum, maximum and expected result. The rows fit min + floor((raw +
    // 32768) * (max - min) / 65535). For raw -1 in -72..72 that is 32767 * 144 / 65535 = 71.99,
    // floored to 71, giving -1; raw 0 gives 72.001, so 0. Dividing by 65536 would leave the top at
    // 71 instead of 72.
    const int32_t cases[][4] = {
        {-32768, -72, 72, -72}, {32767, -72, 72, 72},  {0, -72, 72, 0},          {-1, -72, 72, -1},
        {1, -72, 72, 0},        {-32768, 0, 65535, 0}, {32767, 0, 65535, 65535}, {0, 0, 100, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleJoystickAxis(c[0], c[1], c[2]), c[3]) << c[0] << " in " << c[1] << ".." << c[2];
}

TEST_F(JoystickTest, TheNullBackendListsOnlyTheSticksTestsSet) {
    // The default list holds no joystick, so one has to be added before a stick can be opened.
    EXPECT_TRUE(Sticks().empty());
    auto devices = DefaultInputDevices();
    devices.push_back(MakeInputDevice(InputDevTypeJoystick, 3, "Pad"));
    SetInputDevices(devices);
    ASSERT_EQ(Sticks().size(), 1u);
    // The type sits in the low byte; bits above it are masked off before the comparison.
    EXPECT_EQ(Sticks()[0].devType & 0xFF, InputDevTypeJoystick);
}

TEST_F(JoystickTest, ScriptedAxesAndButtonsFillTheEightyByteState) {
    auto devices = DefaultInputDevices();
    devices.push_back(MakeInputDevice(InputDevTypeJoystick, 3, "Pad"));
    SetInputDevices(devices);
    ASSERT_NE(OpenStick(), nullptr);
    ScriptJoystickAxis(3, 0, -32768);
    ScriptJoystickAxis(3, 1, 32767);
    ScriptJoystickAxis(3, 2, 32767); // Z keeps the default range
    ScriptJoystickButton(3, 0, true);
    ScriptJoystickButton(3, 20, true);
    // The count is set after button 20 was pressed, yet that button must still read 0: the limit
    // applies when the state is filled in.
    SetJoystickButtonCount(3, 12);
    InputJoystickState s;
    ASSERT_EQ(Read(&s), InputOk);
    EXPECT_EQ(s.x, -72);
    EXPECT_EQ(s.y, 72);
    EXPECT_EQ(s.z, 65535);
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[1], 0);
    EXPECT_EQ(s.buttons[20], 0); // beyond the device's 12 buttons
    // A hat that was not scripted reads as all bits set, not as 0.
    EXPECT_EQ(s.pov[0], 0xFFFFFFFFu);
    // A state of another size is refused.
    uint8_t small[40];
    EXPECT_EQ(device_->GetDeviceState(sizeof small, small), ErrInputInvalidParam);
}

TEST_F(JoystickTest, RangesAndFormatsAreChecked) {
    auto devices = DefaultInputDevices();
    devices.push_back(MakeInputDevice(InputDevTypeJoystick, 3, "Pad"));
    SetInputDevices(devices);
    ASSERT_EQ(input_->CreateDevice(Sticks()[0].guidInstance, &device_, nullptr), InputOk);
    EXPECT_EQ(device_->SetDataFormat(&StandardMouseFormat), ErrInputInvalidParam);
    EXPECT_EQ(device_->SetDataFormat(&StandardJoystickFormat), InputOk);
    // An empty range, minimum equal to maximum, is refused before any axis is looked at below.
    InputPropertyRange r;
    r.min = 10;
    r.max = 10;
    EXPECT_EQ(device_->SetProperty(InputPropRange, &r), ErrInputInvalidParam);
    r.max = 20;
    r.object = 3; // not an axis offset
    EXPECT_EQ(device_->SetProperty(InputPropRange, &r), ErrInputInvalidParam);
    // 64 is a multiple of four, unlike 3, but still not the offset of an axis.
    r.object = 64;
    EXPECT_EQ(device_->SetProperty(InputPropRange, &r), ErrInputInvalidParam);
    r.object = 0;
    r.how = InputPropHowDevice; // every axis
    EXPECT_EQ(device_->SetProperty(InputPropRange, &r), InputOk);
    EXPECT_EQ(device_->SetCooperativeLevel(window_, InputCoopExclusive | InputCoopForeground), InputOk);
    ASSERT_EQ(device_->Acquire(), InputOk);
    // The same call succeeded before Acquire, so the refusal comes from the acquired state alone.
    EXPECT_EQ(device_->SetProperty(InputPropRange, &r), ErrInputAcquired);
    // Axis 5 arrives in rz at the top of 10..20. The untouched x rests at raw 0: 32768 * 10 /
    // 65535 is just over 5, so 10 + 5 = 15.
    ScriptJoystickAxis(3, 5, 32767);
    InputJoystickState s;
    ASSERT_EQ(Read(&s), InputOk);
    EXPECT_EQ(s.x, 15);
    EXPECT_EQ(s.rz, 20);
}

TEST_F(JoystickTest, ReadsNeedTheFocusAndALostStickAnswersLost) {
    auto devices = DefaultInputDevices();
    devices.push_back(MakeInputDevice(InputDevTypeJoystick, 3, "Pad"));
    SetInputDevices(devices);
    ASSERT_NE(OpenStick(), nullptr);
    InputJoystickState s;
    // The order of the next calls matters. The first read after the loss answers lost, Acquire
    // without the focus is refused, and from then on a read answers not acquired.
    ScriptWindowEvent(WindowEvent::FocusLost);
    EXPECT_EQ(Read(&s), ErrInputLost);
    EXPECT_EQ(device_->Acquire(), ErrInputOtherAppHasPrio);
    EXPECT_EQ(Read(&s), ErrInputNotAcquired);
    ScriptWindowEvent(WindowEvent::FocusGained);
    EXPECT_EQ(device_->Acquire(), InputOk);
    EXPECT_EQ(Read(&s), InputOk);
    UnplugJoystick(3);
    EXPECT_EQ(Read(&s), ErrInputLost);
    // Asked twice to show that the answer for an unplugged stick does not change after the first
    // failed Acquire.
    EXPECT_EQ(device_->Acquire(), ErrInputLost);
    EXPECT_EQ(device_->Acquire(), ErrInputLost);
}

// Runs on the sdl backend. SetUp leaves out Open, because the virtual stick must be attached
// before the input system is created.
class SdlJoystickTest : public JoystickTest {
  protected:
    void SetUp() override {
        setenv("BRASK_PLATFORM", "sdl", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The backend choice is cached, so the new variables take effect after this reset.
        ResetBackendChoice();
    }
    void TearDown() override {
        // The device and system are released while the sdl backend is still chosen; after that the
        // null backend is put back for the tests that follow.
        Close();
        setenv("BRASK_PLATFORM", "null", 1);
        unsetenv("SDL_VIDEODRIVER");
        ResetBackendChoice();
    }
};

TEST_F(SdlJoystickTest, AVirtualJoystickScalesReportsButtonsAndCanBeLost) {
    const int index = AttachVirtualJoystick(6, 16);
    ASSERT_GE(index, 0);
    Open(); // the sticks present now are enumerated
    ASSERT_FALSE(Sticks().empty());
    ASSERT_NE(OpenStick(), nullptr);
    SetVirtualJoystickAxis(index, 0, -32768);
    // (16383 + 32768) * 144 / 65535 is 107.9995, floored to 107, and 107 - 72 = 35.
    SetVirtualJoystickAxis(index, 1, 16383);
    SetVirtualJoystickButton(index, 3, true);
    InputJoystickState s;
    ASSERT_EQ(Read(&s), InputOk);
    EXPECT_EQ(s.x, -72);
    EXPECT_EQ(s.y, 35);
    EXPECT_EQ(s.buttons[3], 0x80);
    EXPECT_EQ(s.buttons[2], 0);
    EXPECT_EQ(s.buttons[16], 0); // beyond the 16 buttons
    ScriptWindowEvent(WindowEvent::FocusLost);
    EXPECT_EQ(Read(&s), ErrInputLost);
    ScriptWindowEvent(WindowEvent::FocusGained);
    EXPECT_EQ(device_->Acquire(), InputOk);
    DetachVirtualJoystick(index);
    EXPECT_EQ(Read(&s), ErrInputLost);
    EXPECT_EQ(device_->Acquire(), ErrInputLost);
}

} // namespace
} // namespace platform
