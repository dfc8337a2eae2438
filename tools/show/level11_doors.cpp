#include "tools/show/level11_doors.h"

#include <set>
#include <string>

#include "game/combat/door_sounds.h"
#include "tools/show/mesh_builder.h"

namespace BraskShow {

namespace {

constexpr float TILE = 200.0f;
constexpr float LEAF = 8.0f;            // a leaf's thickness
constexpr float GALLERY_WIDTH = 120.0f; // the gallery doors' size
constexpr float GALLERY_HEIGHT = 240.0f;
constexpr float NORTH_Z = -312.0f; // 2 in front of room CC's north wall
constexpr float SOUTH_Z = -1688.0f;

// The door sound models of the show's doors.
constexpr int SHOW_DOOR_MODELS[] = {0, 9};

} // namespace

const std::vector<ShowDoor>& Level11GalleryDoors() {
    static const std::vector<ShowDoor> doors = {
        {"CC_POR_CC", -950.0f, true},  {"CC_PBL_CC", -760.0f, true},  {"CC_PSE_CC", -570.0f, true},
        {"CC_PME1", -380.0f, true},    {"CC_PCL_CC", -190.0f, true},  {"CC_PAC_CC", 0.0f, true},
        {"CC_PCU1", 190.0f, true},     {"CC_PCD1", -950.0f, false},   {"CC_PSC_CC", -760.0f, false},
        {"CC_PSR_CC", -570.0f, false}, {"CC_PST_CC", -150.0f, false}, {"CC_PMI1", 40.0f, false},
        {"CC_PSD1", 230.0f, false},
    };
    return doors;
}

std::vector<const char*> Level11DoorSamples() {
    std::vector<const char*> samples;
    std::set<std::string> seen;
    auto add = [&](const char* name) {
        if (name && seen.insert(name).second) samples.push_back(name);
    };
    for (int model : SHOW_DOOR_MODELS)
        for (int event = 0; event < Brask::DOOR_SOUND_EVENTS; ++event)
            add(Brask::DoorSoundSample(model, event));
    add("doors/BUZZER_01_GLOB_1");
    add("audience_009");
    return samples;
}

void AddLevel11Doors(Zarngen::CSceneDb& db) {
    // Hinged at its node, it fills the opening on x = -1000 up to the lintel.
    MeshBuilder hinged(LEVEL11_HINGED_DOOR);
    hinged.Box({-LEAF / 2, -298.0f, 0.0f}, {LEAF / 2, 0.0f, 196.0f}, hinged.Material("DOOR_WOOD"), TILE);
    AddMeshNode(db, hinged, {LEVEL11_DOOR_HINGE[0], LEVEL11_DOOR_HINGE[1], LEVEL11_DOOR_HINGE[2]});

    // Studio doors standing against the walls, each at its left edge.
    for (const ShowDoor& door : Level11GalleryDoors()) {
        MeshBuilder leaf(door.name);
        const int material = leaf.Material(std::string(door.name).find("PC") == 3 ? "METAL" : "DOOR_WOOD");
        const float z0 = door.north ? -LEAF : 0.0f;
        leaf.Box({0.0f, -GALLERY_HEIGHT, z0}, {GALLERY_WIDTH, 0.0f, z0 + LEAF}, material, TILE);
        AddMeshNode(db, leaf, {door.x, 0.0f, door.north ? NORTH_Z : SOUTH_Z});
    }

    // A beam under room CC's ceiling that a hit can break.
    MeshBuilder beam("SM_POU_1");
    beam.Box({-700.0f, -480.0f, -1000.0f}, {-500.0f, -460.0f, -960.0f}, beam.Material("METAL"), TILE);
    AddMeshNode(db, beam, {0.0f, 0.0f, 0.0f});
}

} // namespace BraskShow
