// Segment queries over the level collision index, the TV cameras and the
// characters' posed bodies.
#include "game/session/ray_queries.h"

#include <cmath>
#include <cstring>

#include "engine/core/matrix3.h"
#include "engine/render/mesh_queries.h"
#include "engine/render/segment_face_query.h"
#include "engine/scene/box_tree.h"
#include "engine/scene/face_geometry.h"
#include "engine/scene/point_geometry.h"
#include "game/data/level_scene.h"
#include "game/session/characters.h"
#include "game/session/movement.h"
#include "game/session/perso.h"
#include "game/view/views.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;

// The queries that report a hit write it here, and each such call overwrites the last one. Callers
// must therefore read or copy the record before the next query, as RayHitsSceneOrCharacter does.
// The SegmentHits functions leave it untouched.
RayHitRecord RayHit;

namespace {

constexpr std::uint32_t TAG_POR = 0x10;
constexpr std::uint32_t FRONT = Zarngen::HIT_FRONT;
constexpr std::uint32_t BOTH_SIDES = Zarngen::HIT_FRONT | Zarngen::HIT_BACK;
constexpr int TV_CAMERAS = 110;

Zarngen::CBoxTreeQuery InstanceQuery;
Zarngen::CBoxTreeQuery FaceQuery;
Zarngen::CSegmentFaceQuery BodyQuery;

float Length(const CVector3& v) {
    return std::sqrt(v.LengthSquared());
}

float Distance(const CVector3& a, const CVector3& b) {
    CVector3 d;
    return Length(a.Sub(d, b));
}

// The buffer is zeroed first and at most RAY_NAME_SIZE - 1 bytes are copied, so a longer name is
// cut and the last byte stays 0.
void CopyName(const std::string& name) {
    std::memset(RayHit.name, 0, sizeof RayHit.name);
    std::memcpy(RayHit.name, name.data(), std::min(name.size(), RAY_NAME_SIZE - 1));
}

// Resets the point, kind, object and face but not the name, distance, tag or instance, which may
// still belong to an earlier hit. Test kind before using those.
void ClearHit() {
    RayHit.point.Clear();
    RayHit.kind = RAY_NONE;
    RayHit.object = 0;
    RayHit.face = 0;
}

// A point of the world in the instance's frame, and back.
CVector3 ToLocal(const CollisionPart& instance, const CVector3& p) {
    // The world position, rotation and scale are read just below, so they are refreshed first. The
    // steps undo ToWorld in reverse order: subtract the position, turn back, then divide by the
    // scale.
    instance.UpdateWorld();
    CVector3 d, r;
    p.Sub(d, instance.worldPosition);
    Zarngen::QuatInverseRotate(r, instance.worldRotation, d);
    return r.Divide(r, instance.worldScale);
}

CVector3 ToWorld(const CollisionPart& instance, const CVector3& p) {
    instance.UpdateWorld();
    CVector3 s, r;
    p.Scale(s, instance.worldScale);
    Zarngen::QuatRotate(r, instance.worldRotation, s);
    return r.Add(r, instance.worldPosition);
}

// The best crossing of a search.
struct Crossing {
    const CollisionPart* instance = nullptr;
    // Held in the instance's own frame; ReportLevelHit converts it to world space.
    CVector3 point{};
    int object = 0;
    int face = 0;
    float distance = 0.0f;
};

// One instance's faces against the local segment; true when the search ends.
bool SearchInstance(const CollisionPart& instance, int object, const CVector3& start, const CVector3& end,
                    std::uint32_t sides, bool first, Crossing& best, bool& found) {
    const CollisionMesh& record = *instance.mesh;
    const CVector3 ls = ToLocal(instance, start);
    const CVector3 le = ToLocal(instance, end);
    const Zarngen::MeshFaces faces = Zarngen::FacesOf(record.mesh);
    // The tree narrows the mesh to candidate faces, and the exact test below decides. Both use the
    // segment in the instance's frame, where the tree and the faces are stored.
    FaceQuery.QuerySegment(record.tree, ls, le);
    for (std::uint16_t face : FaceQuery.results) {
        const Zarngen::FaceHit hit = Zarngen::IntersectFaceSegment(ls, le, faces, face, sides);
        if (!hit.flags) continue;
        const float d = Distance(ls, hit.point);
        // In first mode any crossing is taken and the search ends, so it need not be the nearest.
        // Otherwise an equal distance also replaces the best, so the later face wins a tie.
        if (first || d <= best.distance) {
            best = Crossing{&instance, hit.point, object, face, d};
            found = true;
            if (first) return true;
        }
    }
    return false;
}

// Leaves a level crossing in RayHit.
void ReportLevelHit(const Crossing& best) {
    // Needs a crossing that was really found, because the instance pointer is dereferenced without
    // a test.
    CopyName(best.instance->name);
    RayHit.kind = RAY_LEVEL;
    RayHit.point = ToWorld(*best.instance, best.point);
    RayHit.object = best.object;
    RayHit.face = best.face;
    RayHit.distance = best.distance;
    RayHit.tag = best.instance->tag;
    RayHit.instance = best.instance;
}

// Walks the instances whose boxes the tree returns and hands each one to SearchInstance. With
// first set, it stops at the first crossing; with report unset, RayHit is neither cleared nor
// filled and just the 0 or 1 comes back. Without an instance tree the answer is 0.
int SearchLevel(const CVector3& start, const CVector3& end, std::uint32_t tags, std::uint32_t sides,
                bool first, bool report) {
    Crossing best;
    // The full segment length is the starting bound.
    best.distance = Distance(start, end);
    if (report) ClearHit();
    bool found = false;
    if (LevelInstanceTree) {
        InstanceQuery.QuerySegment(LevelInstanceTree, start, end);
        for (std::uint16_t entry : InstanceQuery.results) {
            if (entry >= LevelInstancePairs.size()) continue;
            const CollisionPair& pair = LevelInstancePairs[entry];
            const CollisionPart* instance = pair.instance;
            if (!instance || !instance->mesh || !instance->mesh->tree) continue;
            // Every requested bit must be present, not just one. When TAG_COL | TAG_POR is asked
            // for, an instance tagged with TAG_COL alone is skipped.
            if ((static_cast<std::uint32_t>(instance->tag) & tags) != tags) continue;
            if (SearchInstance(*instance, pair.position, start, end, sides, first, best, found)) break;
        }
    }
    if (!found) return 0;
    if (report) {
        ReportLevelHit(best);
    }
    return 1;
}

// Slots start at 0, so passing -1 as excluded leaves nobody out.
bool QualifiesAny(int slot, int excluded) {
    return slot != excluded && IsCharacterActive(TabPerso[slot]);
}

// The bodies of the slots the filter accepts, nearest crossing first.
template <typename Filter> int SearchBodies(const CVector3& start, const CVector3& end, Filter accept) {
    float best = Distance(start, end);
    ClearHit();
    RayHit.distance = 0.0f;
    int bestSlot = -1;
    int bestFace = 0;
    CVector3 bestPoint{};
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        if (!accept(slot)) continue;
        const Perso& p = TabPerso[slot];
        const Zarngen::MeshPart* body = CharacterBodyPart(p);
        if (!body) continue;
        BodyQuery.FindCrossings(p.Root, *body->mesh, start, end, BOTH_SIDES);
        for (const Zarngen::SegmentFaceHit& hit : BodyQuery.hits) {
            const int face = hit.face;
            // The mask can hide a face only if it covers it. With MeshCount 500, face 499 counts
            // only when MeshMask[499] is 1, while face 500 always counts. The range tests come
            // first, so the mask is not read past its 900 entries.
            const bool shown = face >= p.MeshCount || face >= MAX_MESH_MASK || p.MeshMask[face] == 1;
            if (!shown) continue;
            const float d = Distance(start, hit.point);
            if (d <= best) {
                best = d;
                bestSlot = slot;
                bestFace = face;
                bestPoint = hit.point;
            }
        }
    }
    if (bestSlot < 0) return 0;
    Perso& p = TabPerso[bestSlot];
    // The body part cannot be null here: bestSlot is set only after the loop has found one for
    // that slot.
    const Zarngen::CRenderMesh& mesh = *CharacterBodyPart(p)->mesh;
    RayHit.kind = RAY_CHARACTER;
    RayHit.point = bestPoint;
    RayHit.object = bestSlot;
    RayHit.face = bestFace;
    RayHit.distance = best;
    RayHit.instance = nullptr;
    // Copies a fixed number of bytes, so RAY_NAME_SIZE must not exceed the 32 bytes of
    // Perso::Name. The next line ends a name that fills the whole buffer.
    std::memcpy(RayHit.name, p.Name, RAY_NAME_SIZE);
    RayHit.name[RAY_NAME_SIZE - 1] = 0;
    // Cleared first so that a failed range check below leaves no bone from an earlier hit.
    RayHit.node = nullptr;
    RayHit.nodeName.clear();
    RayHit.nodeIndex = -1;
    // Each face has three consecutive vertex indexes, so face 7 starts at entry 21. The bone of
    // its first corner stands for the whole face.
    const std::size_t corner = static_cast<std::size_t>(bestFace) * 3;
    if (corner < mesh.faces.size()) {
        const std::uint16_t vertex = mesh.faces[corner];
        if (vertex < mesh.vertexBones.size()) {
            const std::size_t node = mesh.vertexBones[vertex];
            if (node < p.Root.parts.size()) {
                // Points into the character's own bone list, so it must not be used after that
                // list is rebuilt.
                RayHit.node = &p.Root.parts[node];
                RayHit.nodeName = RayHit.node->name;
                RayHit.nodeIndex = static_cast<int>(node);
            }
        }
    }
    return 1;
}

} // namespace

int RayHitsScene(const CVector3& start, const CVector3& end) {
    return SearchLevel(start, end, TAG_COL, FRONT, false, true);
}

int RayHitsVisibleScene(const CVector3& start, const CVector3& end) {
    return SearchLevel(start, end, TAG_COL | TAG_DISP, FRONT, false, true);
}

int RayHitsPortalScene(const CVector3& start, const CVector3& end) {
    return SearchLevel(start, end, TAG_COL | TAG_POR, FRONT, false, true);
}

int RayHitsSceneTwoSided(const CVector3& start, const CVector3& end) {
    return SearchLevel(start, end, TAG_COL, BOTH_SIDES, false, true);
}

// Reports the first crossing met in tree order, which may not be the nearest one.
int RayHitsSceneAnyFace(const CVector3& start, const CVector3& end) {
    return SearchLevel(start, end, TAG_COL, FRONT, true, true);
}

bool SegmentHitsScene(const CVector3& a, const CVector3& b) {
    return SearchLevel(a, b, TAG_COL, FRONT, true, false) != 0;
}

bool SegmentHitsSceneTwoSided(const CVector3& a, const CVector3& b) {
    return SearchLevel(a, b, TAG_COL, BOTH_SIDES, true, false) != 0;
}

// Tests the faces already gathered in ContactFaceList instead of searching the tree, so the list
// must be filled for this area beforehand.
int RayHitsNearbyFaces(const CVector3& start, const CVector3& end) {
    Crossing best;
    best.distance = Distance(start, end);
    ClearHit();
    bool found = false;
    const CollisionPart* localOf = nullptr;
    CVector3 ls{}, le{};
    Zarngen::MeshFaces faces;
    for (const ContactFace& entry : ContactFaceList) {
        const CollisionPart* instance = entry.instance;
        if (!instance || !instance->mesh || !(instance->tag & TAG_COL)) continue;
        // Consecutive entries of one instance share the converted segment and face view. The order
        // of the list affects the cost, not the correctness of the conversion.
        if (instance != localOf) {
            localOf = instance;
            ls = ToLocal(*instance, start);
            le = ToLocal(*instance, end);
            faces = Zarngen::FacesOf(instance->mesh->mesh);
        }
        const Zarngen::FaceHit hit = Zarngen::IntersectFaceSegment(ls, le, faces, entry.face, FRONT);
        if (!hit.flags) continue;
        const float d = Distance(ls, hit.point);
        if (d <= best.distance) {
            best = Crossing{instance, hit.point, entry.object, entry.face, d};
            found = true;
        }
    }
    if (!found) return 0;
    ReportLevelHit(best);
    return 1;
}

// Returns the first camera in list order within CAMERA_HIT_RANGE of the segment, not the nearest.
// RayHit.distance stays the full segment length, hit or miss.
int RayHitsCameraList(std::span<const CameraPoint> cameras, const CVector3& start, const CVector3& end) {
    ClearHit();
    RayHit.distance = Distance(start, end);
    for (const CameraPoint& camera : cameras) {
        if (camera.type != 0 && camera.type != 1 && camera.type != 2 && camera.type != 4) continue;
        if (!Zarngen::PointNearSegment(start, end, camera.position, CAMERA_HIT_RANGE)) continue;
        RayHit.kind = RAY_CAMERA;
        RayHit.object = camera.index;
        RayHit.face = 0;
        RayHit.point = camera.position;
        RayHit.instance = nullptr;
        CopyName("Camera");
        return 1;
    }
    return 0;
}

int RayHitsCamera(const CVector3& start, const CVector3& end) {
    CameraPoint cameras[TV_CAMERAS];
    std::size_t count = 0;
    for (int n = 0; n < TV_CAMERAS; ++n) {
        CameraPoint& c = cameras[count];
        c.index = n;
        // The count moves on only when the camera exists, so a failed entry is reused and the list
        // has no gaps. If camera 0 is missing and camera 1 exists, cameras[0] holds index 1.
        if (GetTvCameraPoint(n, c.type, c.position)) ++count;
    }
    return RayHitsCameraList(std::span<const CameraPoint>(cameras, count), start, end);
}

// Checks that the last hit still refers to the current level before handing it out. The stored
// pointer is compared with the address of the part at that position before it is dereferenced, so
// one left from a replaced list is rejected. The face checks let callers index facePlanes
// directly.
const CollisionPart* LastHitInstance() {
    if (RayHit.kind != RAY_LEVEL || !RayHit.instance || RayHit.object < 0) return nullptr;
    const auto at = static_cast<std::size_t>(RayHit.object);
    if (at >= LevelCollisionRoot.parts.size() || &LevelCollisionRoot.parts[at] != RayHit.instance)
        return nullptr;
    const CollisionPart* instance = RayHit.instance;
    if (!instance->mesh || static_cast<std::size_t>(RayHit.face) >= instance->mesh->mesh.faceCount ||
        static_cast<std::size_t>(RayHit.face) >= instance->mesh->mesh.facePlanes.size())
        return nullptr;
    return instance;
}

// The body is the second part that has a mesh; parts without one are not counted. For the sequence
// none, A, none, B it returns B, and with fewer than two meshes it returns null.
const Zarngen::MeshPart* CharacterBodyPart(const Perso& perso) {
    int seen = 0;
    for (const Zarngen::MeshPart& part : perso.Second.parts) {
        if (!part.mesh) continue;
        if (++seen == 2) return &part;
    }
    return nullptr;
}

int RayHitsCharacter(int slot, const CVector3& start, const CVector3& end) {
    // The slot is only compared, not used as an index, so an invalid one simply matches nobody.
    return SearchBodies(start, end, [slot](int i) { return i == slot && IsCharacterActive(TabPerso[i]); });
}

int RayHitsAnyCharacter(int excluded, const CVector3& start, const CVector3& end) {
    return SearchBodies(start, end, [excluded](int i) { return QualifiesAny(i, excluded); });
}

int RayHitsHostileCharacter(int attacker, const CVector3& start, const CVector3& end) {
    // TabPerso is indexed with the attacker below, so a bad slot must leave here, with the hit
    // cleared.
    if (!IsCharacterSlot(attacker)) {
        ClearHit();
        return 0;
    }
    const Perso& a = TabPerso[attacker];
    return SearchBodies(
        start, end, [&a, attacker](int i) { return QualifiesAny(i, attacker) && IsHostile(a, TabPerso[i]); });
}

int RayHitsSceneOrCharacter(int excluded, const CVector3& start, CVector3& end) {
    const int level = RayHitsScene(start, end);
    // Shortening the segment to the wall keeps characters behind it from being hit. The caller's
    // end stays at the wall even when a character is hit in front of it.
    if (level) end = RayHit.point;
    // The character search clears RayHit even when it misses, so the level result is kept here and
    // put back afterwards.
    const RayHitRecord saved = RayHit;
    if (RayHitsAnyCharacter(excluded, start, end)) return 1;
    RayHit.point = saved.point;
    RayHit.kind = saved.kind;
    RayHit.object = saved.object;
    RayHit.face = saved.face;
    RayHit.distance = saved.distance;
    RayHit.tag = saved.tag;
    RayHit.instance = saved.instance;
    std::memcpy(RayHit.name, saved.name, RAY_NAME_SIZE);
    return level;
}

int FindNamedLevelObject(const std::string& name) {
    int position = 0;
    for (const CollisionPart& part : LevelCollisionRoot.parts) {
        if (part.mesh && part.name == name) return position;
        // Parts without a mesh are counted too, so the result is a valid index into
        // LevelCollisionRoot.parts.
        ++position;
    }
    return -1;
}

void FindPersoGroundZone(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    CVector3 below, above;
    // The y axis points down, so 500 is under the character and -2000 is above. If nothing is
    // crossed, Room keeps its old value.
    Zarngen::TransformPointBetween(below, *Zarngen::RootTransform, p.Root, CVector3{0.0f, 500.0f, 0.0f});
    Zarngen::TransformPointBetween(above, *Zarngen::RootTransform, p.Root, CVector3{0.0f, -2000.0f, 0.0f});
    if (!RayHitsScene(below, above)) return;
    // The room is the first two characters of the object's name, so "R2_floor" gives "R2".
    p.Room[0] = RayHit.name[0];
    p.Room[1] = RayHit.name[0] ? RayHit.name[1] : 0;
    p.Room[2] = 0;
}

// Uses whatever RayHit holds, so it must follow a ground query directly. Without a valid level
// face, the normal stays straight up.
void SetPersoShadowPlane(Perso& perso) {
    perso.ShadowMode = 3;
    perso.ShadowPoint = RayHit.point;
    CVector3 normal{0.0f, -1.0f, 0.0f};
    if (const CollisionPart* instance = LastHitInstance()) {
        const Zarngen::DbPlane& plane = instance->mesh->mesh.facePlanes[RayHit.face];
        instance->UpdateWorld();
        CVector3 turned;
        // A normal is a direction, so it is rotated but not moved.
        Zarngen::QuatRotate(turned, instance->worldRotation, CVector3{plane.x, plane.y, plane.z});
        turned.Normalized(normal);
    }
    // The frame's y axis is minus the normal. Its first axis lies across the
    // up axis and the normal; on a face parallel to the up axis (a flat floor)
    // the forward axis takes its place, which gives the identity there.
    CVector3 up{0.0f, -1.0f, 0.0f}, across;
    // A floor normal of (0, -1, 0) gives a zero product, so up is replaced. A wall normal of (1,
    // 0, 0) gives a product along z, and up is kept.
    Zarngen::CrossProduct(across, up, normal);
    if (across.x == 0.0f && across.y == 0.0f && across.z == 0.0f) up = CVector3{0.0f, 0.0f, 1.0f};
    Zarngen::CMatrix3 rotation;
    Zarngen::RotationFromTwoDirections(rotation, up, normal);
    perso.ShadowRotation.FromMatrix(rotation);
}

} // namespace Brask
