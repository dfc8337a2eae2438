// Which backend the platform services use: BRASK_PLATFORM=null or sdl (default).
#pragma once

namespace platform {

enum class Backend { Sdl, Null };

// The backend chosen from BRASK_PLATFORM on the first call; every platform
// service asks this. "null" selects the null backend, anything else SDL.
Backend CurrentBackend();

// Parses a BRASK_PLATFORM value (nullptr = unset).
Backend BackendFromName(const char* name);

// Forgets the choice so that the next call reads the environment again (tests).
void ResetBackendChoice();

} // namespace platform
