// Helpers of the tests that store a level and lay it again: a character in
// the level and one of its bones found by name.
#pragma once

#include <cstddef>

#include "engine/render/mesh_part.h"
#include "game/session/characters.h"
#include "game/session/perso.h"

namespace level_fixture {

// The Gazer in a free slot near the start; -1 when it cannot be loaded.
inline int AddCharacter() {
    const int slot = Brask::FindFreeCharacterSlot();
    if (slot < 2 || !Brask::LoadCharacter(slot, "Gazer", "Gazer")) return -1;
    Brask::PlacePersoAt(slot, Zarngen::CVector3{-1300.0f, 0.0f, -2000.0f});
    return slot;
}

// A bone other than the torso whose name finds it again.
inline Zarngen::BonePart* NamedBone(Brask::Perso& p) {
    for (std::size_t i = p.Root.Count(); i-- > 0;) {
        Zarngen::BonePart& bone = p.Root.parts[i];
        if (!bone.name.empty() && static_cast<void*>(&bone) != static_cast<void*>(p.Torso) &&
            Zarngen::FindSubObject(p.Root, bone.name) == &bone)
            return &bone;
    }
    return nullptr;
}

} // namespace level_fixture
