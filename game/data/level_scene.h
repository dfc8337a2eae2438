// The level scene: the tables that drawing, collision, rays, rooms and
// portals use, built from the level's .db file, and their release.
//
// Lightmap and vertex-colour vectors of a scene node (lists E to H of a
// DbNode), as the show builder writes them:
//  - E: one packed colour 0xAARRGGBB per vertex of the node's mesh;
//  - F: the lightmap texture coordinates, one (u, v) pair per face corner;
//  - G: the names of the lightmap materials;
//  - H: per face, its index into G.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/oriented_box.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh_part.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/axis_box.h"
#include "engine/scene/box_tree.h"
#include "engine/scene/light.h"
#include "engine/scene/scene_db.h"

namespace Brask {

// Tag word bits of render and collision instances.
constexpr std::uint32_t TAG_COL = 0x1;  // collidable
constexpr std::uint32_t TAG_DISP = 0x2; // displayed
constexpr std::uint32_t TAG_2R = 0x8;   // between two rooms
constexpr std::uint32_t TAG_F3D = 0x40; // room SU
constexpr std::uint32_t TAG_MIR = 0x80; // mirror

// Part code "NFZ": drawn with the second fog mode while the view has fog.
constexpr std::uint32_t TAG_NFZ = 0x200;

// Bits of a scene node's own flag word that the room geometry reads: the node carries a
// lightmap, or the lights light it in place of one. A render instance keeps them in drawState.
constexpr std::uint32_t NODE_LIGHTMAPPED = 0x2;
constexpr std::uint32_t NODE_LIGHT_LIT = 0x4;

// Faces per leaf of the box trees built here.
constexpr int LEVEL_TREE_LEAF = 4;

// A collision record: the mesh's geometry and a box tree over its faces.
struct CollisionMesh {
    Zarngen::CRenderMesh mesh;
    Zarngen::OrientedBox bounds{};
    Zarngen::BoxTreeHolder tree;
};
using CollisionLibrary = Zarngen::NamedLibrary<CollisionMesh>;

// A collision instance: its node, name, tag word (a camera-zone instance
// keeps its zone camera number there) and collision record.
class CollisionPart : public Zarngen::CTransform {
  public:
    std::string name;
    std::int32_t tag = 0;
    CollisionMesh* mesh = nullptr;

    CollisionPart(CollisionMesh* partMesh, Zarngen::CTransform& parent, const std::string& partName,
                  const Zarngen::CQuaternion& rotation, const Zarngen::CVector3& position, float scale);
    CollisionPart(const CollisionPart& other) = default;
    CollisionPart& operator=(const CollisionPart&) = delete;
};
using CollisionOwner = Zarngen::PartOwner<CollisionPart>;

struct CollisionPair {
    int position = 0; // in the collision list
    CollisionPart* instance = nullptr;
};
struct RenderPair {
    int position = 0; // in the render list
    Zarngen::MeshPart* instance = nullptr;
};

struct LightmapRecord {
    std::vector<Zarngen::DbPair> coords;          // per face corner
    std::vector<Zarngen::Material*> faceMaterial; // per face; null when absent
};
struct VertexColourRecord {
    std::vector<std::uint32_t> colours; // per mesh vertex
};

// Portal name to the room beyond, in byte order.
struct RoomRecord {
    std::map<std::string, std::string> links;
};
struct PortalRecord {
    Zarngen::MeshPart* node = nullptr;
    std::int32_t open = 0;
};
using RoomObjectList = std::vector<RenderPair>;

// The level tables.
extern int LevelObject3D; // -1 without a level
extern Zarngen::MeshLibrary LevelMeshes;
extern Zarngen::MeshOwner LevelRenderRoot; // its parts: the render list
extern CollisionLibrary LevelCollisionMeshes;
extern CollisionOwner LevelCollisionRoot; // its parts: the collision list
extern std::vector<Zarngen::AxisBox> LevelInstanceBoxes;
extern std::vector<CollisionPair> LevelInstancePairs;
extern Zarngen::BoxTreeHolder LevelInstanceTree;
extern std::deque<Zarngen::SceneLight> LevelLights;
extern std::deque<Zarngen::SceneLight> LevelLights2;
extern std::vector<Zarngen::AxisBox> LevelLightBoxes;
extern std::vector<int> LevelLightNumbers;
extern Zarngen::BoxTreeHolder LevelLightTree;
extern int LevelHighestLight; // light count - 1
extern std::map<std::string, LightmapRecord> LevelLightmaps;
extern std::map<std::string, VertexColourRecord> LevelVertexColours;
extern std::vector<const LightmapRecord*> LevelLightmapTable;         // per render instance
extern std::vector<const VertexColourRecord*> LevelVertexColourTable; // per render instance
extern std::map<std::string, RoomRecord> RoomTable;
extern std::map<std::string, PortalRecord> PortalTable;
extern std::map<std::string, RoomObjectList> RoomObjects;
extern std::map<std::string, RoomObjectList> RoomPortalObjects;
extern std::vector<RenderPair> LevelPairs; // render instances with a mesh
extern std::vector<int> LevelLastPair;     // per render instance: last pair number, -1 before any

// The pieces of an instance name.
struct LevelName {
    std::string room;       // letters 0-1, empty when too short
    std::string part;       // letters 3-5
    std::string secondRoom; // letters 7-8
    std::string letters34;  // letters 3-4
};
// Upper-cases the name ("AS_INT_1" becomes "AS_PART1") in place and splits it.
LevelName ApplyNamingRule(std::string& name);
// The tag word of a name split by the rule.
std::uint32_t TagOfName(const LevelName& pieces);
// True for the part codes of portals, door frames and walls between rooms.
bool IsTwoRoomCode(const std::string& part);

// Loads the level's scene; when first is below last the loading screen
// advances in tenths of the span. Fatal without the level's LEVELS.GEN
// section, or for a scene file that cannot be used.
void LoadLevelScene(int level, int firstProgress, int lastProgress);
// Empties every level table and closes the level archive.
void ReleaseLevel();
// Refits the level's instance box tree to the moved instance boxes.
void RefitLevelInstanceTree();

// The axis-aligned box, in the reference frame, of the node's oriented box.
void ComputeTransformedBox(Zarngen::AxisBox& result, const Zarngen::CTransform& reference,
                           const Zarngen::CTransform& node, const Zarngen::OrientedBox& box);
// A collision record for every scene mesh whose name the library lacks.
void BuildCollisionMeshes(const Zarngen::CSceneDb& scene, CollisionLibrary& library);
// Every scene node below the parent (its mesh nodes, in scene order) as a
// collision instance of the owner, under the instance named by its parent
// when there is one.
void AttachChildCollisionParts(const Zarngen::CSceneDb& scene, const std::string& parentName,
                               CollisionLibrary& library, CollisionOwner& owner);
// Empties the owner's list and resets its node to the identity.
template <typename Owner> void ResetPartOwner(Owner& owner) {
    owner.Clear();
    const Zarngen::CVector3 origin{0.0f, 0.0f, 0.0f};
    const Zarngen::CQuaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
    const float one = 1.0f;
    owner.SetPosition(*Zarngen::RootTransform, origin);
    owner.SetRotation(*Zarngen::RootTransform, identity);
    owner.SetScale(*Zarngen::RootTransform, one);
}

} // namespace Brask
