/*
 * Writes text to standard error and flushes at once, ignoring null.
 */
#include "platform/system/debug_output.h"

#include <cstdio>

namespace platform {

void DebugOutput(const char* text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

} // namespace platform
