/*
 * Finds which collision and camera zones the current hero form stands in by running a vertical
 * segment through its position, first against a tree of instances and then against each
 * candidate's faces. The results go into both hero records alike, so either form can be asked
 * afterwards. UpdateHeroZones starts the list of names afresh and CheckSpecialMeshContacts may
 * append to it, so the appended name lasts only when that call comes second. PlaceZoneCamera acts
 * on the entry flag CheckSpecialMeshContacts leaves. The room test and the audience rating stand
 * apart from the zone walk.
 */
#include "game/session/hero_zones.h"

#include <cstring>
#include <string>

#include "engine/render/mesh_queries.h"
#include "engine/scene/box_tree.h"
#include "engine/scene/face_geometry.h"
#include "game/combat/character_combat.h"
#include "game/data/game_tables.h"
#include "game/data/level_zones.h"
// After the zones: its LevelName hides the scene's type of that name.
#include "game/data/level_files.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/view/cameras.h"
#include "game/view/hud.h"
#include "platform/system/game_random.h"

namespace Brask {

namespace {

using Zarngen::CVector3;

constexpr const char* FIRE_ZONE = "WT_EN_18A_ABJN [MESH]";
constexpr float METER_CHANCE = 25.0f;

Zarngen::CBoxTreeQuery ZoneQuery;
Zarngen::CBoxTreeQuery ZoneFaceQuery;

CVector3 ToLocal(const CollisionPart& instance, const CVector3& p) {
    // The world fields are refreshed before use. Position, rotation and scale are then undone in
    // that order: for an instance at x 100 with scale 2 and no rotation, a point at x 110 comes
    // out at 5.
    instance.UpdateWorld();
    CVector3 d, r;
    p.Sub(d, instance.worldPosition);
    Zarngen::QuatInverseRotate(r, instance.worldRotation, d);
    return r.Divide(r, instance.worldScale);
}

// True at the instance's first face that the segment crosses (either side).
bool Crosses(const CollisionPart& instance, const CVector3& start, const CVector3& end) {
    const CollisionMesh& record = *instance.mesh;
    if (!record.tree) return false;
    const CVector3 ls = ToLocal(instance, start);
    const CVector3 le = ToLocal(instance, end);
    const Zarngen::MeshFaces faces = Zarngen::FacesOf(record.mesh);
    ZoneFaceQuery.QuerySegment(record.tree, ls, le);
    for (std::uint16_t face : ZoneFaceQuery.results) {
        const Zarngen::FaceHit hit =
            Zarngen::IntersectFaceSegment(ls, le, faces, face, Zarngen::HIT_FRONT | Zarngen::HIT_BACK);
        if (hit.flags) return true;
    }
    return false;
}

// Calls visit for each crossed instance in query order until it answers false.
template <typename Visit> void WalkZones(const ZoneSet& set, Visit visit) {
    if (!set.tree || !IsCharacterSlot(CurrentHeroForm)) return;
    const CVector3& at = TabPerso[CurrentHeroForm].Pos;
    // Y grows downwards, so above is a subtraction: a hero at y 0 is tested from -100 to 30.
    const CVector3 start{at.x, at.y - ZONE_SEGMENT_ABOVE, at.z};
    const CVector3 end{at.x, at.y + ZONE_SEGMENT_BELOW, at.z};
    ZoneQuery.QuerySegment(set.tree, start, end);
    // The face query reuses its own list; copy the candidates first.
    const std::vector<std::uint16_t> candidates = ZoneQuery.results;
    for (std::uint16_t entry : candidates) {
        if (entry >= set.pairs.size()) continue;
        const CollisionPart* instance = set.pairs[entry].instance;
        if (!instance || !instance->mesh) continue;
        if (!Crosses(*instance, start, end)) continue;
        if (!visit(*instance)) return;
    }
}

void CopyName(char* out, const std::string& name) {
    // At most 31 bytes are copied and the rest is zeroed, so the stored name is terminated.
    const std::size_t n = name.size() < HERO_ZONE_NAME_SIZE - 1 ? name.size() : HERO_ZONE_NAME_SIZE - 1;
    std::memset(out, 0, HERO_ZONE_NAME_SIZE);
    std::memcpy(out, name.data(), n);
}

std::string UpperName(const std::string& name) {
    // Cutting here as CopyName does lets a long name still compare equal to its stored copy in
    // CheckSpecialMeshContacts.
    std::string n = name.substr(0, HERO_ZONE_NAME_SIZE - 1);
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return n;
}

void AppendZone(const std::string& name) {
    for (HeroRecord& r : HeroRecords) {
        if (r.ZoneCount < 0) r.ZoneCount = 0;
        if (r.ZoneCount >= HERO_ZONE_NAMES) continue;
        CopyName(r.Zone[r.ZoneCount], name);
        ++r.ZoneCount;
    }
}

bool EqualsNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

void UpdateHeroZones() {
    for (HeroRecord& r : HeroRecords) {
        r.ZoneCount = 0;
        r.InZone = 0;
    }
    WalkZones(ColZones, [](const CollisionPart& instance) {
        for (HeroRecord& r : HeroRecords)
            r.InZone = 1;
        AppendZone(UpperName(instance.name));
        // Stops at nine of the ten slots, which leaves one for the camera zone's name.
        return HeroRecords[0].ZoneCount < ZONE_NAMES_COLLECTED;
    });
}

void CheckSpecialMeshContacts() {
    for (HeroRecord& r : HeroRecords)
        r.CamZoneEntered = 0;
    WalkZones(CamZones, [](const CollisionPart& instance) {
        const std::string name = UpperName(instance.name);
        const HeroRecord& current = HeroRecords[CurrentHeroForm == 1 ? 1 : 0];
        // Only the first crossed camera zone counts, and staying in it is no new entry. CamZone is
        // kept outside all zones, so coming back to the same one is not an entry either.
        if (name == current.CamZone) return false;
        for (HeroRecord& r : HeroRecords) {
            CopyName(r.CamZone, name);
            r.CamNum = instance.tag;
            r.CamZoneEntered = 1;
        }
        AppendZone(name);
        if (name == FIRE_ZONE) PutOutCharacterFire(CurrentHeroForm);
        return false;
    });
}

void PlaceZoneCamera() {
    const HeroRecord& r = HeroRecords[CurrentHeroForm == 1 ? 1 : 0];
    if (r.CamZoneEntered == 0 || r.CamNum == -1) return;
    // A camera number outside the file's cameras moves nothing.
    if (r.CamNum < 0 || r.CamNum >= MAX_ZONE_CAMERAS || r.CamNum >= ZoneCameraCount) return;
    const ZoneCamera& e = ZoneCameras[r.CamNum];
    const std::size_t length = ::strnlen(r.CamZone, HERO_ZONE_NAME_SIZE);
    CameraRecord& c = TabCamera[ZONE_CAMERA];
    // Characters 10 and 13 of the zone name choose the camera. FIRE_ZONE has A at 10 and N at 13,
    // giving a static camera without auto zoom; a name too short for a test gets the turret or no
    // zoom.
    c.type = length > 10 && r.CamZone[10] == 'A' ? CT_STATIC : CT_TURRET;
    c.autoZoom = length > 13 && r.CamZone[13] == 'Z' ? 1 : 0;
    c.Frame().SetPosition(*Zarngen::RootTransform, e.position);
    c.position = e.position;
    // A turret camera keeps the rotation it had.
    if (c.type == CT_STATIC) {
        c.Frame().SetRotation(*Zarngen::RootTransform, e.rotation);
        c.glideRotation = e.rotation;
    }
    c.aimed = 0;
    c.fieldOfView = e.fieldOfView;
    c.targetFieldOfView = e.fieldOfView;
}

bool IsHeroInZone(int slot, int zone) {
    if (slot != 0 && slot != 1) return false;
    const HeroRecord& r = HeroRecords[slot];
    // -1 asks whether the hero is in a zone at all.
    if (zone == -1) return r.InZone == 1;
    if (r.InZone == 0) return false;
    if (zone < 0 || static_cast<std::size_t>(zone) >= ZoneIndex.size()) return false;
    const std::string& z = ZoneIndex[static_cast<std::size_t>(zone)];
    // The count is part of the saved head, so it is held to the array's size before indexing.
    const int count = r.ZoneCount < HERO_ZONE_NAMES ? r.ZoneCount : HERO_ZONE_NAMES;
    // A match anywhere within the name is enough, and case counts: the stored names are in
    // capitals.
    for (int i = 0; i < count; ++i)
        if (std::string_view(r.Zone[i], ::strnlen(r.Zone[i], HERO_ZONE_NAME_SIZE)).find(z) !=
            std::string_view::npos)
            return true;
    return false;
}

bool IsCharacterInRoom(int slot, int room) {
    if (!IsCharacterSlot(slot) || room < 0 || static_cast<std::size_t>(room) >= RoomIndex.size())
        return false;
    const Perso& p = TabPerso[slot];
    return EqualsNoCase(RoomIndex[static_cast<std::size_t>(room)],
                        std::string(p.Room, ::strnlen(p.Room, 3)).c_str());
}

void AddAudienceRating(int amount) {
    // Summed in 64 bits so that a large amount cannot overflow before the clamp; 95 plus 10 ends
    // at 100.
    std::int64_t rating = static_cast<std::int64_t>(GameTable[GAME_TABLE_AUDIENCE]) + amount;
    if (rating < 0) rating = 0;
    if (rating > 100) rating = 100;
    GameTable[GAME_TABLE_AUDIENCE] = static_cast<std::int32_t>(rating);
    AudienceMeterValue = GameTable[GAME_TABLE_AUDIENCE];
    // Drawn on every call, even when the rating did not change; the meter shows when the number,
    // scaled to 100, is 25 or less.
    const double r = static_cast<double>(platform::GameRandom()) / platform::GAME_RANDOM_MAX * 100.0;
    if (r <= METER_CHANCE) ShowAudienceMeter();
}

} // namespace Brask
