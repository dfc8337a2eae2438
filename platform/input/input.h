// Keyboard and mouse devices: enumeration, data formats, cooperative levels,
// buffered keyboard events and the mouse state. Events come from the window
// layer's event pump (sdl) or from scripts (tests, null backend).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/window/window.h"

namespace platform {

// Answers of the input objects (the documented codes).
constexpr uint32_t InputOk = 0;
constexpr uint32_t InputFalse = 1;          // already acquired / nothing to undo
constexpr uint32_t InputBufferOverflow = 1; // success, events were lost
constexpr uint32_t ErrInputOldVersion = 0x8007047E;
constexpr uint32_t ErrInputDeviceNotReg = 0x80040154;
constexpr uint32_t ErrInputInvalidParam = 0x80070057;
constexpr uint32_t ErrInputNoInterface = 0x80004002;
constexpr uint32_t ErrInputGeneric = 0x80004005;
constexpr uint32_t ErrInputNotInitialized = 0x80070015;
constexpr uint32_t ErrInputOtherAppHasPrio = 0x80070005;
constexpr uint32_t ErrInputLost = 0x8007001E;
constexpr uint32_t ErrInputNotAcquired = 0x8007000C;
constexpr uint32_t ErrInputAcquired = 0x800700AA;
constexpr uint32_t ErrInputNotBuffered = 0x80040207;

// The interface version the engine asks for.
constexpr uint32_t InputVersion = 0x0700;

struct InputGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};
inline bool operator==(const InputGuid& a, const InputGuid& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The second device interface the engine queries after creating a device.
constexpr InputGuid InputDevice2Iid{
    0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Device types (low byte of devType).
constexpr uint32_t InputDevTypeMouse = 2;
constexpr uint32_t InputDevTypeKeyboard = 3;
constexpr uint32_t InputDevTypeJoystick = 4;
// EnumDevices flags and callback answers.
constexpr uint32_t InputEnumAttachedOnly = 1;
constexpr int InputEnumStop = 0;
constexpr int InputEnumContinue = 1;

// One enumerated device (580 bytes, stored byte for byte).
struct InputDeviceInstance {
    uint32_t size = 580;
    InputGuid guidInstance;
    InputGuid guidProduct;
    uint32_t devType = 0;
    char instanceName[260] = {};
    char productName[260] = {};
    InputGuid guidFFDriver;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};
static_assert(sizeof(InputDeviceInstance) == 580, "device record layout");

enum class InputFormatKind : uint32_t { Keyboard = 1, Mouse = 2, Joystick = 3 };
struct InputDataFormat {
    InputFormatKind kind;
    uint32_t dataSize; // bytes of the device state
};
extern const InputDataFormat StandardKeyboardFormat; // 256 key bytes
extern const InputDataFormat StandardMouseFormat;    // InputMouseState
extern const InputDataFormat StandardJoystickFormat; // InputJoystickState

// Cooperative levels.
constexpr uint32_t InputCoopExclusive = 0x1;
constexpr uint32_t InputCoopNonExclusive = 0x2;
constexpr uint32_t InputCoopForeground = 0x4;
constexpr uint32_t InputCoopBackground = 0x8;

// Properties.
constexpr uint32_t InputPropBufferSize = 1;
constexpr uint32_t InputPropRange = 4;
constexpr uint32_t InputPropHowDevice = 0;
constexpr uint32_t InputPropHowByOffset = 1;
struct InputPropertyDword {
    uint32_t size = 20;
    uint32_t headerSize = 16;
    uint32_t object = 0;
    uint32_t how = InputPropHowDevice;
    uint32_t data = 0;
};

// An axis range: object is the axis' offset in InputJoystickState (how by
// offset), or 0 with how device for every axis.
struct InputPropertyRange {
    uint32_t size = 24;
    uint32_t headerSize = 16;
    uint32_t object = 0;
    uint32_t how = InputPropHowByOffset;
    int32_t min = 0;
    int32_t max = 0;
};

// One buffered event: offset = the key's scan code; data bit 7 = pressed.
struct InputObjectData {
    uint32_t offset = 0;
    uint32_t data = 0;
    uint32_t timeStamp = 0;
    uint32_t sequence = 0;
};
static_assert(sizeof(InputObjectData) == 16, "event record layout");

// Mouse state: motion since the last read, wheel in units of 120, buttons
// (0 left, 1 right, 2 middle, 3 first extra) with bit 7 set while down.
struct InputMouseState {
    int32_t x = 0, y = 0, z = 0;
    uint8_t buttons[4] = {};
};
static_assert(sizeof(InputMouseState) == 16, "mouse state layout");

// Joystick state (80 bytes): axes scaled to their ranges (default 0 to
// 65535), hat positions (-1 centred) and 32 buttons, 0x80 while down.
struct InputJoystickState {
    int32_t x = 0, y = 0, z = 0;
    int32_t rx = 0, ry = 0, rz = 0;
    int32_t sliders[2] = {};
    uint32_t pov[4] = {};
    uint8_t buttons[32] = {};
};
static_assert(sizeof(InputJoystickState) == 80, "joystick state layout");
constexpr int JOYSTICK_AXES = 8; // x, y, z, rx, ry, rz, slider 0, slider 1
constexpr int JOYSTICK_BUTTONS = 32;
// Axis offsets in the state, for InputPropertyRange.
constexpr uint32_t JoystickOffsetX = 0;
constexpr uint32_t JoystickOffsetY = 4;
constexpr uint32_t JoystickOffsetZ = 8;
constexpr uint32_t JoystickOffsetRz = 20;

// A raw axis value (-32768 to 32767) in a range: min + (v + 32768) x (max -
// min) / 65535, truncated.
int32_t ScaleJoystickAxis(int32_t raw, int32_t min, int32_t max);

class JoystickSource;

class InputDevice {
  public:
    uint32_t AddRef();
    uint32_t Release();
    // The same object under the second interface (adds a reference).
    uint32_t QueryInterface(const InputGuid& iid, void** out);
    uint32_t SetDataFormat(const InputDataFormat* format);
    uint32_t SetCooperativeLevel(WindowHandle window, uint32_t flags);
    uint32_t SetProperty(uint32_t property, const InputPropertyDword* value);
    // The axis range of the joystick (InputPropRange).
    uint32_t SetProperty(uint32_t property, const InputPropertyRange* value);
    uint32_t GetProperty(uint32_t property, InputPropertyDword* value);
    // 0 when newly acquired, InputFalse when it already was.
    uint32_t Acquire();
    uint32_t Unacquire();
    // Buffered events, oldest first; *count in: room, out: events given.
    uint32_t GetDeviceData(uint32_t objectSize, InputObjectData* out, uint32_t* count, uint32_t flags);
    uint32_t GetDeviceState(uint32_t size, void* out);
    // Polled devices (the joystick) read their hardware here; 0 or an error.
    uint32_t Poll();

    uint32_t Type() const { return type_; }
    bool Acquired() const { return acquired_; }
    uint32_t CooperativeLevel() const { return coop_; }

    // Called by the layer for every raw event.
    void OnRaw(const RawInputEvent& e);
    // The device loses its acquisition; the next read answers ErrInputLost.
    void MarkLost();

  private:
    friend class InputSystem;
    friend void ResetInputLayer();
    friend void UnplugJoystick(uint32_t serial);
    InputDevice(uint32_t type, const InputDeviceInstance& instance);
    ~InputDevice();
    void ReadJoystick(InputJoystickState* out);
    uint32_t ReadCheck();

    uint32_t refs_ = 1;
    uint32_t type_;
    const InputDataFormat* format_ = nullptr;
    uint32_t coop_ = 0;
    bool acquired_ = false;
    bool lost_ = false;
    uint32_t bufferSize_ = 0;
    std::vector<InputObjectData> buffer_; // ring of bufferSize_ events
    size_t head_ = 0, used_ = 0;
    bool overflow_ = false;
    uint32_t sequence_ = 0;
    uint8_t keys_[256] = {};
    InputMouseState mouse_;
    InputGuid instance_;
    JoystickSource* joystick_ = nullptr;
    int32_t rangeMin_[JOYSTICK_AXES] = {};
    int32_t rangeMax_[JOYSTICK_AXES] = {};
};

using InputEnumCallback = int (*)(const InputDeviceInstance* device, void* context);

class InputSystem {
  public:
    uint32_t AddRef();
    uint32_t Release();
    uint32_t EnumDevices(uint32_t devType, InputEnumCallback cb, void* context, uint32_t flags);
    uint32_t CreateDevice(const InputGuid& instance, InputDevice** out, void* outer);

  private:
    friend uint32_t CreateInputSystem(void*, uint32_t, InputSystem**, void*);
    InputSystem() = default;
    ~InputSystem() = default;
    uint32_t refs_ = 1;
};

// Creates the input object (version 0x0700 or lower accepted).
uint32_t CreateInputSystem(void* instance, uint32_t version, InputSystem** out, void* outer);

// --- test access --------------------------------------------------------------
// The attached devices as enumerated (default: one mouse, one keyboard).
std::vector<InputDeviceInstance> DefaultInputDevices();
void SetInputDevices(const std::vector<InputDeviceInstance>& devices);
InputDeviceInstance MakeInputDevice(uint32_t devType, uint32_t serial, const char* name);

// Fault injection: the next count calls answer code.
void InjectInputCreateResult(uint32_t code);
void InjectCreateDeviceResult(uint32_t code);
void InjectQueryInterfaceResult(uint32_t code);
void InjectReadResult(uint32_t devType, uint32_t code, int count);
void InjectAcquireResult(uint32_t devType, uint32_t code, int count);
// The acquired devices of that type lose their input (the next read answers
// ErrInputLost).
void LoseInput(uint32_t devType);

// Scripted input, delivered as the event pump delivers the system's.
void ScriptKey(uint32_t scanCode, bool down, bool repeat = false);
void ScriptMouseMotion(int32_t dx, int32_t dy);
void ScriptMouseWheel(int32_t units);
void ScriptMouseButton(uint32_t button, bool down);

// Scripted joysticks (null backend): a type-4 device made by MakeInputDevice
// with `serial` reads these raw values (-32768 to 32767) and buttons; a
// device of fewer buttons reads 0 beyond its count.
void ScriptJoystickAxis(uint32_t serial, int axis, int32_t raw);
void ScriptJoystickButton(uint32_t serial, int button, bool down);
void SetJoystickButtonCount(uint32_t serial, int count);
// The joystick is gone for good: reads and acquisitions answer ErrInputLost.
void UnplugJoystick(uint32_t serial);

// SDL's virtual joysticks (sdl backend tests). Attach gives the SDL device
// index or -1; the joysticks present when the input layer is reset are the
// ones enumerated.
int AttachVirtualJoystick(int axes, int buttons);
void SetVirtualJoystickAxis(int index, int axis, int16_t value);
void SetVirtualJoystickButton(int index, int button, bool down);
void DetachVirtualJoystick(int index);

// Live devices (tests).
size_t LiveInputDeviceCount();
// Clears faults and the device list back to the default.
void ResetInputLayer();

} // namespace platform
