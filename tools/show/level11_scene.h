// The scene of level 11, where a new game starts: four rooms and the corridor
// to level 12 joined by portals, a door frame and doors (level11_doors.h), an invisible wall, a display-only
// prop, a mirror, a light per room and the textures the materials name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/vector3.h"
#include "engine/scene/scene_db.h"
#include "tools/show/procedural_texture.h"

namespace BraskShow {

// Where a new game puts the hero: in room AA, on the floor (y points down).
inline constexpr float LEVEL11_START[3] = {-1542.0f, 0.0f, -2303.0f};

// The way between levels 11 and 12: the corridor room EX behind room AA's
// north wall, between the movement course's leaning wall and the mirror,
// through an opening along x from the first to the second value. Walking into it changes
// level; in the other level the hero stands turned round at the arrival point,
// in front of the same opening (the scripts WayOut and WayBack).
inline constexpr const char* LEVEL11_WAY_ROOM = "EX";
inline constexpr float LEVEL11_WAY_OUT[2] = {-1900.0f, -1800.0f};
inline constexpr float LEVEL11_WAY_ARRIVAL[3] = {-1850.0f, 0.0f, -1800.0f};

struct LevelScene {
    Zarngen::CSceneDb db; // rebuilt for the game
    std::vector<TextureSpec> textures;
};

// Room AA's floor carries a lightmap, room CC's floor and shell vertex colours; room SU,
// seen from CC, is tinted by the fog layer, and CC's crate "CC_NFZ1" takes the second fog mode.
LevelScene BuildLevel11Scene();

// The zone files of level 11: a zone per room, and a camera zone per room
// with the camera it names (zone "CZ_AA_01" takes camera "AA_CAM01").
inline constexpr const char* LEVEL11_COL_ZONES = "DATAS\\LEVEL11\\ZONES\\COLZONE.DB";
inline constexpr const char* LEVEL11_CAM_ZONES = "DATAS\\LEVEL11\\ZONES\\CAMZONE.DB";
Zarngen::CSceneDb BuildLevel11ColZones();
Zarngen::CSceneDb BuildLevel11CamZones();

// A node's lightmap lists: F one planar (u, v) per face corner over the box
// of the mesh's x and z, G the one material, H index 0 for every face.
void SetPlanarLightmap(Zarngen::DbNode& node, const Zarngen::DbMesh& mesh, const std::string& material);
// A node's vertex colours (list E): one packed colour per mesh vertex,
// from the first colour at the lowest x to the second at the highest.
void SetVertexColourRamp(Zarngen::DbNode& node, const Zarngen::DbMesh& mesh, std::uint32_t from,
                         std::uint32_t to);

} // namespace BraskShow
