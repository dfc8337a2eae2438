// AnimTrackLibrary: a character's animation tracks by node name.
#pragma once

#include "engine/render/material.h"
#include "engine/scene/anim_track.h"

namespace Zarngen {

// Insert stores a copy of the track under the name unless present and returns (position, inserted).
using AnimTrackLibrary = NamedLibrary<CAnimTrack>;

} // namespace Zarngen
