// The DirectInput object, its device list and the keyboard and mouse device
// slots of the game window.
#pragma once

#include <cstdint>
#include <list>

#include "engine/core/counted_singleton.h"
#include "platform/input/input.h"

namespace Zarngen {

using DIDeviceInstance = platform::InputDeviceInstance;

// The store of the DirectInput object and of the enumerated devices.
struct CDirectInputStore {
    platform::InputSystem* directInput = nullptr;
    bool devicesEnumerated = false;
    std::list<DIDeviceInstance> InputDeviceList;
    // Frees the list, then releases the DirectInput object.
    ~CDirectInputStore();
};

extern CountedSingleton<CDirectInputStore> DirectInputRegistry;

class CDirectInput {
  public:
    using Iterator = std::list<DIDeviceInstance>::const_iterator;
    // First call: creates the DirectInput object (version 0x0700) and lists
    // the attached devices. Raises CDirectInputException
    // ("CDirectInput::DriverBegin") when the object cannot be made.
    static Iterator DriverBegin();
    static Iterator DriverEnd();
};

// One device slot, empty until Driver.
class CDirectInputDevice {
  public:
    CDirectInputDevice() = default;
    CDirectInputDevice(const CDirectInputDevice&) = delete;
    CDirectInputDevice& operator=(const CDirectInputDevice&) = delete;
    // Unacquires and releases a held device.
    ~CDirectInputDevice();

    // Creates the device of the record into the slot. Raises
    // CDirectInputException ("CDirectInputDevice::Driver").
    void Driver(const DIDeviceInstance& instance);
    // Unacquire, release, empty.
    void Release();

    platform::InputDevice* Get() const { return m_device; }
    platform::InputDevice* operator->() const { return m_device; }
    bool IsEmpty() const { return m_device == nullptr; }

  private:
    platform::InputDevice* m_device = nullptr;
};

// The game window's two devices (slots of the DirectX registry's input side).
extern CDirectInputDevice KeyboardDevice;
extern CDirectInputDevice MouseDevice;

// The window's keyboard and mouse openings: each only while its slot is
// empty; the set-up answers are not checked. The keyboard switches the key
// tables to scan codes. Flag 0x4 opens the mouse shared.
void OpenKeyboardDevice(platform::WindowHandle window, std::uint32_t flags);
void OpenMouseDevice(platform::WindowHandle window, std::uint32_t flags);

// The callback that copies every enumerated device into the list.
int EnumInputDeviceCallback(const DIDeviceInstance* instance, void* context);

} // namespace Zarngen
