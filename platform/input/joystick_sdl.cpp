// SDL joysticks, and SDL's virtual joysticks for tests.
#include "platform/input/joystick_sdl.h"

#include <SDL2/SDL.h>

#include <map>

#include "platform/input/input.h"

namespace platform {

namespace {

// The hint is set before the early return, so it also takes effect when other code has already
// started SDL's joystick subsystem. Calling this again is harmless, so every entry point that
// needs SDL started begins with it.
bool InitJoysticks() {
    // The devices answer lost while the window has no focus (the input
    // layer's foreground rule), so SDL itself need not drop input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) return true;
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

// Virtual joysticks opened by tests to set their values.
std::map<int, SDL_Joystick*>& Virtual() {
    // Built on first use. It holds one open handle per virtual joystick, keyed by the device index
    // that attaching returned.
    static std::map<int, SDL_Joystick*> v;
    return v;
}

} // namespace

namespace sdl_joystick {

std::vector<std::string> AttachedNames() {
    std::vector<std::string> names;
    if (!InitJoysticks()) return names;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_JoystickNameForIndex(i);
        // A device without a name still gets an entry, because a position in this list is the
        // index that Open expects.
        names.emplace_back(name ? name : "Joystick");
    }
    return names;
}

void* Open(int index) {
    if (!InitJoysticks()) return nullptr;
    return SDL_JoystickOpen(index);
}

void Close(void* handle) {
    if (handle) SDL_JoystickClose(static_cast<SDL_Joystick*>(handle));
}

// On false, both arrays are left unwritten. On true, every slot is written, so a device with 6
// axes gives 0 in axes[6] and axes[7], not old values.
bool Read(void* handle, int32_t axes[8], bool buttons[32]) {
    auto* j = static_cast<SDL_Joystick*>(handle);
    // Refreshes SDL's state first, so that the attached test and the values below are current.
    SDL_JoystickUpdate();
    if (!j || !SDL_JoystickGetAttached(j)) return false;
    const int axisCount = SDL_JoystickNumAxes(j);
    for (int a = 0; a < 8; ++a)
        axes[a] = a < axisCount ? SDL_JoystickGetAxis(j, a) : 0;
    const int buttonCount = SDL_JoystickNumButtons(j);
    for (int b = 0; b < 32; ++b)
        buttons[b] = b < buttonCount && SDL_JoystickGetButton(j, b) != 0;
    return true;
}

} // namespace sdl_joystick

int AttachVirtualJoystick(int axes, int buttons) {
    if (!InitJoysticks()) return -1;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
    if (index < 0) return -1;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return -1;
    Virtual()[index] = j;
    return index;
}

// SDL applies the value at its next joystick update, which Read performs. An index that was not
// attached here is ignored.
void SetVirtualJoystickAxis(int index, int axis, int16_t value) {
    auto it = Virtual().find(index);
    if (it != Virtual().end()) SDL_JoystickSetVirtualAxis(it->second, axis, value);
}

void SetVirtualJoystickButton(int index, int button, bool down) {
    auto it = Virtual().find(index);
    if (it != Virtual().end()) SDL_JoystickSetVirtualButton(it->second, button, down ? 1 : 0);
}

void DetachVirtualJoystick(int index) {
    auto it = Virtual().find(index);
    if (it == Virtual().end()) return;
    // The handle is closed and forgotten before the device itself goes away, so the map never
    // keeps a handle to a detached joystick.
    SDL_JoystickClose(it->second);
    Virtual().erase(it);
    SDL_JoystickDetachVirtual(index);
}

} // namespace platform
