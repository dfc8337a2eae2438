/*
 * Loads a level's collision zones and camera zones from scene files into two global zone sets. A
 * load clears its set, reads the file into SharedSceneDb, builds meshes, instances, boxes and
 * pairs from it, then makes the box tree and empties the shared scene for its next user. The
 * camera load converts the file's cameras first, because its zones are then tied to them by
 * letters in their names.
 */
#include "game/data/level_zones.h"

#include <cctype>

#include "engine/core/exception.h"
#include "engine/render/camera.h"
#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/data/level_scene_build.h"
#include "game/data/picture.h"

namespace Brask {

using namespace Zarngen;

ZoneSet ColZones;
ZoneSet CamZones;
ZoneCamera ZoneCameras[MAX_ZONE_CAMERAS];
int ZoneCameraCount = 0;

namespace {

constexpr float kPi = 3.14159265358979f;

// The zone list holds bare pointers into root.parts, so it is emptied before the parts it points
// to.
void ClearZoneSet(ZoneSet& set) {
    set.boxes.clear();
    set.pairs.clear();
    set.zones.clear();
    set.meshes.Clear();
    ResetPartOwner(set.root);
    set.tree.reset();
    set.file.clear();
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The length test comes first: a name too short at its position counts as no match, and compare is
// not asked for a start beyond the end, where it would throw.
bool SameLetters(const std::string& a, std::size_t atA, const std::string& b, std::size_t atB) {
    return a.size() >= atA + 2 && b.size() >= atB + 2 && a.compare(atA, 2, b, atB, 2) == 0;
}

// Reads the file into the shared scene; false when it does not exist.
bool ReadZoneFile(const std::string& path) {
    SelectArchive(ARCHIVE_LEVEL);
    if (GetFileSize(path) == 0) return false;
    try {
        OpenDataFile(path, SharedSceneDb);
    } catch (const CException& error) {
        SharedSceneDb.Clear();
        FatalError(0, path + ": " + error.what());
    }
    return true;
}

// Library, instances, boxes, pairs and zone list of the shared scene.
void BuildZoneSet(ZoneSet& set, const std::string& path) {
    try {
        BuildCollisionMeshes(SharedSceneDb, set.meshes);
    } catch (const CException& error) {
        SharedSceneDb.Clear();
        ClearZoneSet(set);
        FatalError(0, path + ": " + error.what());
    }
    BuildCollisionInstances(SharedSceneDb, set.meshes, set.root);
    BuildInstanceBoxes(set.root, set.boxes, set.pairs);
    for (CollisionPart& part : set.root.parts)
        set.zones.push_back(&part);
    set.file = path;
}

void FinishZoneSet(ZoneSet& set) {
    if (!set.boxes.empty()) BuildBoxTreeFromBoxes(set.boxes, set.tree, LEVEL_TREE_LEAF);
    SharedSceneDb.Clear();
}

} // namespace

void ClearColZone() {
    ClearZoneSet(ColZones);
}

void ClearCamZone() {
    ClearZoneSet(CamZones);
    ZoneCameraCount = 0;
}

int LoadColZone(const std::string& path) {
    ClearColZone();
    if (!ReadZoneFile(path)) return 0;
    BuildZoneSet(ColZones, path);
    FinishZoneSet(ColZones);
    return 1;
}

int LoadCamZone(const std::string& path) {
    ClearCamZone();
    if (!ReadZoneFile(path)) return 0;
    for (const auto& [key, record] : SharedSceneDb.cameras) {
        // Cameras beyond the 180th are dropped, so a zone meant for one of them finds no match.
        if (ZoneCameraCount == MAX_ZONE_CAMERAS) break;
        CCamera camera;
        CCamera::SetFromDb(record, camera);
        ZoneCamera& entry = ZoneCameras[ZoneCameraCount++];
        entry.name = Upper(record.name.empty() ? key : record.name);
        camera.frame.GetPosition(entry.position, *RootTransform);
        camera.frame.GetRotation(entry.rotation, *RootTransform);
        // The angle turns from radians into degrees: about 1.0472 becomes 60.
        entry.fieldOfView = camera.fieldOfView * 180.0f / kPi;
    }
    BuildZoneSet(CamZones, path);
    for (CollisionPart* zone : CamZones.zones) {
        const std::string name = Upper(zone->name);
        zone->tag = -1;
        // Characters 3-4 of the zone must equal 0-1 of the camera, and 6-7 must agree in both, so
        // zone "CZ_AB_12" takes camera "AB_CM_12". The loop does not stop at a match: with
        // several, the last camera wins, and with none the tag stays -1.
        for (int i = 0; i < ZoneCameraCount; ++i)
            if (SameLetters(ZoneCameras[i].name, 0, name, 3) && SameLetters(ZoneCameras[i].name, 6, name, 6))
                zone->tag = i;
    }
    FinishZoneSet(CamZones);
    return 1;
}

} // namespace Brask
