/*
 * Builds the tables of one level from its scene file and empties them again. LoadLevelScene
 * releases the level before, opens the level archive, finds the scene file through LEVELS.GEN and
 * passes the parsed scene to BuildLevelFromScene, which fills the globals below in a fixed order:
 * lights, materials, meshes, render instances, lightmaps, collision, boxes, and last names and
 * rooms. Render and collision instances are matched by their place in two lists, so both lists
 * must come from the same nodes in the same order. Several tables hold raw pointers into those
 * lists and libraries, so they are emptied together in ReleaseLevel.
 */
#include "game/data/level_scene.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "engine/core/exception.h"
#include "engine/scene/instance_box.h"
#include "frontend/menu/option_flags.h"
#include "game/combat/bullets.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/data/gen_file.h"
#include "game/data/level_scene_build.h"
#include "game/data/loading_progress.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"
#include "game/session/characters.h"

namespace Brask {

using namespace Zarngen;

int LevelObject3D = -1;
MeshLibrary LevelMeshes;
MeshOwner LevelRenderRoot;
CollisionLibrary LevelCollisionMeshes;
CollisionOwner LevelCollisionRoot;
// Entry n here and entry n of LevelInstancePairs belong to the same collision instance; parts
// without a mesh have an entry in neither.
std::vector<AxisBox> LevelInstanceBoxes;
std::vector<CollisionPair> LevelInstancePairs;
BoxTreeHolder LevelInstanceTree;
std::deque<SceneLight> LevelLights;
std::deque<SceneLight> LevelLights2;
std::vector<AxisBox> LevelLightBoxes;
std::vector<int> LevelLightNumbers;
BoxTreeHolder LevelLightTree;
int LevelHighestLight = -1;
std::map<std::string, LightmapRecord> LevelLightmaps;
std::map<std::string, VertexColourRecord> LevelVertexColours;
// Its pointers lead into the values of LevelLightmaps. A std::map does not move its values when
// others are inserted, so they hold until the map is cleared.
std::vector<const LightmapRecord*> LevelLightmapTable;
std::vector<const VertexColourRecord*> LevelVertexColourTable;
std::map<std::string, RoomRecord> RoomTable;
std::map<std::string, PortalRecord> PortalTable;
std::map<std::string, RoomObjectList> RoomObjects;
std::map<std::string, RoomObjectList> RoomPortalObjects;
std::vector<RenderPair> LevelPairs;
std::vector<int> LevelLastPair;

CollisionPart::CollisionPart(CollisionMesh* partMesh, CTransform& parent, const std::string& partName,
                             const CQuaternion& rotation, const CVector3& position, float scale)
    : CTransform(parent, position, rotation, scale), name(partName), mesh(partMesh) {}

namespace {

// Part codes, letters 3 to 5 of a name, whose instances are listed under two rooms. ENC and MEU
// also become portals in NamingAndRoomPasses.
constexpr const char* kTwoRoomCodes[] = {"ENC", "MEU", "POR", "PCL", "PBL", "PSE",
                                         "PSC", "PGR", "PAC", "PSR", "PST"};

// Gives an empty string unless the whole piece fits, so a short name has missing pieces rather
// than cut ones. For "AS_PART1", letters 7 and 8 need nine characters and there are eight, so the
// second room is empty.
std::string Letters(const std::string& name, std::size_t first, std::size_t count) {
    return name.size() >= first + count ? name.substr(first, count) : std::string();
}

// Both instance lists use this one filter. If render and collision parts were chosen by different
// tests, the pairing by position would slip.
bool IsMeshNode(const DbNode& node) {
    return IsNotSkeletonNode(node) != 0;
}

} // namespace

LevelName ApplyNamingRule(std::string& name) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Compared after the upper-casing, so the spelling's case does not matter. The new name
    // contains PART, which makes the instance part of room AS in the first naming pass.
    if (name == "AS_INT_1") name = "AS_PART1";
    // For example, "AS_ENC_SU" splits into room AS, part ENC, second room SU and letters34 EN.
    return LevelName{Letters(name, 0, 2), Letters(name, 3, 3), Letters(name, 7, 2), Letters(name, 3, 2)};
}

bool IsTwoRoomCode(const std::string& part) {
    return std::find(std::begin(kTwoRoomCodes), std::end(kTwoRoomCodes), part) != std::end(kTwoRoomCodes);
}

// Starts from the collidable and displayed bits, then changes them by part code and room. For
// example, "SU_MIR" gives 0x1 + 0x2, plus 0x80 for the letters MI and 0x40 for room SU, which is
// 0xC3.
std::uint32_t TagOfName(const LevelName& pieces) {
    std::uint32_t tag = pieces.part == "TOI" ? TAG_DISP : TAG_COL | TAG_DISP;
    if (pieces.part == "CCC") tag &= ~TAG_DISP;
    if (pieces.letters34 == "MI" || pieces.part == "CA3" || pieces.part == "CA4") tag |= TAG_MIR;
    if (pieces.room == "SU") tag |= TAG_F3D;
    if (pieces.part == "NFZ") tag |= TAG_NFZ;
    if (IsTwoRoomCode(pieces.part)) tag |= TAG_2R;
    return tag;
}

// Maps the eight corners of the box from the node's frame into the reference frame and keeps the
// extremes. The result encloses the box, but is larger than it when the box is turned against the
// reference axes.
void ComputeTransformedBox(AxisBox& result, const CTransform& reference, const CTransform& node,
                           const OrientedBox& box) {
    BoxExtremes extremes;
    for (int corner = 0; corner < 8; ++corner) {
        CVector3 p = box.centre;
        for (int axis = 0; axis < 3; ++axis) {
            // Bits 0, 1 and 2 of the corner number choose the side along axes 0, 1 and 2. Corner
            // 5, binary 101, takes plus, minus, plus.
            const float sign = (corner >> axis) & 1 ? 1.0f : -1.0f;
            const float e = sign * box.halfExtent[axis];
            p.x += e * box.axis[axis].x;
            p.y += e * box.axis[axis].y;
            p.z += e * box.axis[axis].z;
        }
        CVector3 mapped;
        TransformPointBetween(mapped, reference, node, p);
        extremes.Fold(mapped);
    }
    result.min = extremes.min;
    result.max = extremes.max;
}

void BuildCollisionMeshes(const CSceneDb& scene, CollisionLibrary& library) {
    for (const auto& [name, source] : scene.meshes) {
        // A name already in the library keeps its record, because collision parts may hold a
        // pointer to it.
        if (library.Find(name)) continue;
        CollisionMesh& record = library.Insert(name).first->second;
        CRenderMesh::BuildFromDb(source, record.mesh, 1);
        record.bounds = source.bounds;
        try {
            // A mesh without faces is still recorded, with its bounds but without a tree, so its
            // instances still get a box.
            if (source.faceCount > 0) BuildBoxTree(source, record.tree, LEVEL_TREE_LEAF);
        } catch (const CException& error) {
            // Adds the mesh name to the message. The half-built record stays in the library, so
            // the caller has to clear it, as LoadLevelScene does through ReleaseLevel.
            throw CException("mesh " + name + ": " + error.what());
        }
    }
}

namespace {

// The parent is searched by name among the parts appended so far, so a parent has to come before
// its children; without one, the part hangs from the owner's own node. A node whose mesh the
// library lacks still gets a part, with a null mesh, which keeps the positions in step with the
// render list.
void AppendCollisionPart(const DbNode& node, CollisionLibrary& library, CollisionOwner& owner) {
    CollisionPart* parent = owner.Find(node.parentName);
    CTransform& parentTransform = parent ? static_cast<CTransform&>(*parent) : owner;
    owner.Append(CollisionPart(library.Find(node.meshName), parentTransform, node.name, node.rotation,
                               node.position, node.scale));
}

} // namespace

void AttachChildCollisionParts(const CSceneDb& scene, const std::string& parentName,
                               CollisionLibrary& library, CollisionOwner& owner) {
    WalkChildNodes(scene, parentName, [&](const DbNode& node) {
        if (IsMeshNode(node)) AppendCollisionPart(node, library, owner);
    });
}

void BuildCollisionInstances(const CSceneDb& scene, CollisionLibrary& library, CollisionOwner& owner) {
    AttachChildCollisionParts(scene, std::string(), library, owner);
}

void BuildInstanceBoxes(CollisionOwner& owner, std::vector<AxisBox>& boxes,
                        std::vector<CollisionPair>& pairs) {
    int position = 0;
    for (CollisionPart& part : owner.parts) {
        if (part.mesh) {
            AxisBox box;
            ComputeTransformedBox(box, *RootTransform, part, part.mesh->bounds);
            boxes.push_back(box);
            pairs.push_back({position, &part});
        }
        ++position;
    }
}

namespace {

// Fills the light tables side by side, so that entry n of the lights, their second copy, the boxes
// and the numbers is the same light. The numbers start at 0, so the tables have to be empty on
// entry.
void BuildLights(const CSceneDb& scene) {
    int number = 0;
    for (const auto& [name, record] : scene.lights) {
        SceneLight& light = LevelLights.emplace_back();
        ConvertLightRecord(record, light);
        LevelLights2.push_back(light);
        const CVector3& p = record.position;
        const float r = record.range;
        // The box is the cube that holds the light's range: a light at x = 10 with range 5 spans x
        // from 5 to 15.
        LevelLightBoxes.push_back(
            AxisBox{CVector3{p.x - r, p.y - r, p.z - r}, CVector3{p.x + r, p.y + r, p.z + r}});
        LevelLightNumbers.push_back(number++);
    }
    if (!LevelLightBoxes.empty()) BuildBoxTreeFromBoxes(LevelLightBoxes, LevelLightTree, LEVEL_TREE_LEAF);
    // Without lights this gives -1, the same value as when no level is loaded.
    LevelHighestLight = number - 1;
}

// Collects the records by node name, then looks them up for each render instance by part name. It
// must run before NamingAndRoomPasses, which overwrites the part names and would break this match.
void BuildLightmaps(const CSceneDb& scene, MaterialLibrary& materials) {
    for (const auto& [name, node] : scene.nodes) {
        if (!node.listF.empty()) {
            LightmapRecord& record = LevelLightmaps[node.name];
            record.coords = node.listF;
            record.faceMaterial.reserve(node.listH.size());
            // A material index beyond listG gives a null material, so faceMaterial still has one
            // entry per face.
            for (std::uint16_t index : node.listH)
                record.faceMaterial.push_back(index < node.listG.size() ? materials.Find(node.listG[index])
                                                                        : nullptr);
        }
        if (!node.listE.empty()) LevelVertexColours[node.name].colours = node.listE;
    }
    for (const MeshPart& part : LevelRenderRoot.parts) {
        const LightmapRecord* lightmap = nullptr;
        const VertexColourRecord* colours = nullptr;
        if (part.mesh) {
            auto l = LevelLightmaps.find(part.name);
            if (l != LevelLightmaps.end()) lightmap = &l->second;
            auto v = LevelVertexColours.find(part.name);
            if (v != LevelVertexColours.end()) colours = &v->second;
        }
        // Entries are added for parts without a mesh as well, as nulls, so that both tables can be
        // indexed by render position.
        LevelLightmapTable.push_back(lightmap);
        LevelVertexColourTable.push_back(colours);
    }
}

// A room counts as known once a PART instance has entered it in RoomTable; for other room names
// nothing is added.
void AddPortalObject(const std::string& room, MeshPart& part, int position) {
    if (RoomTable.count(room)) RoomPortalObjects[room].push_back({position, &part});
}

// Two passes are needed because a portal may come earlier in the list than the PART instances of
// its rooms. The first names and tags the instances and collects the rooms; the second can then
// link portals to rooms that are all known.
void NamingAndRoomPasses() {
    auto collision = LevelCollisionRoot.parts.begin();
    std::vector<LevelName> names(LevelRenderRoot.parts.size());
    int position = 0;
    for (MeshPart& part : LevelRenderRoot.parts) {
        // The collision list moves on for every render part, with or without a mesh; moving it
        // inside the mesh test would pair later parts with the wrong twin.
        CollisionPart* twin = collision != LevelCollisionRoot.parts.end() ? &*collision++ : nullptr;
        if (part.mesh) {
            // The mesh's name goes before the node's, so instances that share a mesh end up with
            // the same name.
            std::string name = part.mesh->name.empty() ? part.name : part.mesh->name;
            const LevelName pieces = ApplyNamingRule(name);
            names[position] = pieces;
            const std::uint32_t tag = TagOfName(pieces) & ~TAG_2R;
            part.name = name;
            part.mesh->name = name;
            // The node's own lightmap bits must be saved here, because the next statement replaces
            // the whole flag word with the tag.
            part.drawState = part.flags & (NODE_LIGHTMAPPED | NODE_LIGHT_LIT);
            part.flags = tag;
            if (twin) {
                twin->name = name;
                twin->tag = static_cast<std::int32_t>(tag);
            }
            if (name.find("PART") != std::string::npos && !pieces.room.empty()) {
                // try_emplace leaves a room that already exists as it is, so several PART
                // instances can share one room.
                RoomTable.try_emplace(pieces.room);
                RoomObjects[pieces.room].push_back({position, &part});
            }
            LevelPairs.push_back({position, &part});
        }
        // With meshes on instances 0 and 2 of three, the values are 0, 0 and 1.
        LevelLastPair.push_back(static_cast<int>(LevelPairs.size()) - 1);
        ++position;
    }

    collision = LevelCollisionRoot.parts.begin();
    position = 0;
    for (MeshPart& part : LevelRenderRoot.parts) {
        CollisionPart* twin = collision != LevelCollisionRoot.parts.end() ? &*collision++ : nullptr;
        const LevelName& pieces = names[position];
        if (part.mesh) {
            if (IsTwoRoomCode(pieces.part)) {
                if (pieces.part == "ENC" || pieces.part == "MEU") {
                    auto first = RoomTable.find(pieces.room);
                    auto second = RoomTable.find(pieces.secondRoom);
                    if (first != RoomTable.end() && second != RoomTable.end()) {
                        // The link goes both ways under the portal's name: AS_ENC_SU leads from AS
                        // to SU and from SU to AS. Both rooms must exist, so no link ends in an
                        // unknown room.
                        first->second.links[part.name] = pieces.secondRoom;
                        second->second.links[part.name] = pieces.room;
                    }
                    // The portal is entered even when one of its rooms is unknown, and starts
                    // open.
                    PortalTable[part.name] = PortalRecord{&part, 1};
                }
                AddPortalObject(pieces.room, part, position);
                // The test keeps an instance that names the same room twice from being listed
                // twice there.
                if (pieces.secondRoom != pieces.room) AddPortalObject(pieces.secondRoom, part, position);
                part.flags |= TAG_2R;
                if (twin) twin->tag |= static_cast<std::int32_t>(TAG_2R);
            } else if (part.name.find("PART") == std::string::npos) {
                AddPortalObject(pieces.room, part, position);
            }
        }
        ++position;
    }
}

// Gives the point that many tenths into the span: from 0 to 40, 3 tenths show 12. An empty span
// shows nothing.
void Progress(int first, int last, int tenths) {
    if (first < last) SetLoadingProgress(first + (last - first) * tenths / 10);
}

} // namespace

void BuildLevelFromScene(CSceneDb& scene, int first, int last) {
    BuildLights(scene);
    Progress(first, last, 1);

    // LevelObject3D is used as an index here, so the slot must be taken before this call. Its
    // materials are filled first because the meshes and lightmaps below look them up.
    Object3DSlot& slot = TabObject3D[LevelObject3D];
    FillMaterialLibraries(slot, scene);
    Progress(first, last, 2);
    for (const auto& [name, source] : scene.meshes) {
        if (LevelMeshes.Find(name)) continue;
        CRenderMesh& mesh = LevelMeshes.Insert(name).first->second;
        BuildRenderMeshFromDb(source, mesh, slot.materials, 2);
        if (mesh.name.empty()) mesh.name = name;
    }
    Progress(first, last, 3);

    AttachChildMeshes(scene, std::string(), LevelMeshes, LevelRenderRoot, IsMeshNode);
    Progress(first, last, 4);
    BuildLightmaps(scene, slot.materials);
    Progress(first, last, 5);

    BuildCollisionMeshes(scene, LevelCollisionMeshes);
    BuildCollisionInstances(scene, LevelCollisionMeshes, LevelCollisionRoot);
    Progress(first, last, 6);

    BuildInstanceBoxes(LevelCollisionRoot, LevelInstanceBoxes, LevelInstancePairs);
    if (!LevelInstanceBoxes.empty())
        BuildBoxTreeFromBoxes(LevelInstanceBoxes, LevelInstanceTree, LEVEL_TREE_LEAF);
    Progress(first, last, 7);

    // Comes after the lightmaps and both instance lists, which still match by the names of the
    // scene nodes.
    NamingAndRoomPasses();
    Progress(first, last, 9);
    scene.Clear();
    Progress(first, last, 10);
}

void LoadLevelScene(int level, int first, int last) {
    // Must come first: it closes the level archive and gives back the object slot, both of which
    // are taken anew below.
    ReleaseLevel();
    SelectArchive(nullptr);
    char archivePath[64];
    // The table's dataPath serves as the format string and takes the level number as its one
    // argument.
    std::snprintf(archivePath, sizeof archivePath, ArchiveRowOf(ArchiveId::Level).dataPath, level);
    OpenArchive(ArchiveId::Level, archivePath);

    GenFile levels;
    std::string levelsPath = "DATAS/GENs/LEVELS.GEN";
    if (!levels.Open(levelsPath) || !levels.HasSection("LEVEL", level)) {
        char message[64];
        std::snprintf(message, sizeof message, "No level %d in LEVELS.GEN", level);
        FatalError(0, message);
    }
    levels.SelectSection("LEVEL", level);
    std::string scenePath = levels.GetString("L_FILENAME").value_or(std::string());
    levels.Close();
    ReplaceExtension(scenePath, ".DB");

    SelectArchive(ARCHIVE_LEVEL);
    CSceneDb& scene = SharedSceneDb;
    try {
        OpenDataFile(scenePath, scene);
    } catch (const CException& error) {
        scene.Clear();
        FatalError(0, scenePath + ": " + error.what());
    }

    const int mode = (OptionFlags & 0x80) ? 2 : 1;
    LevelObject3D = SetDataDirectory(ArchiveSet[ARCHIVE_LEVEL], scenePath, mode);
    try {
        BuildLevelFromScene(scene, first, last);
    } catch (const CException& error) {
        // A failed build may leave the tables partly filled, so the scene and all level tables are
        // emptied before the fatal message.
        scene.Clear();
        ReleaseLevel();
        FatalError(0, scenePath + ": " + error.what());
    }
}

void RefitLevelInstanceTree() {
    RefitBoxTree(LevelInstanceBoxes, LevelInstanceTree);
}

// LoadLevelScene calls this even when no level is loaded, so every step has to cope with empty
// tables and a LevelObject3D of -1. Things tied to scene objects are let go first, while the nodes
// they refer to still exist.
void ReleaseLevel() {
    ClearCharacterMaps();
    KillSceneObjectSfx();
    FreeStuckBullets();
    FreeSceneObjectLights();
    ReleaseObject3D(LevelObject3D);
    LevelObject3D = -1;
    LevelLights.clear();
    LevelLights2.clear();
    LevelLightBoxes.clear();
    LevelLightNumbers.clear();
    LevelLightTree.reset();
    LevelHighestLight = -1;
    // The table of pointers is emptied before the map it points into; the lightmap pair below
    // follows the same order.
    LevelVertexColourTable.clear();
    LevelVertexColours.clear();
    LevelLightmapTable.clear();
    LevelLightmaps.clear();
    LevelInstanceBoxes.clear();
    LevelInstancePairs.clear();
    LevelInstanceTree.reset();
    // The parts hold pointers to meshes, so they are dropped before the library that owns the
    // meshes. The collision side does the same.
    ResetPartOwner(LevelRenderRoot);
    LevelMeshes.Clear();
    ResetPartOwner(LevelCollisionRoot);
    LevelCollisionMeshes.Clear();
    LevelPairs.clear();
    LevelLastPair.clear();
    RoomObjects.clear();
    RoomPortalObjects.clear();
    PortalTable.clear();
    RoomTable.clear();
    CloseArchive(ArchiveId::Level);
}

} // namespace Brask
