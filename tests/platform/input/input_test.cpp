/*
 * Drives the input layer with scripted keys, mouse motion and focus changes, and checks the codes
 * and data its devices return. The fixture resets the window and input layers around each test,
 * then supplies a focused window and one input system. Tests open a device through the fixture,
 * acquire it, script some input and read it back, either as buffered events or as a state
 * snapshot. Acquisition is the state most tests turn on: it must come before reading, and losing
 * it has to be followed by a new Acquire.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

intptr_t Proc(WindowHandle w, uint32_t m, uintptr_t a, intptr_t b) {
    return DefWindowProc(w, m, a, b);
}

// Holds one reference to the input system and one to each opened device, so tests never release
// devices themselves.
class InputLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWindowLayer();
        ResetInputLayer();
        WindowClass wc;
        wc.proc = Proc;
        wc.className = "InputTest";
        ASSERT_TRUE(RegisterClass(wc));
        window_ = CreateWindow(0, "InputTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480);
        ASSERT_NE(window_, nullptr);
        // Foreground devices refuse Acquire while the window lacks focus, so the tests start with
        // it granted.
        ScriptWindowEvent(WindowEvent::FocusGained);
        ASSERT_EQ(CreateInputSystem(nullptr, InputVersion, &input_, nullptr), InputOk);
    }
    void TearDown() override {
        // Devices go before the system that created them, and both before the layers are reset.
        for (InputDevice* d : devices_)
            d->Release();
        // TearDown runs even when an assertion in SetUp failed, so the system may still be null
        // here.
        if (input_) input_->Release();
        ResetInputLayer();
        ResetWindowLayer();
    }
    // Finds the first attached device of the given type and makes it ready up to, but not
    // including, Acquire. Returns null if none matches, so callers assert on the result or use it
    // directly. A buffer of 0 leaves the buffer size unset, which makes buffered reads fail with
    // ErrInputNotBuffered.
    InputDevice* Open(uint32_t type, uint32_t coop, uint32_t buffer) {
        std::vector<InputDeviceInstance> found;
        input_->EnumDevices(
            0,
            [](const InputDeviceInstance* d, void* ctx) {
                static_cast<std::vector<InputDeviceInstance>*>(ctx)->push_back(*d);
                return InputEnumContinue;
            },
            &found, InputEnumAttachedOnly);
        for (const auto& d : found) {
            // The device type sits in the low byte of devType; the higher bits must not take part
            // in the comparison.
            if ((d.devType & 0xFF) != type) continue;
            InputDevice* first = nullptr;
            EXPECT_EQ(input_->CreateDevice(d.guidInstance, &first, nullptr), InputOk);
            void* second = nullptr;
            EXPECT_EQ(first->QueryInterface(InputDevice2Iid, &second), InputOk);
            // The creation reference is dropped once the second interface is held, leaving the
            // single reference that TearDown releases.
            first->Release();
            auto* dev = static_cast<InputDevice*>(second);
            devices_.push_back(dev);
            EXPECT_EQ(dev->SetDataFormat(type == InputDevTypeKeyboard ? &StandardKeyboardFormat
                                                                      : &StandardMouseFormat),
                      InputOk);
            EXPECT_EQ(dev->SetCooperativeLevel(window_, coop), InputOk);
            if (buffer) {
                InputPropertyDword p;
                p.data = buffer;
                EXPECT_EQ(dev->SetProperty(InputPropBufferSize, &p), InputOk);
            }
            return dev;
        }
        return nullptr;
    }
    // Reads up to room buffered events and stores the call's code in result. The count goes in as
    // the capacity and comes back as the number delivered, which trims the vector; with room 1 and
    // two events waiting, one is returned and the other stays for the next read.
    std::vector<InputObjectData> Read(InputDevice* d, uint32_t* result, uint32_t room = 256) {
        std::vector<InputObjectData> buf(room);
        uint32_t n = room;
        *result = d->GetDeviceData(sizeof(InputObjectData), buf.data(), &n, 0);
        buf.resize(n);
        return buf;
    }
    WindowHandle window_ = nullptr;
    InputSystem* input_ = nullptr;
    std::vector<InputDevice*> devices_;
};

TEST_F(InputLayerTest, EnumerationListsAMouseAndAKeyboard) {
    std::vector<uint32_t> types;
    auto collect = [](const InputDeviceInstance* d, void* ctx) {
        static_cast<std::vector<uint32_t>*>(ctx)->push_back(d->devType & 0xFF);
        return InputEnumContinue;
    };
    input_->EnumDevices(0, collect, &types, InputEnumAttachedOnly);
    EXPECT_EQ(types, (std::vector<uint32_t>{InputDevTypeMouse, InputDevTypeKeyboard}));
    types.clear();
    input_->EnumDevices(InputDevTypeKeyboard, collect, &types, InputEnumAttachedOnly);
    EXPECT_EQ(types, (std::vector<uint32_t>{InputDevTypeKeyboard}));
    types.clear();
    // Two devices are attached, as the first enumeration showed, so a single entry proves that the
    // callback's return value ended the walk.
    input_->EnumDevices(
        0,
        [](const InputDeviceInstance* d, void* ctx) {
            static_cast<std::vector<uint32_t>*>(ctx)->push_back(d->devType & 0xFF);
            return InputEnumStop;
        },
        &types, 0);
    EXPECT_EQ(types.size(), 1u) << "stop ends the enumeration";
    InputDevice* d = nullptr;
    EXPECT_EQ(input_->CreateDevice(InputGuid{}, &d, nullptr), ErrInputDeviceNotReg);
    InputSystem* other = nullptr;
    EXPECT_EQ(CreateInputSystem(nullptr, 0x0800, &other, nullptr), ErrInputOldVersion);
    // The arguments below are the ones that succeeded in SetUp, so the failure can come only from
    // the injected result.
    InjectInputCreateResult(ErrInputGeneric);
    EXPECT_EQ(CreateInputSystem(nullptr, InputVersion, &other, nullptr), ErrInputGeneric);
    EXPECT_EQ(other, nullptr);
}

TEST_F(InputLayerTest, SetUpRules) {
    InputDevice* kb = Open(InputDevTypeKeyboard, InputCoopNonExclusive | InputCoopForeground, 0);
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(
        kb->SetCooperativeLevel(window_, InputCoopExclusive | InputCoopNonExclusive | InputCoopForeground),
        ErrInputInvalidParam);
    EXPECT_EQ(kb->SetDataFormat(&StandardMouseFormat), ErrInputInvalidParam);
    InputPropertyDword bad;
    // Open sets the same property with the default size and succeeds; overwriting the size alone
    // is enough to be refused.
    bad.size = 16;
    EXPECT_EQ(kb->SetProperty(InputPropBufferSize, &bad), ErrInputInvalidParam);
    uint32_t r;
    // Acquiring comes first because an unacquired device answers ErrInputNotAcquired, which would
    // hide the missing buffer.
    EXPECT_EQ(kb->Acquire(), InputOk);
    Read(kb, &r);
    EXPECT_EQ(r, ErrInputNotBuffered) << "no buffer without the buffer-size property";
    // Repeating Acquire or Unacquire is not an error: the call that changes nothing returns
    // InputFalse instead of InputOk.
    EXPECT_EQ(kb->Acquire(), InputFalse);
    EXPECT_EQ(kb->Unacquire(), InputOk);
    EXPECT_EQ(kb->Unacquire(), InputFalse);
    ScriptWindowEvent(WindowEvent::FocusLost);
    EXPECT_EQ(kb->Acquire(), ErrInputOtherAppHasPrio) << "a foreground device needs the focus";
}

TEST_F(InputLayerTest, KeyboardBuffersOneEventPerPressAndRelease) {
    InputDevice* kb = Open(InputDevTypeKeyboard, InputCoopNonExclusive | InputCoopForeground, 256);
    uint32_t r;
    Read(kb, &r);
    EXPECT_EQ(r, ErrInputNotAcquired);
    ScriptKey(30, true); // not acquired: not recorded
    ASSERT_EQ(kb->Acquire(), InputOk);
    // Six calls follow but four events result: the repeat and the second press of 30 add nothing
    // because the key is already down. What remains is 30 down, 42 down, 30 up, 42 up.
    ScriptKey(30, true);
    ScriptKey(30, true, true); // system repeat
    ScriptKey(30, true);       // second press without release
    ScriptKey(42, true);
    ScriptKey(30, false);
    ScriptKey(42, false);
    auto ev = Read(kb, &r);
    EXPECT_EQ(r, InputOk);
    ASSERT_EQ(ev.size(), 4u);
    const uint32_t offs[] = {30, 42, 30, 42}, data[] = {0x80, 0x80, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ev[i].offset, offs[i]);
        EXPECT_EQ(ev[i].data, data[i]);
        if (i) {
            EXPECT_GT(ev[i].sequence, ev[i - 1].sequence);
        }
    }
    // The previous read removed what it delivered, so nothing is left.
    EXPECT_TRUE(Read(kb, &r).empty());
}

TEST_F(InputLayerTest, KeyboardRoomAndOverflow) {
    InputDevice* kb = Open(InputDevTypeKeyboard, InputCoopNonExclusive | InputCoopForeground, 2);
    ASSERT_EQ(kb->Acquire(), InputOk);
    // Three presses, keys 2, 3 and 4, meet a buffer of two. The oldest are kept and key 4 is
    // dropped.
    for (uint32_t k = 2; k < 5; ++k)
        ScriptKey(k, true);
    uint32_t r;
    auto ev = Read(kb, &r, 1);
    EXPECT_EQ(r, InputBufferOverflow) << "a success code that still delivers";
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].offset, 2u);
    // The overflow is reported once; the next read returns plain success with the remaining key 3.
    ev = Read(kb, &r);
    EXPECT_EQ(r, InputOk);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].offset, 3u);
}

TEST_F(InputLayerTest, LostAndInjectedAnswers) {
    InputDevice* kb = Open(InputDevTypeKeyboard, InputCoopNonExclusive | InputCoopForeground, 16);
    ASSERT_EQ(kb->Acquire(), InputOk);
    uint32_t r;
    // Losing focus takes the acquisition away. The first read afterwards reports the loss, and
    // later ones see an ordinary unacquired device.
    ScriptWindowEvent(WindowEvent::FocusLost);
    Read(kb, &r);
    EXPECT_EQ(r, ErrInputLost);
    Read(kb, &r);
    EXPECT_EQ(r, ErrInputNotAcquired);
    ScriptWindowEvent(WindowEvent::FocusGained);
    ASSERT_EQ(kb->Acquire(), InputOk);
    // Gives the same loss without a focus change, so Acquire can succeed again at once.
    LoseInput(InputDevTypeKeyboard);
    Read(kb, &r);
    EXPECT_EQ(r, ErrInputLost);
    ASSERT_EQ(kb->Acquire(), InputOk);
    // The count of 2 covers exactly the next two reads. The device stays acquired throughout, so
    // the third read succeeds without a new Acquire.
    InjectReadResult(InputDevTypeKeyboard, ErrInputGeneric, 2);
    Read(kb, &r);
    EXPECT_EQ(r, ErrInputGeneric);
    Read(kb, &r);
    EXPECT_EQ(r, ErrInputGeneric);
    Read(kb, &r);
    EXPECT_EQ(r, InputOk);
    InjectAcquireResult(InputDevTypeKeyboard, 0x80070005, 1);
    EXPECT_EQ(kb->Acquire(), 0x80070005u);
    // With the injected answer used up, the real one returns: InputFalse, as the device was still
    // acquired.
    EXPECT_EQ(kb->Acquire(), InputFalse);
}

TEST_F(InputLayerTest, MouseStateIsMotionSinceTheLastRead) {
    InputDevice* m = Open(InputDevTypeMouse, InputCoopExclusive | InputCoopForeground, 0);
    ASSERT_EQ(m->Acquire(), InputOk);
    EXPECT_TRUE(RelativePointerMode()) << "an exclusive mouse captures the pointer";
    // Motion adds up between reads: x is 5 + 2 = 7 and y is -3 + 1 = -2.
    ScriptMouseMotion(5, -3);
    ScriptMouseMotion(2, 1);
    ScriptMouseWheel(-120);
    ScriptMouseButton(0, true);
    ScriptMouseButton(2, true);
    InputMouseState s;
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), InputOk);
    EXPECT_EQ(s.x, 7);
    EXPECT_EQ(s.y, -2);
    EXPECT_EQ(s.z, -120);
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[1], 0);
    EXPECT_EQ(s.buttons[2], 0x80);
    // Button 0 is released but button 2 stays down, so the next read can tell cleared axes from
    // kept button state.
    ScriptMouseButton(0, false);
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), InputOk);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.z, 0);
    EXPECT_EQ(s.buttons[0], 0);
    EXPECT_EQ(s.buttons[2], 0x80) << "buttons are state, not edges";
    // The size passed must fit the data format; 8 bytes is refused even though the device is
    // acquired.
    EXPECT_EQ(m->GetDeviceState(8, &s), ErrInputInvalidParam);
    m->Unacquire();
    EXPECT_FALSE(RelativePointerMode());
    EXPECT_EQ(m->GetDeviceState(sizeof s, &s), ErrInputNotAcquired);
}

TEST_F(InputLayerTest, SharedMouseLeavesThePointerFree) {
    InputDevice* m = Open(InputDevTypeMouse, InputCoopNonExclusive | InputCoopForeground, 0);
    ASSERT_EQ(m->Acquire(), InputOk);
    EXPECT_FALSE(RelativePointerMode());
    // The checks are relative to this starting point, so they don't depend on where the pointer
    // begins.
    const WindowPoint p0 = GetPointerPosition();
    ScriptMouseMotion(4, 6);
    EXPECT_EQ(GetPointerPosition().x, p0.x + 4);
    EXPECT_EQ(GetPointerPosition().y, p0.y + 6);
}

} // namespace
} // namespace platform
