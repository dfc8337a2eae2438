// The program's one top-level window: registered and created once, then
// reconfigured for full screen or a window of a given client size on every
// open. The first open starts the input task.
#pragma once

#include <cstdint>

#include "engine/core/task.h"
#include "platform/window/window.h"

namespace Zarngen {

// Root of the window classes.
class CWindowRoot {
  public:
    virtual ~CWindowRoot() = default;
};

// The engine's input task: runs the input routine every pass, forever.
extern CTask InputTask;

class CMSWindowBase : public CWindowRoot {
  public:
    using InputRoutine = void (*)(CTask*);

    // Only derived windows exist; destruction closes the window.
    ~CMSWindowBase() override = 0;

    // Raises CException when the class cannot be registered or the window
    // cannot be created. The colour depth is not used here.
    void Open(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t flags,
              platform::WindowProc windowProc, InputRoutine inputRoutine, const char* className);
    // Clears window word 0 and destroys the window.
    void Close();

    bool IsFullScreen() const { return (flags & 0x1) != 0; }
    // Re-reads the client rectangle in screen coordinates.
    void RefreshClientRect();

    const char* className = nullptr;
    bool opened = false;
    bool minimised = false;
    bool active = false;
    std::uint32_t flags = 0; // bit 0 full screen; the rest the derived window's
    platform::WindowHandle window = nullptr;
    platform::WindowClass windowClass;
    platform::WindowRect clientRect; // screen coordinates

  protected:
    CMSWindowBase() = default;
};

// Window style masks of the two configurations.
constexpr std::uint32_t FULL_SCREEN_STYLE_MASK = 0xFF30FFFFu;
constexpr std::uint32_t WINDOWED_STYLE_MASK = 0x7F30FFFFu;
constexpr std::uint32_t WINDOWED_STYLE_BITS = 0x00CE0000u;

// Back to no input task (tests).
void ResetInputTask();

} // namespace Zarngen
