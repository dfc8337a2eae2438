// Modal message boxes: an SDL message box when a display exists, else a line
// on standard error.
#pragma once

#include <string>

namespace platform {

enum class MessageBoxIcon { Error, Warning, Information };

// Shows the box and waits until it is closed.
void ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon);

// A sink that receives every box in place of the screen (tests); nullptr
// restores the normal behaviour. Returns the previous sink.
using MessageBoxSink = void (*)(const char* text, const char* caption, MessageBoxIcon icon);
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

// The warning beep before a box: the terminal bell on a real backend; every
// beep is counted (tests read the count).
void Beep();
int BeepCount();
void ResetBeepCount();

} // namespace platform
