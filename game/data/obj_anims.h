// The level's animated scene objects: up to 100 records read from the
// level's OBJANIMS GEN file after its scene, each a model with up to five
// shared animations.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/mesh_part.h"

namespace Brask {

constexpr int MAX_OBJ_ANIMS = 100;
constexpr int MAX_OBJ_ANIM_ANIMS = 5;
// Tag bit of a level instance drawn through its animated copy.
constexpr std::uint32_t TAG_ANIMATED = 0x800;

enum ObjAnimKind : std::int32_t {
    OBJ_ANIM_PLAIN = 1,
    OBJ_ANIM_WATER = 2,
    OBJ_ANIM_MIRROR = 3,
};

struct ObjAnim {
    std::int32_t used = 0; // loaded with at least one animation
    std::int32_t state = 0;
    std::int32_t kind = OBJ_ANIM_PLAIN;
    std::string name; // FILENAME, upper-cased
    std::int32_t modelSlot = -1;
    char room[3] = {};
    std::int32_t levelInstance = -1; // in the level's render list
    // Playback: the animation slot index (0-4), its time in frames, 1 once
    // a non-looping animation ended (or a frame was set), and the loop mode.
    std::int32_t animIndex = 0;
    float animTime = 0.0f;
    std::int32_t ended = 0;
    std::int32_t loopMode = 0;
    std::int32_t animCount = 0;
    std::int32_t anims[MAX_OBJ_ANIM_ANIMS] = {-1, -1, -1, -1, -1};
    Zarngen::MeshOwner meshes;
    std::int32_t meshWord = 0;
    Zarngen::BoneOwner bones;
    std::int32_t boneWord = 0;
};

extern ObjAnim TabObjAnim[MAX_OBJ_ANIMS];
// The number of sections the last load read.
extern std::int32_t ObjAnimCount;

// The kind of an object's name: letters 3-4 "MI" a mirror, "WA" water.
ObjAnimKind ObjAnimKindOf(const std::string& name);

} // namespace Brask
