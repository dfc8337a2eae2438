/*
 * Sends a box to the installed sink, else to SDL on a machine with a display, else to standard
 * error. Beeps are counted before the backend is checked, so the count also rises where no bell
 * sounds.
 */
#include "platform/system/message_box.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/system/backend.h"

namespace platform {

namespace {

MessageBoxSink g_sink = nullptr;
std::atomic<int> g_beeps{0};

bool DisplayExists() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

Uint32 SdlFlags(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Error:
        return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::Warning:
        return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::Information:
        break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

} // namespace

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
    MessageBoxSink previous = g_sink;
    g_sink = sink;
    return previous;
}

void ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon) {
    if (!text) text = "";
    if (!caption) caption = "";
    // With a sink installed, neither the backend nor the display is consulted.
    if (g_sink) {
        g_sink(text, caption, icon);
        return;
    }
    if (CurrentBackend() == Backend::Sdl && DisplayExists()) {
        // SDL answers 0 on success; a box it could not show falls through to the printed line.
        if (SDL_ShowSimpleMessageBox(SdlFlags(icon), caption, text, nullptr) == 0) return;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

void Beep() {
    ++g_beeps;
    if (CurrentBackend() == Backend::Null) return;
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

int BeepCount() {
    return g_beeps;
}

void ResetBeepCount() {
    g_beeps = 0;
}

} // namespace platform
