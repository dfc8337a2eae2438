// The system's debugger output: standard error.
#pragma once

namespace platform {

// Writes the text as it stands (no line end added) to standard error.
void DebugOutput(const char* text);

} // namespace platform
