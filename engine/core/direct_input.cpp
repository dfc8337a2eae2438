/*
 * Creates the DirectInput object on first use, lists the attached devices and prepares the
 * keyboard and mouse that the dispatch reads. Opening a device walks that list for the first entry
 * of the wanted type, has Driver create it in its slot, then sets data format and sharing before
 * acquiring it. The list is shared through DirectInputRegistry, and DriverBegin must run before
 * Driver can work.
 */
#include "engine/core/direct_input.h"

#include "engine/core/app_main.h"
#include "engine/core/dx_errors.h"
#include "engine/core/key_tables.h"

namespace Zarngen {

CountedSingleton<CDirectInputStore> DirectInputRegistry;
CDirectInputDevice KeyboardDevice;
CDirectInputDevice MouseDevice;

CDirectInputStore::~CDirectInputStore() {
    InputDeviceList.clear();
    if (directInput) directInput->Release();
    directInput = nullptr;
}

int EnumInputDeviceCallback(const DIDeviceInstance* instance, void*) {
    if (instance) DirectInputRegistry->InputDeviceList.push_back(*instance);
    return platform::InputEnumContinue;
}

CDirectInput::Iterator CDirectInput::DriverBegin() {
    CDirectInputStore& store = DirectInputRegistry.Get();
    if (!store.devicesEnumerated) {
        const std::uint32_t r =
            platform::CreateInputSystem(AppInstance, platform::InputVersion, &store.directInput, nullptr);
        if (r != platform::InputOk)
            ThrowDirectInputError("CDirectInput::DriverBegin", static_cast<std::int32_t>(r));
        store.directInput->EnumDevices(0, &EnumInputDeviceCallback, nullptr, platform::InputEnumAttachedOnly);
        // Set last, so a failed creation is tried again on the next call. An empty list counts as
        // enumerated too, and devices attached later are not added.
        store.devicesEnumerated = true;
    }
    return store.InputDeviceList.cbegin();
}

CDirectInput::Iterator CDirectInput::DriverEnd() {
    return DirectInputRegistry.Get().InputDeviceList.cend();
}

CDirectInputDevice::~CDirectInputDevice() {
    Release();
}

void CDirectInputDevice::Release() {
    if (!m_device) return;
    m_device->Unacquire();
    m_device->Release();
    m_device = nullptr;
}

void CDirectInputDevice::Driver(const DIDeviceInstance& instance) {
    // The old device goes first, so the slot is empty if a later step throws.
    Release();
    platform::InputSystem* input = DirectInputRegistry.Get().directInput;
    if (!input)
        ThrowDirectInputError("CDirectInputDevice::Driver",
                              static_cast<std::int32_t>(platform::ErrInputNotInitialized));
    platform::InputDevice* first = nullptr;
    std::uint32_t r = input->CreateDevice(instance.guidInstance, &first, nullptr);
    if (r != platform::InputOk)
        ThrowDirectInputError("CDirectInputDevice::Driver", static_cast<std::int32_t>(r));
    void* second = nullptr;
    r = first->QueryInterface(platform::InputDevice2Iid, &second);
    // The queried interface carries its own reference, so the first one is dropped whether or not
    // the query succeeded.
    first->Release();
    if (r != platform::InputOk)
        ThrowDirectInputError("CDirectInputDevice::Driver", static_cast<std::int32_t>(r));
    m_device = static_cast<platform::InputDevice*>(second);
}

namespace {

// The first listed device of the type gets the slot; false when there is none.
bool OpenFirstOfType(CDirectInputDevice& slot, std::uint32_t type) {
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DriverEnd(); ++it) {
        // The low byte holds the device type and higher bits hold details such as the subtype:
        // 0x0203 compares as 0x03.
        if ((it->devType & 0xFF) == type) {
            slot.Driver(*it);
            return true;
        }
    }
    return false;
}

} // namespace

void OpenKeyboardDevice(platform::WindowHandle window, std::uint32_t) {
    if (!KeyboardDevice.IsEmpty()) return;
    // No keyboard attached: the slot stays empty and the dispatch skips it.
    if (OpenFirstOfType(KeyboardDevice, platform::InputDevTypeKeyboard)) {
        platform::InputDevice* d = KeyboardDevice.Get();
        // Format, sharing and buffer size have to be set before Acquire; DirectInput refuses to
        // change them on an acquired device.
        d->SetDataFormat(&platform::StandardKeyboardFormat);
        d->SetCooperativeLevel(window, platform::InputCoopNonExclusive | platform::InputCoopForeground);
        platform::InputPropertyDword buffer;
        // Matches the event array in ReadKeyboard. Without a buffer, GetDeviceData has no events
        // to deliver.
        buffer.data = 256;
        d->SetProperty(platform::InputPropBufferSize, &buffer);
        d->Acquire();
    }
    // Also runs when no keyboard was found, but not when the slot was already filled.
    SetKeyMode(1);
}

void OpenMouseDevice(platform::WindowHandle window, std::uint32_t flags) {
    if (!MouseDevice.IsEmpty()) return;
    if (!OpenFirstOfType(MouseDevice, platform::InputDevTypeMouse)) return;
    platform::InputDevice* d = MouseDevice.Get();
    d->SetDataFormat(&platform::StandardMouseFormat);
    // Exclusive access also hides the system cursor. No buffer is set, since ReadMouse takes the
    // current state instead of events.
    d->SetCooperativeLevel(window, (flags & 0x4)
                                       ? platform::InputCoopNonExclusive | platform::InputCoopForeground
                                       : platform::InputCoopExclusive | platform::InputCoopForeground);
    d->Acquire();
}

} // namespace Zarngen
