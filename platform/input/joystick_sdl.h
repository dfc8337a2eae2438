// SDL joysticks behind the input layer's joystick devices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::sdl_joystick {

// Names of the joysticks attached now, by SDL device index.
std::vector<std::string> AttachedNames();
void* Open(int index);
void Close(void* handle);
// Raw axes (-32768 to 32767, 0 beyond the device's) and buttons (true while
// down, false beyond the device's); false when the device is gone.
bool Read(void* handle, int32_t axes[8], bool buttons[32]);

} // namespace platform::sdl_joystick
