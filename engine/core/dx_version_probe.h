// The installed DirectX version, probed once at start-up into the registry.
#pragma once

#include <cstdint>

namespace Zarngen {

// DirectXPlatform values.
enum : uint32_t { DXPLATFORM_UNKNOWN = 0, DXPLATFORM_WINDOWS = 1, DXPLATFORM_NT = 2 };

// Answers the version (0, 0x0100 ... 0x0700: major in the high byte) and the
// platform; everything obtained on the way is released before it answers.
void DirectXVersionProbe(uint32_t& version, uint32_t& platformId);

// Runs the probe into DirectXRegistry's version and platform words.
void GetDirectXVersion();

} // namespace Zarngen
