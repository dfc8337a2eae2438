// The main dialog's picture: a TGA file decoded into an r5g5b5 image.
#pragma once

#include <cstdint>
#include <span>

#include "engine/image/memory_image.h"

namespace vorlpatch {

// Largest picture taken (pixels per side).
constexpr uint32_t MAX_BITMAP_SIDE = 2048;

// Decodes a TGA picture into `out` as r5g5b5; false for a file that is not a
// readable picture or is larger than MAX_BITMAP_SIDE.
bool DecodeBitmap(std::span<const uint8_t> tga, Zarngen::CMemoryImage& out);

} // namespace vorlpatch
