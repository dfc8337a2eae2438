#include "tools/show/level11_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/material.h"
#include "game/data/level_scene.h"
#include "tools/show/bullets_content.h"
#include "tools/show/level11_doors.h"
#include "tools/show/level11_opponents.h"
#include "tools/show/level11_souls.h"
#include "tools/show/mesh_builder.h"
#include "tools/show/movement_course.h"

namespace BraskShow {

namespace {

using Zarngen::CSceneDb;
using Zarngen::DbLight;
using Zarngen::DbMaterial;
using Zarngen::DbNode;

constexpr float HEIGHT = 500.0f;    // floor at 0, ceiling at -HEIGHT
constexpr float WALL = 10.0f;       // each room's half of a wall
constexpr float DOOR_TOP = -300.0f; // top of the door openings
constexpr float SLAB = 20.0f;       // floor and ceiling thickness
constexpr float TILE = 200.0f;      // world units per texture repeat

struct Extent {
    float x0, x1, z0, z1;
};

// An opening in one of a room's walls: which wall, and its span along it.
enum class Side { West, East, South, North };
struct Opening {
    Side side;
    float from, to;
};

class SceneBuilder {
  public:
    LevelScene Take() {
        m_scene.db.Rebuild(0);
        return std::move(m_scene);
    }

    void Material(const std::string& name, const std::string& texture, TexturePattern pattern,
                  std::uint32_t colour, float transparency = 0.0f) {
        DbMaterial material;
        material.names[0] = name;
        material.colours[0] = 0xFFFFFFFF;
        material.colours[1] = 0xFFFFFFFF;
        material.transparency = transparency;
        material.flags = Zarngen::DBMAT_TILE;
        if (!texture.empty()) {
            material.names[2] = texture;
            m_scene.textures.push_back(TextureSpec{texture, pattern, colour,
                                                   static_cast<std::uint32_t>(m_scene.textures.size() + 1)});
        } else {
            material.colours[1] = 0xFF000000 | colour;
        }
        m_scene.db.materials[name] = material;
    }

    void Flags(const std::string& name, std::uint32_t flags) { m_scene.db.materials[name].flags |= flags; }

    // The mesh, and a node of the same name at the point (the origin) under the scene root.
    void Add(MeshBuilder& builder, const CVector3& at = {0.0f, 0.0f, 0.0f}) {
        AddMeshNode(m_scene.db, builder, at);
    }

    void Light(const std::string& name, const CVector3& at, std::uint32_t colour) {
        DbLight light;
        light.name = name;
        light.position = at;
        light.ambient = 0xFF202020;
        light.diffuse = 0xFF000000 | colour;
        light.specular = 0xFF000000;
        light.range = 1600.0f;
        light.intensity = 1.0f;
        light.flags = 0x8; // point light
        m_scene.db.lights[name] = light;
    }

  private:
    LevelScene m_scene;
};

// One wall of a room as boxes around its openings.
void AddWall(MeshBuilder& mesh, int material, const Extent& room, Side side,
             const std::vector<Opening>& openings) {
    const bool alongZ = side == Side::West || side == Side::East;
    const float start = alongZ ? room.z0 : room.x0;
    const float end = alongZ ? room.z1 : room.x1;
    auto box = [&](float a, float b, float top, float bottom) {
        if (b <= a) return;
        CVector3 lo{}, hi{};
        switch (side) {
        case Side::West:
            lo = {room.x0, top, a};
            hi = {room.x0 + WALL, bottom, b};
            break;
        case Side::East:
            lo = {room.x1 - WALL, top, a};
            hi = {room.x1, bottom, b};
            break;
        case Side::South:
            lo = {a, top, room.z0};
            hi = {b, bottom, room.z0 + WALL};
            break;
        case Side::North:
            lo = {a, top, room.z1 - WALL};
            hi = {b, bottom, room.z1};
            break;
        }
        mesh.Box(lo, hi, material, TILE);
    };
    float at = start;
    for (const Opening& o : openings) {
        if (o.side != side) continue;
        box(at, o.from, -HEIGHT, 0.0f);
        box(o.from, o.to, -HEIGHT, DOOR_TOP);
        at = o.to;
    }
    box(at, end, -HEIGHT, 0.0f);
}

// A light colour of 0: the room has no light of its own.
void AddRoom(SceneBuilder& scene, const std::string& code, const Extent& room,
             const std::vector<Opening>& openings, TexturePattern wallPattern, std::uint32_t wallColour,
             std::uint32_t floorColour, std::uint32_t lightColour) {
    scene.Material(code + "_FLOOR", code + "_Floor.tga", TexturePattern::Tiles, floorColour);
    scene.Material(code + "_WALL", code + "_Wall.tga", wallPattern, wallColour);
    scene.Material(code + "_CEIL", code + "_Ceiling.tga", TexturePattern::Plaster, 0xD8D4CC);

    MeshBuilder floor(code + "_PART1");
    floor.Box({room.x0, 0.0f, room.z0}, {room.x1, SLAB, room.z1}, floor.Material(code + "_FLOOR"), TILE);
    scene.Add(floor);

    MeshBuilder shell(code + "_PART2");
    const int wall = shell.Material(code + "_WALL");
    for (Side side : {Side::West, Side::East, Side::South, Side::North})
        AddWall(shell, wall, room, side, openings);
    shell.Box({room.x0, -HEIGHT - SLAB, room.z0}, {room.x1, -HEIGHT, room.z1}, shell.Material(code + "_CEIL"),
              TILE);
    scene.Add(shell);

    if (lightColour != 0)
        scene.Light(code + "_LIGHT", {(room.x0 + room.x1) / 2, -420.0f, (room.z0 + room.z1) / 2},
                    lightColour);
}

// A portal lines the opening between two rooms (a wall along x = at when
// alongZ, else along z = at): its box covers the opening, and its faces stay
// on the edges so that nothing stands in the way.
void AddPortal(SceneBuilder& scene, const std::string& name, const std::string& material, bool alongZ,
               float at, float from, float to) {
    MeshBuilder portal(name);
    const int m = portal.Material(material);
    const float a = from + 1.0f, b = to - 1.0f, top = DOOR_TOP + 1.0f;
    auto point = [&](float across, float along, float y) {
        return alongZ ? CVector3{at + across, y, along} : CVector3{along, y, at + across};
    };
    const float w = WALL;
    const CVector3 acrossAxis = alongZ ? CVector3{1, 0, 0} : CVector3{0, 0, 1};
    const CVector3 alongAxis{acrossAxis.z, 0, acrossAxis.x};
    portal.PlanarQuad({point(-w, a, top), point(w, a, top), point(w, a, 0.0f), point(-w, a, 0.0f)}, alongAxis,
                      m, TILE);
    portal.PlanarQuad({point(-w, b, top), point(w, b, top), point(w, b, 0.0f), point(-w, b, 0.0f)},
                      CVector3{-alongAxis.x, 0, -alongAxis.z}, m, TILE);
    portal.PlanarQuad({point(-w, a, top), point(w, a, top), point(w, b, top), point(-w, b, top)}, {0, 1, 0},
                      m, TILE);
    scene.Add(portal);
}

// Posts and a lintel around an opening, standing out of the wall on both sides.
void AddDoorFrame(SceneBuilder& scene, const std::string& name, bool alongZ, float at, float from, float to) {
    MeshBuilder frame(name);
    const int m = frame.Material("DOOR_WOOD");
    const float depth = WALL + 4.0f, post = 15.0f;
    auto box = [&](float a0, float a1, float top, float bottom) {
        if (alongZ)
            frame.Box({at - depth, top, a0}, {at + depth, bottom, a1}, m, TILE);
        else
            frame.Box({a0, top, at - depth}, {a1, bottom, at + depth}, m, TILE);
    };
    box(from - post, from, DOOR_TOP, 0.0f);
    box(to, to + post, DOOR_TOP, 0.0f);
    box(from - post, to + post, DOOR_TOP - post, DOOR_TOP);
    scene.Add(frame);
}

} // namespace

LevelScene BuildLevel11Scene() {
    SceneBuilder scene;
    const Extent aa{-2200.0f, -1000.0f, -2900.0f, -1700.0f};
    const Extent bb{-1000.0f, 400.0f, -2900.0f, -1700.0f};
    const Extent cc{-1000.0f, 400.0f, -1700.0f, -300.0f};
    const float doorAB[2] = {-2400.0f, -2200.0f}; // along z, on x = -1000
    const float doorBC[2] = {-400.0f, -200.0f};   // along x, on z = -1700

    // Room SU, the green yard below the fog layer, behind an opening of CC along x, on z = -300.
    const Extent su{-1000.0f, 400.0f, -300.0f, 500.0f};
    const float doorCS[2] = {0.0f, 200.0f};

    // The opening in AA's north wall holds the reflecting object AA_MIR2 (level11_mirror.h).
    const float mirrorAA[2] = {-1350.0f, -1150.0f};
    AddRoom(scene, "AA", aa,
            {{Side::East, doorAB[0], doorAB[1]},
             {Side::North, LEVEL11_WAY_OUT[0], LEVEL11_WAY_OUT[1]},
             {Side::North, mirrorAA[0], mirrorAA[1]}},
            TexturePattern::Panels, 0x6E8CB4, 0xB0A890, 0xFFE8C8);
    AddRoom(scene, "BB", bb, {{Side::West, doorAB[0], doorAB[1]}, {Side::North, doorBC[0], doorBC[1]}},
            TexturePattern::Bricks, 0xA05A46, 0x8C8C8C, 0xFFFFFF);
    AddRoom(scene, "CC", cc, {{Side::South, doorBC[0], doorBC[1]}, {Side::North, doorCS[0], doorCS[1]}},
            TexturePattern::Panels, 0x5A9664, 0x9C8C70, 0xC8D8FF);
    // Room SU: every node of it gets the green tint of the fog layer at y = -740.
    AddRoom(scene, "SU", su, {{Side::South, doorCS[0], doorCS[1]}}, TexturePattern::Tiles, 0x6E7868, 0x7C8470,
            0xD0FFD0);

    scene.Material("DOOR_WOOD", "Door_Wood.tga", TexturePattern::Wood, 0x8C5A32);
    scene.Material("MIRROR", "Mirror.tga", TexturePattern::Mirror, 0xC8D2DC);
    scene.Material("METAL", "Metal.tga", TexturePattern::Metal, 0x9098A0);
    scene.Material("STAGE", "Stage.tga", TexturePattern::Wood, 0x64463C);
    scene.Material("INVISIBLE", "", TexturePattern::Plaster, 0x000000, 1.0f);
    // A lightmap is a second texture modulating the surface's own.
    scene.Material("AA_LIGHTMAP", "AA_Lightmap.tga", TexturePattern::LightPool, 0xFFF0D8);
    scene.Flags("AA_LIGHTMAP", Zarngen::MF_SECOND_TEXTURE);

    // The corridor EX behind AA's west wall, the way between the levels: lit by AA's light, its
    // materials after all the others so that theirs keep their textures.
    const Extent ex{LEVEL11_WAY_OUT[0] - 60.0f, LEVEL11_WAY_OUT[1] + 60.0f, aa.z1, aa.z1 + 500.0f};
    AddRoom(scene, LEVEL11_WAY_ROOM, ex, {{Side::South, LEVEL11_WAY_OUT[0], LEVEL11_WAY_OUT[1]}},
            TexturePattern::Bricks, 0x46505A, 0x605850, 0);
    AddPortal(scene, std::string("AA_ENC_") + LEVEL11_WAY_ROOM, "AA_WALL", false, aa.z1, LEVEL11_WAY_OUT[0],
              LEVEL11_WAY_OUT[1]);

    AddPortal(scene, "AA_ENC_BB", "AA_WALL", true, aa.x1, doorAB[0], doorAB[1]);
    AddDoorFrame(scene, "AA_TRM1", true, aa.x1, doorAB[0], doorAB[1]);
    AddPortal(scene, "BB_MEU_CC", "BB_WALL", false, bb.z1, doorBC[0], doorBC[1]);
    AddPortal(scene, "CC_ENC_SU", "CC_WALL", false, cc.z1, doorCS[0], doorCS[1]);

    MeshBuilder mirror("AA_MIR1");
    mirror.Box({-1800.0f, -350.0f, aa.z1 - WALL - 2.0f}, {-1400.0f, -100.0f, aa.z1 - WALL},
               mirror.Material("MIRROR"), 400.0f);
    scene.Add(mirror);

    // The level's copy of the reflecting object: named after it, so that its letters "MI" make it a
    // mirror that the aim laser bounces on, and the object's playback hides it and carries it along
    // (its node stands where the object's bone does, at the glass's centre). Keeps the hero from
    // walking through the glass.
    const CVector3 glassCentre{0.5f * (mirrorAA[0] + mirrorAA[1]), 0.5f * DOOR_TOP, aa.z1 - WALL};
    MeshBuilder glassCopy("AA_MIR2");
    glassCopy.Box({mirrorAA[0] - glassCentre.x, DOOR_TOP - glassCentre.y, 4.0f},
                  {mirrorAA[1] - glassCentre.x, -glassCentre.y, WALL}, glassCopy.Material("INVISIBLE"), TILE);
    scene.Add(glassCopy, glassCentre);

    MeshBuilder stage("BB_DEC1");
    stage.BevelledSlab({-200.0f, -40.0f, -2800.0f}, {300.0f, 0.0f, -2400.0f}, 10.0f, stage.Material("STAGE"),
                       TILE);
    scene.Add(stage);

    // Keeps the hero off the stage.
    MeshBuilder barrier("BB_CCC1");
    barrier.Box({-210.0f, -200.0f, -2405.0f}, {310.0f, 0.0f, -2395.0f}, barrier.Material("INVISIBLE"), TILE);
    scene.Add(barrier);

    // Keeps the hero out of the yard.
    MeshBuilder yardBarrier("CC_CCC2");
    yardBarrier.Box({doorCS[0], DOOR_TOP, cc.z1 - 2.0f * WALL}, {doorCS[1], 0.0f, cc.z1 - WALL},
                    yardBarrier.Material("INVISIBLE"), TILE);
    scene.Add(yardBarrier);

    // A crate drawn with the second fog mode while the view has fog.
    MeshBuilder crate("CC_NFZ1");
    crate.Box({200.0f, -120.0f, -600.0f}, {320.0f, 0.0f, -480.0f}, crate.Material("DOOR_WOOD"), TILE);
    scene.Add(crate);

    MeshBuilder column("CC_DEC1");
    column.Cylinder({-300.0f, 0.0f, -1000.0f}, 60.0f, -HEIGHT, 0.0f, 16, column.Material("METAL"), TILE);
    scene.Add(column);

    // A lamp hanging from the ceiling: seen, never touched.
    MeshBuilder lamp("CC_TOI1");
    const int metal = lamp.Material("METAL");
    lamp.Cylinder({100.0f, 0.0f, -700.0f}, 6.0f, -HEIGHT, -380.0f, 8, metal, TILE);
    lamp.BevelledSlab({60.0f, -380.0f, -740.0f}, {140.0f, -340.0f, -660.0f}, 12.0f, metal, TILE);
    scene.Add(lamp);

    MeshBuilder glass = BreakableGlass();
    scene.Add(glass);
    for (MeshBuilder& course : BuildMovementCourse())
        scene.Add(course);
    LevelScene level = scene.Take();
    AddLevel11Doors(level.db);
    AddLevel11OpponentWall(level.db);
    AddLevel11SoulGate(level.db);
    level.db.Rebuild(0);
    SetPlanarLightmap(level.db.nodes["AA_PART1"], level.db.meshes["AA_PART1"], "AA_LIGHTMAP");
    // With lightmap lighting, the nodes without a lightmap are lit by the lights.
    for (auto& [name, node] : level.db.nodes)
        if (!node.meshName.empty())
            node.flags |= node.listF.empty() ? Brask::NODE_LIGHT_LIT : Brask::NODE_LIGHTMAPPED;
    for (const char* name : {"CC_PART1", "CC_PART2"})
        SetVertexColourRamp(level.db.nodes[name], level.db.meshes[name], 0xFF6080C0, 0xFFFFE0A0);
    return level;
}

void SetPlanarLightmap(DbNode& node, const Zarngen::DbMesh& mesh, const std::string& material) {
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!mesh.positions.empty()) {
        x0 = x1 = mesh.positions[0].x;
        z0 = z1 = mesh.positions[0].z;
    }
    for (const CVector3& p : mesh.positions) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        z0 = std::min(z0, p.z);
        z1 = std::max(z1, p.z);
    }
    const float sx = x1 > x0 ? 1.0f / (x1 - x0) : 0.0f, sz = z1 > z0 ? 1.0f / (z1 - z0) : 0.0f;
    node.listF.clear();
    for (std::uint16_t index : mesh.faceIndices) {
        const CVector3& p = mesh.positions[index];
        node.listF.push_back(Zarngen::DbPair{(p.x - x0) * sx, (p.z - z0) * sz});
    }
    node.listG = {material};
    node.listH.assign(mesh.faceCount, 0);
}

void SetVertexColourRamp(DbNode& node, const Zarngen::DbMesh& mesh, std::uint32_t from, std::uint32_t to) {
    float x0 = 0, x1 = 0;
    if (!mesh.positions.empty()) x0 = x1 = mesh.positions[0].x;
    for (const CVector3& p : mesh.positions) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
    }
    node.listE.clear();
    for (std::uint32_t v = 0; v < mesh.vertexCount && v < mesh.positions.size(); ++v) {
        const float t = x1 > x0 ? (mesh.positions[v].x - x0) / (x1 - x0) : 0.0f;
        std::uint32_t colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float a = static_cast<float>((from >> shift) & 0xFF),
                        b = static_cast<float>((to >> shift) & 0xFF);
            colour |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
        }
        node.listE.push_back(colour);
    }
}

namespace {

const Extent kRooms[3] = {
    {-2200.0f, -1000.0f, -2900.0f, -1700.0f},
    {-1000.0f, 400.0f, -2900.0f, -1700.0f},
    {-1000.0f, 400.0f, -1700.0f, -300.0f},
};
const char* const kRoomCodes[3] = {"AA", "BB", "CC"};

void AddZoneBox(CSceneDb& db, const std::string& name, const Extent& room) {
    MeshBuilder zone(name);
    zone.Box({room.x0 + WALL, -HEIGHT, room.z0 + WALL}, {room.x1 - WALL, 0.0f, room.z1 - WALL},
             zone.Material("ZONE"), TILE);
    AddMeshNode(db, zone, {0.0f, 0.0f, 0.0f});
}

} // namespace

CSceneDb BuildLevel11ColZones() {
    CSceneDb db;
    for (int i = 0; i < 3; ++i)
        AddZoneBox(db, std::string("ZN_") + kRoomCodes[i] + "_01", kRooms[i]);
    db.Rebuild(0);
    return db;
}

CSceneDb BuildLevel11CamZones() {
    CSceneDb db;
    for (int i = 0; i < 3; ++i) {
        const Extent& room = kRooms[i];
        AddZoneBox(db, std::string("CZ_") + kRoomCodes[i] + "_01", room);
        Zarngen::DbCamera camera;
        camera.name = std::string(kRoomCodes[i]) + "_CAM01";
        camera.position = {room.x0 + 60.0f, -400.0f, room.z0 + 60.0f};
        // Turned an eighth of a turn about the vertical, into the room.
        camera.rotation = {0.0f, 0.38268343f, 0.0f, 0.92387953f};
        camera.fieldOfView = 1.2f;
        camera.nearPlane = 10.0f;
        camera.farPlane = 20000.0f;
        db.cameras[camera.name] = camera;
    }
    db.Rebuild(0);
    return db;
}

} // namespace BraskShow
