// The reflecting object of level 11's room AA: a one-sided glass in the plane x = 0 of its own node,
// that node turned and placed on the glass, a second node naming the room, and one bone holding still
// where that node stands.
#pragma once

#include "engine/scene/scene_db.h"

namespace BraskShow {

// The model of the named object: the glass spans the box's x and y faces at the box's near z.
Zarngen::CSceneDb Level11MirrorModel(const char* name, const Zarngen::CVector3& lo,
                                     const Zarngen::CVector3& hi, std::uint32_t colour);

} // namespace BraskShow
