// Keyboard and mouse devices over the window layer's raw input stream.
#include "platform/input/input.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/input/joystick_sdl.h"
#include "platform/system/backend.h"

namespace platform {

// Emulates keyboard, mouse and joystick devices whose answers follow the documented input codes.
// Raw events reach one listener, which passes them to each live device; an acquired keyboard or
// mouse folds them into its own state, while joysticks are read on demand from SDL or from
// scripted values. A device needs a data format before it can be acquired, and has to be acquired
// before it can be read. The process-wide layer holds the device list, the scripted sticks, the
// live devices and the injected results, which the calls look at before most of their own checks.
const InputDataFormat StandardKeyboardFormat{InputFormatKind::Keyboard, 256};
const InputDataFormat StandardMouseFormat{InputFormatKind::Mouse, 16};
const InputDataFormat StandardJoystickFormat{InputFormatKind::Joystick, 80};

// Where a joystick device reads from: a scripted stick (null) or an SDL one.
class JoystickSource {
  public:
    uint32_t serial = 0;
    void* sdl = nullptr;
    ~JoystickSource() { sdl_joystick::Close(sdl); }
};

namespace {

// A scripted answer that is used up: Take hands out the code while count lasts and then lets the
// real path run. With count 2, two calls answer the code and the third behaves normally.
struct Injected {
    uint32_t code = 0;
    int count = 0;
    bool Take(uint32_t* out) {
        if (count <= 0) return false;
        --count;
        *out = code;
        return true;
    }
};

// The first serial of the SDL joysticks; serial - SDL_SERIAL is the index.
constexpr uint32_t SDL_SERIAL = 100;
constexpr uint32_t DEVICE_GUID_BASE = 0x6F1D2B60u;

struct ScriptedJoystick {
    int32_t axes[JOYSTICK_AXES] = {};
    bool buttons[JOYSTICK_BUTTONS] = {};
    int buttonCount = JOYSTICK_BUTTONS;
    bool unplugged = false;
};

// SDL joysticks get serials by their place in the name list, so the second one is serial 101. The
// constructor of the device turns that back into index 1, which holds only while the order of
// attached joysticks stays the same.
std::vector<InputDeviceInstance> AttachedDevices() {
    std::vector<InputDeviceInstance> devices = DefaultInputDevices();
    if (CurrentBackend() == Backend::Sdl) {
        const std::vector<std::string> names = sdl_joystick::AttachedNames();
        for (size_t i = 0; i < names.size(); ++i)
            devices.push_back(MakeInputDevice(InputDevTypeJoystick, SDL_SERIAL + static_cast<uint32_t>(i),
                                              names[i].c_str()));
    }
    return devices;
}

struct InputLayer {
    // The list is taken when the layer is first used. A joystick attached later shows up only
    // after ResetInputLayer.
    std::vector<InputDeviceInstance> devices = AttachedDevices();
    std::map<uint32_t, ScriptedJoystick> sticks;
    std::set<InputDevice*> live;
    Injected create, createDevice, query;
    Injected read[8], acquire[8];
    uint32_t clock = 0; // time stamps of scripted events
};

// Kept alive to the very end: devices held by static objects release late.
InputLayer& Layer() {
    static InputLayer* l = new InputLayer;
    return *l;
}

// The low three bits keep the types 2, 3 and 4 apart and also fit a full devType: 0x0403 gives 3.
// The result is at most 7, which is why the read and acquire tables have eight entries.
uint32_t TypeIndex(uint32_t devType) {
    return devType & 7;
}

void OnRawInput(const RawInputEvent& e) {
    // Copy: a handler may not add devices, but be safe against changes.
    std::vector<InputDevice*> devs(Layer().live.begin(), Layer().live.end());
    for (InputDevice* d : devs)
        d->OnRaw(e);
}

void Listen() {
    SetRawInputListener(&OnRawInput);
}

// Undoes the addition in MakeInputDevice, so it is meaningful only for instance identifiers made
// there.
uint32_t SerialOf(const InputGuid& instance) {
    return instance.data1 - DEVICE_GUID_BASE;
}

// Serials from 100 up belong to SDL only under the SDL backend; elsewhere the same serial names a
// scripted stick.
bool IsSdlJoystick(uint32_t serial) {
    return CurrentBackend() == Backend::Sdl && serial >= SDL_SERIAL;
}

} // namespace

InputDeviceInstance MakeInputDevice(uint32_t devType, uint32_t serial, const char* name) {
    InputDeviceInstance d;
    d.guidInstance =
        InputGuid{DEVICE_GUID_BASE + serial, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
    // The product identifier depends on the type alone, so two joysticks share it and differ only
    // in guidInstance.
    d.guidProduct =
        InputGuid{0x6F1D2B60u + (devType << 8), 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
    // The second byte is a subtype: a keyboard becomes 0x0403, a mouse 0x0202 and a joystick
    // 0x0204. Code that compares types must therefore mask with 0xFF first.
    d.devType = devType | (devType == InputDevTypeKeyboard ? 0x0400u : 0x0200u);
    // Longer names are cut to 259 characters and stay terminated.
    std::snprintf(d.instanceName, sizeof d.instanceName, "%s", name);
    std::snprintf(d.productName, sizeof d.productName, "%s", name);
    return d;
}

std::vector<InputDeviceInstance> DefaultInputDevices() {
    return {MakeInputDevice(InputDevTypeMouse, 0, "Mouse"),
            MakeInputDevice(InputDevTypeKeyboard, 1, "Keyboard")};
}

void SetInputDevices(const std::vector<InputDeviceInstance>& devices) {
    Layer().devices = devices;
}

void InjectInputCreateResult(uint32_t code) {
    // A new injection replaces one that has not been taken yet; they do not queue.
    Layer().create = Injected{code, 1};
}
void InjectCreateDeviceResult(uint32_t code) {
    Layer().createDevice = Injected{code, 1};
}
void InjectQueryInterfaceResult(uint32_t code) {
    Layer().query = Injected{code, 1};
}
void InjectReadResult(uint32_t devType, uint32_t code, int count) {
    Layer().read[TypeIndex(devType)] = Injected{code, count};
}
void InjectAcquireResult(uint32_t devType, uint32_t code, int count) {
    Layer().acquire[TypeIndex(devType)] = Injected{code, count};
}

void LoseInput(uint32_t devType) {
    // MarkLost changes only the device and not the live set, so the loop may call it directly.
    for (InputDevice* d : Layer().live)
        if (d->Type() == (devType & 0xFF) && d->Acquired()) d->MarkLost();
}

void ScriptJoystickAxis(uint32_t serial, int axis, int32_t raw) {
    if (axis < 0 || axis >= JOYSTICK_AXES) return;
    // The index operator creates a centred stick on first use, so a script may set values before
    // the device exists.
    Layer().sticks[serial].axes[axis] = std::clamp<int32_t>(raw, -32768, 32767);
}

void ScriptJoystickButton(uint32_t serial, int button, bool down) {
    if (button < 0 || button >= JOYSTICK_BUTTONS) return;
    Layer().sticks[serial].buttons[button] = down;
}

void SetJoystickButtonCount(uint32_t serial, int count) {
    // This only limits what is reported. Buttons pressed beyond the count keep their scripted
    // state and appear again if the count is raised.
    Layer().sticks[serial].buttonCount = std::clamp(count, 0, JOYSTICK_BUTTONS);
}

void UnplugJoystick(uint32_t serial) {
    // The flag makes later acquisitions fail, while the loop below tells devices that are acquired
    // now. Only ResetInputLayer clears it.
    Layer().sticks[serial].unplugged = true;
    for (InputDevice* d : Layer().live)
        if (d->joystick_ && d->joystick_->serial == serial && d->Acquired()) d->MarkLost();
}

// The arithmetic is 64-bit because the product can exceed 32 bits. For raw 0 in the range -1000 to
// 1000, v is 32768, 32768 x 2000 / 65535 truncates to 1000, and the result is 0. The ends map
// exactly: v = 0 gives min and v = 65535 gives max.
int32_t ScaleJoystickAxis(int32_t raw, int32_t min, int32_t max) {
    const int64_t v = std::clamp<int64_t>(raw, -32768, 32767) + 32768;
    return static_cast<int32_t>(min + v * (static_cast<int64_t>(max) - min) / 65535);
}

void ScriptKey(uint32_t scanCode, bool down, bool repeat) {
    RawInputEvent e;
    e.kind = RawInputEvent::Key;
    e.code = scanCode & 0xFF;
    e.down = down;
    e.repeat = repeat;
    // The clock advances by one per scripted key, wheel or button event, so time stamps give their
    // order and not real time.
    e.time = ++Layer().clock;
    DeliverRawInput(e);
}

void ScriptMouseMotion(int32_t dx, int32_t dy) {
    ScriptPointerMotion(dx, dy);
}

void ScriptMouseWheel(int32_t units) {
    RawInputEvent e;
    e.kind = RawInputEvent::MouseWheel;
    // The wheel travels in dy; OnRaw adds it to the z field of the mouse state.
    e.dy = units;
    e.time = ++Layer().clock;
    DeliverRawInput(e);
}

void ScriptMouseButton(uint32_t button, bool down) {
    RawInputEvent e;
    e.kind = RawInputEvent::MouseButton;
    e.code = button;
    e.down = down;
    e.time = ++Layer().clock;
    DeliverRawInput(e);
}

size_t LiveInputDeviceCount() {
    return Layer().live.size();
}

// Devices that are still alive stay registered and keep their acquisition, format, cooperative
// level and buffer size. Only their pending events, key states and mouse state are emptied.
void ResetInputLayer() {
    auto& l = Layer();
    // Asks the backend again, which is how newly attached SDL joysticks get into the list.
    l.devices = AttachedDevices();
    l.sticks.clear();
    l.create = l.createDevice = l.query = Injected{};
    for (auto& r : l.read)
        r = Injected{};
    for (auto& a : l.acquire)
        a = Injected{};
    for (InputDevice* d : l.live) {
        d->used_ = d->head_ = 0;
        d->overflow_ = false;
        std::memset(d->keys_, 0, sizeof d->keys_);
        d->mouse_ = InputMouseState{};
    }
    Listen();
}

// --- the input object ---------------------------------------------------------------

uint32_t CreateInputSystem(void*, uint32_t version, InputSystem** out, void* outer) {
    if (!out) return ErrInputInvalidParam;
    *out = nullptr;
    uint32_t code;
    // The injected result is taken before the version and outer checks, so it is used up even by a
    // call that would have failed anyway.
    if (Layer().create.Take(&code)) return code;
    if (outer) return ErrInputInvalidParam;
    if (version > InputVersion) return ErrInputOldVersion;
    // Without a listener the devices would see no events, so it is set before the caller can
    // create one.
    Listen();
    *out = new InputSystem;
    return InputOk;
}

uint32_t InputSystem::AddRef() {
    return ++refs_;
}

uint32_t InputSystem::Release() {
    const uint32_t n = --refs_;
    // The object starts with one reference, owned by the creator; n is kept in a local because
    // refs_ is gone after the delete.
    if (n == 0) delete this;
    return n;
}

uint32_t InputSystem::EnumDevices(uint32_t devType, InputEnumCallback cb, void* context, uint32_t) {
    if (!cb) return ErrInputInvalidParam;
    // Works on a copy, so a callback may replace the device list without disturbing the loop.
    const std::vector<InputDeviceInstance> list = Layer().devices;
    for (const auto& d : list) {
        // Type 0 lists everything. Otherwise only the low byte counts, so 3 matches a keyboard
        // stored as 0x0403.
        if (devType != 0 && (d.devType & 0xFF) != (devType & 0xFF)) continue;
        if (cb(&d, context) != InputEnumContinue) break;
    }
    return InputOk;
}

uint32_t InputSystem::CreateDevice(const InputGuid& instance, InputDevice** out, void* outer) {
    if (!out) return ErrInputInvalidParam;
    *out = nullptr;
    uint32_t code;
    if (Layer().createDevice.Take(&code)) return code;
    if (outer) return ErrInputInvalidParam;
    for (const auto& d : Layer().devices) {
        if (d.guidInstance == instance) {
            // Only the type byte is passed on, because the device compares its type with the plain
            // constants. The caller receives the single initial reference.
            auto* dev = new InputDevice(d.devType & 0xFF, d);
            *out = dev;
            return InputOk;
        }
    }
    return ErrInputDeviceNotReg;
}

// --- devices -------------------------------------------------------------------------

InputDevice::InputDevice(uint32_t type, const InputDeviceInstance& instance)
    : type_(type), instance_(instance.guidInstance) {
    // From here the device gets raw events; the destructor must take it out again, or the listener
    // would call a deleted object.
    Layer().live.insert(this);
    if (type_ == InputDevTypeJoystick) {
        joystick_ = new JoystickSource;
        joystick_->serial = SerialOf(instance_);
        if (IsSdlJoystick(joystick_->serial))
            joystick_->sdl = sdl_joystick::Open(joystick_->serial - SDL_SERIAL);
        // Together with the zero minimums this gives the default range 0 to 65535.
        for (int a = 0; a < JOYSTICK_AXES; ++a)
            rangeMax_[a] = 65535;
    }
}

InputDevice::~InputDevice() {
    // Unacquire comes first so that an exclusive mouse gives up relative pointer mode before the
    // device disappears.
    if (acquired_) Unacquire();
    delete joystick_;
    Layer().live.erase(this);
}

uint32_t InputDevice::AddRef() {
    return ++refs_;
}

uint32_t InputDevice::Release() {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
}

uint32_t InputDevice::QueryInterface(const InputGuid& iid, void** out) {
    if (!out) return ErrInputInvalidParam;
    *out = nullptr;
    uint32_t code;
    if (Layer().query.Take(&code)) return code;
    if (!(iid == InputDevice2Iid)) return ErrInputNoInterface;
    // Both interfaces are the same object with one shared count, so the caller must release the
    // answer as well as the original pointer.
    AddRef();
    *out = this;
    return InputOk;
}

uint32_t InputDevice::SetDataFormat(const InputDataFormat* format) {
    if (!format) return ErrInputInvalidParam;
    if (acquired_) return ErrInputAcquired;
    const bool fits = (type_ == InputDevTypeKeyboard && format->kind == InputFormatKind::Keyboard) ||
                      (type_ == InputDevTypeMouse && format->kind == InputFormatKind::Mouse) ||
                      (type_ == InputDevTypeJoystick && format->kind == InputFormatKind::Joystick);
    if (!fits) return ErrInputInvalidParam;
    // Keeps the pointer, not a copy: the format must outlive the device, as the standard ones do.
    format_ = format;
    return InputOk;
}

uint32_t InputDevice::SetCooperativeLevel(WindowHandle, uint32_t flags) {
    const bool ex = flags & InputCoopExclusive, nonex = flags & InputCoopNonExclusive;
    const bool fg = flags & InputCoopForeground, bg = flags & InputCoopBackground;
    // Exactly one flag of each pair is required. 0x6 (non-exclusive, foreground) passes; 0x3 fails
    // because both exclusivity flags are set, and 0x4 because neither is.
    if (ex == nonex || fg == bg) return ErrInputInvalidParam;
    // An exclusive keyboard is refused, as the system refuses it.
    if (ex && type_ == InputDevTypeKeyboard) return ErrInputInvalidParam;
    coop_ = flags;
    return InputOk;
}

uint32_t InputDevice::SetProperty(uint32_t property, const InputPropertyRange* range) {
    if (property != InputPropRange) return ErrInputInvalidParam;
    if (!range || range->size != 24 || range->headerSize != 16 || type_ != InputDevTypeJoystick)
        return ErrInputInvalidParam;
    if (range->min >= range->max) return ErrInputInvalidParam;
    if (acquired_) return ErrInputAcquired;
    int first = 0, last = JOYSTICK_AXES - 1;
    if (range->how == InputPropHowByOffset) {
        // Axes are four bytes each from the start of the joystick state. Offset 20 selects axis 5
        // (rz); offset 32 would be axis 8 and is refused.
        if (range->object % 4 != 0 || range->object / 4 >= JOYSTICK_AXES) return ErrInputInvalidParam;
        first = last = static_cast<int>(range->object / 4);
    } else if (range->how != InputPropHowDevice || range->object != 0) {
        return ErrInputInvalidParam;
    }
    for (int a = first; a <= last; ++a) {
        rangeMin_[a] = range->min;
        rangeMax_[a] = range->max;
    }
    return InputOk;
}

uint32_t InputDevice::SetProperty(uint32_t property, const InputPropertyDword* value) {
    if (!value || value->size != 20 || value->headerSize != 16) return ErrInputInvalidParam;
    if (property != InputPropBufferSize || value->how != InputPropHowDevice || value->object != 0)
        return ErrInputInvalidParam;
    if (acquired_) return ErrInputAcquired;
    // The size is capped at 65536 events. Setting it also throws away whatever was pending, and 0
    // turns buffering off.
    bufferSize_ = std::min<uint32_t>(value->data, 1u << 16);
    buffer_.assign(bufferSize_, InputObjectData{});
    head_ = used_ = 0;
    overflow_ = false;
    return InputOk;
}

uint32_t InputDevice::GetProperty(uint32_t property, InputPropertyDword* value) {
    if (!value || property != InputPropBufferSize) return ErrInputInvalidParam;
    value->data = bufferSize_;
    return InputOk;
}

static bool JoystickGone(const JoystickSource* j) {
    if (!j) return false;
    // An SDL joystick counts as gone when it could not be opened or when a trial read fails; the
    // values read here are discarded.
    if (j->sdl || IsSdlJoystick(j->serial)) {
        int32_t axes[JOYSTICK_AXES];
        bool buttons[JOYSTICK_BUTTONS];
        return !j->sdl || !sdl_joystick::Read(j->sdl, axes, buttons);
    }
    // Uses find so that merely asking does not create an entry. A stick that was never scripted
    // counts as present.
    auto it = Layer().sticks.find(j->serial);
    return it != Layer().sticks.end() && it->second.unplugged;
}

uint32_t InputDevice::Acquire() {
    uint32_t code;
    if (Layer().acquire[TypeIndex(type_)].Take(&code)) return code;
    if (!format_) return ErrInputInvalidParam;
    // Checked before the already-acquired answer, so acquiring again also notices a joystick that
    // has vanished.
    if (JoystickGone(joystick_)) {
        acquired_ = false;
        return ErrInputLost;
    }
    // Leaves before the resets below, so acquiring twice does not drop pending events or motion.
    if (acquired_) return InputFalse;
    // A foreground device can be acquired only while the window has focus; OnRaw takes it away
    // again when focus goes.
    if ((coop_ & InputCoopForeground) && !WindowHasFocus()) return ErrInputOtherAppHasPrio;
    acquired_ = true;
    lost_ = false;
    head_ = used_ = 0;
    overflow_ = false;
    // Motion left from an earlier acquisition must not appear as a jump in the first read. The
    // button states are kept.
    mouse_.x = mouse_.y = mouse_.z = 0;
    if (type_ == InputDevTypeMouse && (coop_ & InputCoopExclusive)) SetRelativePointerMode(true);
    return InputOk;
}

uint32_t InputDevice::Unacquire() {
    if (!acquired_) return InputFalse;
    acquired_ = false;
    if (type_ == InputDevTypeMouse && (coop_ & InputCoopExclusive)) SetRelativePointerMode(false);
    return InputOk;
}

void InputDevice::OnRaw(const RawInputEvent& e) {
    if (e.kind == RawInputEvent::Focus) {
        // For focus events, down false means that focus was lost. Background devices keep their
        // acquisition.
        if (!e.down && acquired_ && (coop_ & InputCoopForeground)) MarkLost();
        return;
    }
    if (!acquired_) return;
    if (type_ == InputDevTypeKeyboard && e.kind == RawInputEvent::Key) {
        if (e.repeat) return; // one event per press and per release
        const uint8_t code = static_cast<uint8_t>(e.code);
        const uint8_t now = e.down ? 0x80 : 0;
        if (e.down && keys_[code]) return; // a second press without release is a repeat
        // The key state is updated before the buffer is looked at, so GetDeviceState stays right
        // when buffering is off or the ring is full.
        keys_[code] = now;
        if (bufferSize_ == 0) return;
        // When the ring is full the new event is dropped and the oldest ones stay. The drop uses
        // no sequence number and is reported by the next successful GetDeviceData.
        if (used_ == bufferSize_) {
            overflow_ = true;
            return;
        }
        // The free slot lies just past the used ones, wrapping round. With size 4, head 3 and 2
        // used, the events sit in slots 3 and 0 and the new one goes to (3 + 2) % 4 = 1.
        InputObjectData& d = buffer_[(head_ + used_) % bufferSize_];
        d = InputObjectData{code, now, e.time, ++sequence_};
        ++used_;
        return;
    }
    if (type_ == InputDevTypeMouse) {
        switch (e.kind) {
        case RawInputEvent::MouseMotion:
            // Motion adds up between reads, so several small movements arrive as one sum.
            mouse_.x += e.dx;
            mouse_.y += e.dy;
            break;
        case RawInputEvent::MouseWheel:
            mouse_.z += e.dy;
            break;
        case RawInputEvent::MouseButton:
            // The state has room for four buttons; higher codes are ignored.
            if (e.code < 4) mouse_.buttons[e.code] = e.down ? 0x80 : 0;
            break;
        default:
            break;
        }
    }
}

void InputDevice::MarkLost() {
    // Must run before acquired_ is cleared, since relative pointer mode is given back only if this
    // device was holding the mouse.
    if (type_ == InputDevTypeMouse && (coop_ & InputCoopExclusive) && acquired_)
        SetRelativePointerMode(false);
    acquired_ = false;
    lost_ = true;
}

uint32_t InputDevice::ReadCheck() {
    // Waiting events are handled first, so the checks below and the following read see the latest
    // focus, keys and motion.
    PumpEvents();
    uint32_t code;
    if (Layer().read[TypeIndex(type_)].Take(&code)) return code;
    if (!acquired_) {
        if (lost_) {
            // A loss is told once: the first read answers ErrInputLost, later ones
            // ErrInputNotAcquired until the device is acquired again.
            lost_ = false;
            return ErrInputLost;
        }
        return ErrInputNotAcquired;
    }
    return InputOk;
}

uint32_t InputDevice::GetDeviceData(uint32_t objectSize, InputObjectData* out, uint32_t* count, uint32_t) {
    if (!count || objectSize != sizeof(InputObjectData)) return ErrInputInvalidParam;
    const uint32_t r = ReadCheck();
    // Bit 31 marks failure. An injected success code such as 1 passes, and the read still delivers
    // its data.
    if (r & 0x80000000u) {
        *count = 0;
        return r;
    }
    if (bufferSize_ == 0) {
        *count = 0;
        return ErrInputNotBuffered;
    }
    // Gives no more than the caller has room for; the rest stays for the next call.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(*count, used_));
    for (uint32_t i = 0; i < n; ++i) {
        // With a null out the events are still removed, which lets a caller flush the buffer.
        if (out) out[i] = buffer_[head_];
        head_ = (head_ + 1) % bufferSize_;
        --used_;
    }
    *count = n;
    // Cleared by this read whatever is returned, so one overflow is reported at most once.
    const bool over = overflow_;
    overflow_ = false;
    if (r != InputOk) return r; // an injected success code
    return over ? InputBufferOverflow : InputOk;
}

uint32_t InputDevice::GetDeviceState(uint32_t size, void* out) {
    // The size has to match the chosen format exactly; the copies below rely on it, for example
    // 256 bytes for the keyboard.
    if (!out || !format_ || size != format_->dataSize) return ErrInputInvalidParam;
    const uint32_t r = ReadCheck();
    if (r & 0x80000000u) return r;
    if (type_ == InputDevTypeKeyboard) {
        std::memcpy(out, keys_, 256);
    } else if (type_ == InputDevTypeJoystick) {
        if (JoystickGone(joystick_)) {
            MarkLost();
            // MarkLost left a loss to be told later, but this call tells it now. Clearing the flag
            // keeps the next read from repeating it.
            lost_ = false;
            return ErrInputLost;
        }
        ReadJoystick(static_cast<InputJoystickState*>(out));
    } else {
        std::memcpy(out, &mouse_, sizeof mouse_);
        // Reading uses up motion and wheel but not the buttons, which stay until they change.
        mouse_.x = mouse_.y = mouse_.z = 0;
    }
    return r;
}

uint32_t InputDevice::Poll() {
    // Poll goes through the same check as the reads, so it also uses up an injected read result or
    // a pending loss.
    const uint32_t r = ReadCheck();
    if (r & 0x80000000u) return r;
    if (JoystickGone(joystick_)) {
        MarkLost();
        lost_ = false;
        return ErrInputLost;
    }
    return InputOk;
}

void InputDevice::ReadJoystick(InputJoystickState* out) {
    int32_t raw[JOYSTICK_AXES] = {};
    bool buttons[JOYSTICK_BUTTONS] = {};
    if (joystick_->sdl) {
        sdl_joystick::Read(joystick_->sdl, raw, buttons);
    } else {
        const ScriptedJoystick& s = Layer().sticks[joystick_->serial];
        std::copy(s.axes, s.axes + JOYSTICK_AXES, raw);
        // Buttons at or beyond the stick's count read as up, whatever was scripted for them.
        for (int b = 0; b < JOYSTICK_BUTTONS; ++b)
            buttons[b] = b < s.buttonCount && s.buttons[b];
    }
    InputJoystickState state;
    // The order follows the axis numbers used by the ranges and the scripts, so index 5 is rz and
    // index 6 the first slider.
    int32_t* axes[JOYSTICK_AXES] = {&state.x,  &state.y,  &state.z,          &state.rx,
                                    &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
    for (int a = 0; a < JOYSTICK_AXES; ++a)
        *axes[a] = ScaleJoystickAxis(raw[a], rangeMin_[a], rangeMax_[a]);
    // Hats are not read from either source; each one is reported as centred.
    for (uint32_t& p : state.pov)
        p = 0xFFFFFFFFu;
    for (int b = 0; b < JOYSTICK_BUTTONS; ++b)
        state.buttons[b] = buttons[b] ? 0x80 : 0;
    *out = state;
}

} // namespace platform
