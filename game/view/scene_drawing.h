// Scene drawing for one camera view.
#pragma once

namespace Brask {

constexpr int GLOBAL_TAG_STRING_SIZE = 152;

// The room codes drawn this frame: "XX-" then two letters and "-" per room.
extern char GlobalTagString[GLOBAL_TAG_STRING_SIZE];

} // namespace Brask
