/*
 * Picks the backend from the environment once and keeps it in two file-level variables, so a later
 * change of the variable goes unnoticed until ResetBackendChoice clears the flag.
 */
#include "platform/system/backend.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
bool g_chosen = false;
Backend g_backend = Backend::Sdl;
} // namespace

Backend BackendFromName(const char* name) {
    if (name && std::strcmp(name, "null") == 0) return Backend::Null;
    return Backend::Sdl;
}

Backend CurrentBackend() {
    if (!g_chosen) {
        g_backend = BackendFromName(std::getenv("BRASK_PLATFORM"));
        g_chosen = true;
    }
    return g_backend;
}

void ResetBackendChoice() {
    g_chosen = false;
}

} // namespace platform
