/*
 * Builds the level's door table from mesh names, moves the doors each frame and converts their
 * records to and from a saved image. BuildDoorTable fills TabObjAction with closed and open poses;
 * the Start functions then only set a state and timer, and UpdateAllDoors carries the door through
 * its states and writes the pose to the scene and collision nodes. Doors also drive PortalTable: a
 * frame's portal opens when a door starts to open and closes once no door sharing that frame is
 * off its closed state. After ReadDoorTableImage, ApplyDoorPoses is needed to bring nodes and
 * portals in line with the records.
 */
#include "game/combat/doors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/core/math_helpers.h"
#include "engine/core/transform.h"
#include "game/combat/door_sounds.h"
#include "game/data/level_scene.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/record_bytes.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;
using Zarngen::RootTransform;

DoorTable TabObjAction;
int HeroUseBusy = 0;
float HeroUseDelay = 0.0f;

namespace {

const Zarngen::detail::RootTransformUse rootUse;

// Covers a two-character room, a separator, a three-character code, a separator and the second
// room: 2 + 1 + 3 + 1 + 2.
constexpr std::size_t FRAME_KEY = 9;

// The index is held against both the live count and the array size, so the public functions do
// nothing for -1 or a stale number.
ObjAction* DoorAt(int door) {
    if (door < 0 || door >= TabObjAction.count || door >= MAX_DOORS) return nullptr;
    return &TabObjAction.doors[door];
}

Zarngen::MeshPart* SceneObject(int index) {
    return index >= 0 ? LevelRenderRoot.GetNode(static_cast<std::size_t>(index)) : nullptr;
}
CollisionPart* CollisionObject(int index) {
    return index >= 0 ? LevelCollisionRoot.GetNode(static_cast<std::size_t>(index)) : nullptr;
}

std::string UpperCase(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The first 9 characters, zero-filled.
std::array<char, FRAME_KEY> FrameKey(const std::string& upper) {
    std::array<char, FRAME_KEY> key{};
    for (std::size_t i = 0; i < FRAME_KEY && i < upper.size(); ++i)
        key[i] = upper[i];
    return key;
}

// The frame has the door's name with ENC as its code, and its rooms may be in either order:
// 01_POR_02 looks for 01_ENC_02 first, then 02_ENC_01. The whole level is searched for the first
// form before the second is tried.
int FindFrameObject(const std::string& upper) {
    std::array<char, FRAME_KEY> wanted = FrameKey(upper);
    wanted[3] = 'E';
    wanted[4] = 'N';
    wanted[5] = 'C';
    std::array<char, FRAME_KEY> swapped = wanted;
    std::swap(swapped[0], swapped[7]);
    std::swap(swapped[1], swapped[8]);
    for (const std::array<char, FRAME_KEY>* key : {&wanted, &swapped}) {
        int index = 0;
        for (const Zarngen::MeshPart& part : LevelRenderRoot.parts) {
            if (!part.name.empty() && FrameKey(UpperCase(part.name)) == *key) return index;
            // Unnamed parts are counted too, because the result has to be the part's position in
            // the scene list.
            ++index;
        }
    }
    return -1;
}

// The mesh vertices nearest to and farthest from the origin (the origin
// itself left out); false without such a vertex.
bool NearestAndFarthest(const Zarngen::CRenderMesh* mesh, CVector3& nearest, CVector3& farthest) {
    if (!mesh) return false;
    float best = -1.0f, worst = -1.0f;
    // The smaller of the two counts keeps the loop inside the positions actually held.
    const std::size_t n = std::min<std::size_t>(mesh->vertexCount, mesh->positions.size());
    for (std::size_t i = 0; i < n; ++i) {
        const CVector3& v = mesh->positions[i];
        const float d = v.x * v.x + v.y * v.y + v.z * v.z;
        // A vertex at the origin has no heading, so it would be useless to
        // TurnOfNearestToFarthest.
        if (d == 0.0f) continue;
        // The negative start value marks that nothing has been found yet; squared distances cannot
        // be negative, and the final return relies on that.
        if (best < 0.0f || d < best) {
            best = d;
            nearest = v;
        }
        if (d > worst) {
            worst = d;
            farthest = v;
        }
    }
    return best >= 0.0f;
}

// Compares headings between each point and the door's origin, so the result tells to which side
// the far edge lies from the near one.
int TurnOfNearestToFarthest(const CVector3& nearest, const CVector3& farthest) {
    const CVector3 origin{0.0f, 0.0f, 0.0f};
    const std::int32_t a = Zarngen::HeadingToPoint(nearest, origin);
    const std::int32_t b = Zarngen::HeadingToPoint(farthest, origin);
    return Zarngen::AngleTurnDirection(a, b);
}

float Coordinate(const CVector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// -1 when the mesh's largest coordinate on the axis is at least as far from
// 0 as its smallest, else +1.
float SlideSign(const Zarngen::CRenderMesh* mesh, int axis) {
    if (!mesh) return -1.0f;
    float lo = 0.0f, hi = 0.0f;
    const std::size_t n = std::min<std::size_t>(mesh->vertexCount, mesh->positions.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float c = Coordinate(mesh->positions[i], axis);
        if (i == 0 || c < lo) lo = c;
        if (i == 0 || c > hi) hi = c;
    }
    // The door slides away from its longer side. With x from -10 to 90 the sign is -1, and with a
    // half extent of 50 SetUpPoses gets 2 * 50 * -1 = -100.
    return std::fabs(hi) >= std::fabs(lo) ? -1.0f : 1.0f;
}

float Extent(const Zarngen::CRenderMesh* mesh, int axis) {
    return mesh ? mesh->halfExtents[axis] : 0.0f;
}

CVector3 PointOfDoor(const Zarngen::MeshPart& node, const CVector3& local) {
    CVector3 out;
    return Zarngen::CTransform::TransformPoint(out, node, local);
}

// Needs d.kind set and the node still in its closed pose, since the closed pose is read from the
// node and the open one is derived from it.
void SetUpPoses(ObjAction& d, const Zarngen::MeshPart& node, const std::string& code) {
    node.GetRotation(d.closedRotation, *RootTransform);
    d.openRotation = d.rotation = d.closedRotation;
    node.GetPosition(d.closedPosition, *RootTransform);
    d.position = d.closedPosition;
    const Zarngen::CRenderMesh* mesh = node.mesh;
    CVector3 nearest{}, farthest{};
    const bool found = NearestAndFarthest(mesh, nearest, farthest);
    switch (d.kind) {
    case DOOR_HINGED: {
        d.openPosition = d.closedPosition;
        const float half = static_cast<float>(std::numbers::pi / 2.0);
        const bool plus = found && TurnOfNearestToFarthest(nearest, farthest) == 1;
        CQuaternion turn;
        turn.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, plus ? -half : half);
        // The quarter turn about y is multiplied onto the closed rotation, so it is relative to
        // however the door stands in the level.
        d.closedRotation.Multiply(d.openRotation, turn);
        break;
    }
    case DOOR_SLIDING: {
        // PCU and PCD slide along y, the other sliding codes along x.
        const int axis = code == "PCU" || code == "PCD" ? 1 : 0;
        const float distance = 2.0f * Extent(mesh, axis) * SlideSign(mesh, axis);
        CVector3 local{0.0f, 0.0f, 0.0f};
        (axis == 0 ? local.x : local.y) = distance;
        // The offset is in the door's own axes, so a door placed at an angle still slides along
        // its own width or height.
        d.openPosition = PointOfDoor(node, local);
        break;
    }
    case DOOR_SLIDING_SPAN: {
        float distance = 0.0f;
        if (found) {
            CVector3 span;
            farthest.Sub(span, nearest);
            distance = std::sqrt(span.LengthSquared());
            // The length alone has no direction; the turn between the two vertices decides its
            // sign.
            if (TurnOfNearestToFarthest(nearest, farthest) != 1) distance = -distance;
        }
        d.openPosition = PointOfDoor(node, CVector3{distance, 0.0f, 0.0f});
        break;
    }
    case DOOR_TWO_STAGE: {
        float d1 = 2.0f * Extent(mesh, 2);
        if (code == "PST") d1 = -d1;
        const float d2 = 2.0f * Extent(mesh, 0) * SlideSign(mesh, 0);
        // The first stage moves along the door's z by its full depth, the second keeps that z and
        // adds the slide along x. The middle point is therefore a corner of the path, passed both
        // ways.
        d.middlePosition = PointOfDoor(node, CVector3{0.0f, 0.0f, d1});
        d.openPosition = PointOfDoor(node, CVector3{d2, 0.0f, d1});
        break;
    }
    default:
        break;
    }
}

void SetUpRecord(ObjAction& d, int index, const std::string& upper, int kind) {
    // The record starts from defaults, so a reused slot keeps nothing of the previous level, and
    // fields that a kind does not use hold default values.
    d = ObjAction{};
    // Characters past the name's end read as zero bytes.
    auto at = [&](std::size_t i) { return i < upper.size() ? upper[i] : '\0'; };
    d.roomA[0] = at(0);
    d.roomA[1] = at(1);
    // Copying at most DOOR_NAME_SIZE - 1 characters leaves the last byte for the terminator.
    std::memcpy(d.name, upper.data(), std::min(upper.size(), DOOR_NAME_SIZE - 1));
    d.frameObject = FindFrameObject(upper);
    if (d.frameObject >= 0) {
        // A door starts closed, so its frame's portal has to start closed as well.
        SetPortalClosed(d.frameObject);
        d.roomB[0] = at(7);
        d.roomB[1] = at(8);
    }
    d.sceneObject = index;
    d.kind = kind;
    // Static pieces keep default poses, which is why the code that places doors has to skip this
    // kind.
    if (kind == DOOR_STATIC) return;
    // The caller has made sure of at least six characters; substr would throw on a name shorter
    // than three.
    if (const Zarngen::MeshPart* node = SceneObject(index)) SetUpPoses(d, *node, upper.substr(3, 3));
}

void SetPortalWord(int sceneObject, std::int32_t open) {
    Zarngen::MeshPart* part = SceneObject(sceneObject);
    if (!part) return;
    // The key is the part's name, so parts of the same name share one portal record and the last
    // write wins.
    PortalTable[part->name] = PortalRecord{part, open};
}

// The collision box slot of the collision object, -1 none.
int CollisionBoxSlot(int object) {
    for (std::size_t slot = 0; slot < LevelInstancePairs.size(); ++slot)
        if (LevelInstancePairs[slot].position == object) return static_cast<int>(slot);
    return -1;
}

// The door's current rotation (hinged) or position (the others) to its
// scene and collision nodes, and the collision box recomputed.
void PlaceDoorNodes(const ObjAction& d) {
    Zarngen::MeshPart* scene = SceneObject(d.sceneObject);
    CollisionPart* collision = CollisionObject(d.sceneObject);
    // Scene and collision lists are parallel, so one index serves both; the casts give the two
    // pointers a common type for the loop.
    for (Zarngen::CTransform* node :
         {static_cast<Zarngen::CTransform*>(scene), static_cast<Zarngen::CTransform*>(collision)}) {
        if (!node) continue;
        if (d.kind == DOOR_HINGED)
            node->SetRotation(*RootTransform, d.rotation);
        else
            node->SetPosition(*RootTransform, d.position);
    }
    if (!collision || !collision->mesh) return;
    // The stored box is in world space and does not follow the node, so without this step box
    // queries would still find the door at its old place.
    const int slot = CollisionBoxSlot(d.sceneObject);
    if (slot >= 0 && static_cast<std::size_t>(slot) < LevelInstanceBoxes.size())
        ComputeTransformedBox(LevelInstanceBoxes[slot], *RootTransform, *collision, collision->mesh->bounds);
}

void MovedStep(const ObjAction& d) {
    PlaceDoorNodes(d);
    MovedGeometryPending = 1;
}

float DistanceTo(const CVector3& a, const CVector3& b) {
    return static_cast<float>(Zarngen::DistanceBetween(a, b));
}

void EndClosing(int door, ObjAction& d) {
    d.opener = -1;
    d.state = DOOR_CLOSED;
    d.timer = 0.0f;
    CloseDoorPortalIfUnused(door);
    PlayDoorCloseEndSound(door);
}

void StepOpen(ObjAction& d, float t) {
    if (d.stayOpen == 1) return;
    const CVector3 hero = TabPerso[CurrentHeroForm].Pos;
    const bool openerNear =
        IsCharacterSlot(d.opener) && DistanceTo(TabPerso[d.opener].Pos, d.position) < DOOR_KEEP_OPEN_RANGE;
    // The hero holds the door open even if someone else opened it. When the hero is the opener,
    // the first test has already covered him.
    const bool heroNear = d.opener != CurrentHeroForm && DistanceTo(hero, d.position) < DOOR_KEEP_OPEN_RANGE;
    if (openerNear || heroNear) {
        d.timer = 0.0f;
        return;
    }
    d.timer += t;
    // The timer restarts whenever someone is near, so the stay-open time runs from the last moment
    // the doorway was occupied.
    if (d.timer > DOOR_STAY_OPEN_TIME) {
        d.state = d.kind == DOOR_TWO_STAGE ? DOOR_CLOSING_FIRST : DOOR_CLOSING;
        d.timer = 0.0f;
    }
}

void StepRattle(int door, ObjAction& d, float t) {
    d.timer += t;
    if (d.timer >= DOOR_RATTLE_TIME) EndDoorRattle(door);
}

// Each frame turns the door by a share of the angle that remains, so it starts fast and slows
// down. With t = 0.05 the share is 0.1, and 90 degrees left become 81, then 72.9. The target is
// never quite reached that way, hence the exact pose set when the time is up.
void StepHinged(int door, ObjAction& d, float t) {
    switch (d.state) {
    case DOOR_OPEN:
        StepOpen(d, t);
        return;
    case DOOR_RATTLING:
        StepRattle(door, d, t);
        return;
    case DOOR_OPENING:
        d.timer += t;
        if (d.timer >= DOOR_MOVE_TIME) {
            d.state = DOOR_OPEN;
            d.timer = 0.0f;
            d.rotation = d.openRotation;
            PlayDoorOpenEndSound(door);
        } else {
            const CQuaternion from = d.rotation;
            CQuaternion::Slerp(d.rotation, from, d.openRotation, 2.0f * t);
        }
        MovedStep(d);
        return;
    case DOOR_CLOSING:
        d.timer += t;
        if (d.timer >= DOOR_MOVE_TIME) {
            d.rotation = d.closedRotation;
            EndClosing(door, d);
        } else {
            const CQuaternion from = d.rotation;
            CQuaternion::Slerp(d.rotation, from, d.closedRotation, 2.0f * t);
        }
        MovedStep(d);
        return;
    default:
        return;
    }
}

// Moves toward the target by the factor; at the end of the time the
// position is the target and true comes back.
bool Slide(ObjAction& d, const CVector3& target, float t, float factor, float time) {
    d.timer += t;
    if (d.timer >= time) {
        d.position = target;
        // Zeroed on arrival because the next state counts on the same timer, be it the second
        // stage or the stay-open wait.
        d.timer = 0.0f;
        return true;
    }
    // The copy keeps the start point intact while d.position is being written as the output.
    const CVector3 from = d.position;
    Zarngen::LerpVectorClamped(d.position, from, target, factor * t);
    return false;
}

void StepSliding(int door, ObjAction& d, float t) {
    switch (d.state) {
    case DOOR_OPEN:
        StepOpen(d, t);
        return;
    case DOOR_RATTLING:
        StepRattle(door, d, t);
        return;
    case DOOR_OPENING:
        // MovedStep also runs in the frame of arrival; otherwise the nodes would stop one step
        // short of the target.
        if (Slide(d, d.openPosition, t, 5.0f, DOOR_MOVE_TIME)) d.state = DOOR_OPEN;
        MovedStep(d);
        return;
    case DOOR_CLOSING:
        if (Slide(d, d.closedPosition, t, 5.0f, DOOR_MOVE_TIME)) EndClosing(door, d);
        MovedStep(d);
        return;
    default:
        return;
    }
}

// Opening takes the short stage to the middle and then the long one to the open position; closing
// runs the same path backwards, long stage first.
void StepTwoStage(int door, ObjAction& d, float t) {
    switch (d.state) {
    case DOOR_OPEN:
        StepOpen(d, t);
        return;
    case DOOR_RATTLING:
        StepRattle(door, d, t);
        return;
    case DOOR_OPENING_FIRST:
        if (Slide(d, d.middlePosition, t, 2.0f, DOOR_STAGE_SHORT)) d.state = DOOR_OPENING;
        break;
    case DOOR_OPENING:
        if (Slide(d, d.openPosition, t, 2.0f, DOOR_STAGE_LONG)) d.state = DOOR_OPEN;
        break;
    case DOOR_CLOSING_FIRST:
        if (Slide(d, d.middlePosition, t, 2.0f, DOOR_STAGE_LONG)) d.state = DOOR_CLOSING;
        break;
    case DOOR_CLOSING:
        if (Slide(d, d.closedPosition, t, 2.0f, DOOR_STAGE_SHORT)) EndClosing(door, d);
        break;
    // A closed door returns here, before MovedStep, so doors at rest cause no moved-geometry work.
    default:
        return;
    }
    MovedStep(d);
}

} // namespace

int DoorKindOfCode(const std::string& code) {
    struct Entry {
        const char* code;
        int kind;
    };
    static const Entry table[] = {
        {"POR", DOOR_HINGED},       {"PBL", DOOR_HINGED},    {"PSE", DOOR_HINGED},    {"PME", DOOR_HINGED},
        {"PCL", DOOR_SLIDING},      {"PAC", DOOR_SLIDING},   {"PCU", DOOR_SLIDING},   {"PCD", DOOR_SLIDING},
        {"PSC", DOOR_SLIDING_SPAN}, {"PSR", DOOR_TWO_STAGE}, {"PST", DOOR_TWO_STAGE}, {"PMI", DOOR_STATIC},
        {"PSD", DOOR_STATIC},
    };
    for (const Entry& e : table)
        if (code == e.code) return e.kind;
    // 0 means that the name is no door at all; BuildDoorTable relies on no kind having that value.
    return 0;
}

// Needs both level lists loaded and in the same order, with each render part paired to the
// collision part at the same position. It replaces the whole table, so door numbers from an
// earlier build no longer hold.
void BuildDoorTable() {
    TabObjAction.count = 0;
    int index = 0;
    auto collision = LevelCollisionRoot.parts.begin();
    for (Zarngen::MeshPart& part : LevelRenderRoot.parts) {
        // The collision iterator and the index advance before any continue; a skipped part would
        // otherwise shift every later pairing.
        CollisionPart* twin = collision != LevelCollisionRoot.parts.end() ? &*collision++ : nullptr;
        const int i = index++;
        if (part.name.empty()) continue;
        // This piece is matched by its exact name, case included, and gets the breakable mark
        // without a door record.
        if (part.name == "SM_POU_1") {
            part.flags |= OBJ_BREAKABLE;
            if (twin) twin->tag |= static_cast<std::int32_t>(OBJ_BREAKABLE);
            continue;
        }
        const std::string upper = UpperCase(part.name);
        if (upper.size() < 6) continue;
        const int kind = DoorKindOfCode(upper.substr(3, 3));
        if (kind == 0) continue;
        const std::uint32_t flag = kind == DOOR_STATIC ? OBJ_BREAKABLE : OBJ_DOOR;
        part.flags |= flag;
        if (twin) twin->tag |= static_cast<std::int32_t>(flag);
        // The record is filled before the count goes up, at the slot the count points to, and the
        // walk ends as soon as the table is full.
        SetUpRecord(TabObjAction.doors[TabObjAction.count], i, upper, kind);
        if (++TabObjAction.count >= MAX_DOORS) break;
    }
}

void UpdateAllDoors() {
    const float t = static_cast<float>(FrameTime);
    if (HeroUseDelay > 0.0f) {
        HeroUseDelay -= t;
        if (HeroUseDelay <= 0.0f) {
            HeroUseDelay = 0.0f;
            HeroUseBusy = 0;
        }
    }
    for (int door = 0; door < TabObjAction.count && door < MAX_DOORS; ++door) {
        ObjAction& d = TabObjAction.doors[door];
        // An opener that has left the game must not hold the door open by its last position.
        if (d.opener != -1 && (!IsCharacterSlot(d.opener) || !IsCharacterActive(TabPerso[d.opener])))
            d.opener = -1;
        switch (d.kind) {
        case DOOR_HINGED:
            StepHinged(door, d, t);
            break;
        case DOOR_SLIDING:
        case DOOR_SLIDING_SPAN:
            StepSliding(door, d, t);
            break;
        case DOOR_TWO_STAGE:
            StepTwoStage(door, d, t);
            break;
        default:
            break;
        }
    }
}

// Only the count is cleared; nodes and portals stay as they are.
void ResetDoors() {
    TabObjAction.count = 0;
    ResetDoorUse();
}

void ApplyDoorPoses() {
    for (int door = 0; door < TabObjAction.count && door < MAX_DOORS; ++door) {
        const ObjAction& d = TabObjAction.doors[door];
        if (d.kind < DOOR_HINGED || d.kind > DOOR_TWO_STAGE) continue;
        PlaceDoorNodes(d);
    }
    // Portals depend on state alone, so the order of doors does not matter: with one open and one
    // closed door on a frame, the closed one sees the other and leaves the portal open.
    for (int door = 0; door < TabObjAction.count && door < MAX_DOORS; ++door) {
        const ObjAction& d = TabObjAction.doors[door];
        if (d.kind < DOOR_HINGED || d.kind > DOOR_TWO_STAGE) continue;
        if (d.state != DOOR_CLOSED)
            OpenDoorPortal(door);
        else
            CloseDoorPortalIfUnused(door);
    }
    MovedGeometryPending = 1;
}

// Checks neither lock, state nor stayOpen, which is left to the callers, and it removes the lock.
// The door moves on from its present pose, and the portal opens at once so the room behind is
// visible from the first step.
void StartDoorOpening(int opener, int door) {
    ObjAction* d = DoorAt(door);
    if (!d) return;
    d->lock = VL_NONE;
    d->state = d->kind == DOOR_TWO_STAGE ? DOOR_OPENING_FIRST : DOOR_OPENING;
    d->opener = opener;
    d->timer = 0.0f;
    OpenDoorPortal(door);
}

void StartDoorClosing(int door) {
    ObjAction* d = DoorAt(door);
    if (!d) return;
    d->state = d->kind == DOOR_TWO_STAGE ? DOOR_CLOSING_FIRST : DOOR_CLOSING;
    d->timer = 0.0f;
    // With no opener, only the hero's distance could hold the door if it opened again without a
    // new one.
    d->opener = -1;
}

void StartDoorRattle(int door) {
    ObjAction* d = DoorAt(door);
    if (!d) return;
    d->state = DOOR_RATTLING;
    d->timer = 0.0f;
    // Both blends run for every kind: a hinged door has equal positions and a sliding one equal
    // rotations, so only the part that differs shows. The collision node and box stay in the
    // closed pose, as the door is not really opening.
    Zarngen::LerpVectorClamped(d->position, d->closedPosition, d->openPosition, DOOR_RATTLE_SHARE);
    CQuaternion::Slerp(d->rotation, d->closedRotation, d->openRotation, DOOR_RATTLE_SHARE);
    if (Zarngen::MeshPart* node = SceneObject(d->sceneObject)) {
        node->SetPosition(*RootTransform, d->position);
        node->SetRotation(*RootTransform, d->rotation);
    }
}

// Puts back the exact closed pose on the render node, the only one StartDoorRattle moved.
void EndDoorRattle(int door) {
    ObjAction* d = DoorAt(door);
    if (!d) return;
    d->state = DOOR_CLOSED;
    d->timer = 0.0f;
    d->position = d->closedPosition;
    d->rotation = d->closedRotation;
    if (Zarngen::MeshPart* node = SceneObject(d->sceneObject)) {
        node->SetPosition(*RootTransform, d->position);
        node->SetRotation(*RootTransform, d->rotation);
    }
}

namespace {
// The state is left alone, so an open door that gets locked stays open until StepOpen closes it.
// Zeroing the timer restarts any wait or move in progress.
void SetLock(int door, std::int32_t lock) {
    if (ObjAction* d = DoorAt(door)) {
        d->lock = lock;
        d->timer = 0.0f;
    }
}
} // namespace

void LockDoor(int door) {
    SetLock(door, VL_LOCKED);
}
void UnlockDoor(int door) {
    SetLock(door, VL_NONE);
}
void PartialLockDoor(int door) {
    SetLock(door, VL_PARTIAL_LOCKED);
}
void FireLockDoor(int door) {
    SetLock(door, VL_FIRE_LOCKED);
}

int FindDoorBySceneObject(int sceneObject) {
    for (int door = 0; door < TabObjAction.count && door < MAX_DOORS; ++door)
        if (TabObjAction.doors[door].sceneObject == sceneObject) return door;
    return -1;
}

// Stored names are upper case and the comparison is exact, so a lower-case name is not found. A
// name too long for the field is refused even if its start matches.
int FindDoorByName(const char* name) {
    if (!name) return -1;
    for (int door = 0; door < TabObjAction.count && door < MAX_DOORS; ++door) {
        const char* stored = TabObjAction.doors[door].name;
        if (std::strncmp(stored, name, DOOR_NAME_SIZE) == 0 && std::strlen(name) < DOOR_NAME_SIZE)
            return door;
    }
    return -1;
}

void OpenDoorPortal(int door) {
    const ObjAction* d = DoorAt(door);
    if (!d || d->frameObject < 0) return;
    SetPortalOpen(d->frameObject);
}

void CloseDoorPortalIfUnused(int door) {
    const ObjAction* d = DoorAt(door);
    if (!d || d->frameObject < 0) return;
    for (int other = 0; other < TabObjAction.count && other < MAX_DOORS; ++other) {
        const ObjAction& o = TabObjAction.doors[other];
        // A double door shares one frame, so the first leaf to close must leave the portal open
        // while the other is still off its closed state.
        if (other != door && o.frameObject == d->frameObject && o.state != DOOR_CLOSED) return;
    }
    SetPortalClosed(d->frameObject);
}

void SetPortalOpen(int sceneObject) {
    SetPortalWord(sceneObject, 1);
}
void SetPortalClosed(int sceneObject) {
    SetPortalWord(sceneObject, 0);
}

// --- the saved image ---------------------------------------------------------------

namespace {
void PutVector(std::uint8_t* out, const CVector3& v) {
    PutLeFloat(out, v.x);
    PutLeFloat(out + 4, v.y);
    PutLeFloat(out + 8, v.z);
}
void PutQuaternion(std::uint8_t* out, const CQuaternion& q) {
    PutLeFloat(out, q.x);
    PutLeFloat(out + 4, q.y);
    PutLeFloat(out + 8, q.z);
    PutLeFloat(out + 12, q.w);
}
CVector3 GetVector(const std::uint8_t* in) {
    return CVector3{GetLeFloat(in), GetLeFloat(in + 4), GetLeFloat(in + 8)};
}
CQuaternion GetQuaternion(const std::uint8_t* in) {
    CQuaternion q;
    return q.Set(GetLeFloat(in), GetLeFloat(in + 4), GetLeFloat(in + 8), GetLeFloat(in + 12));
}
void PutInt(std::uint8_t* out, std::int32_t v) {
    PutLe32(out, static_cast<std::uint32_t>(v));
}
std::int32_t GetInt(const std::uint8_t* in) {
    return static_cast<std::int32_t>(GetLe32(in));
}
} // namespace

// Fields go to fixed offsets in little-endian form, independent of the struct's layout in memory.
// ReadDoorRecord has to mirror every offset; the last field, the timer, covers bytes 164 to 167.
void WriteDoorRecord(const ObjAction& d, std::uint8_t out[DOOR_RECORD_SIZE]) {
    // Zeroing first gives bytes between the fields a fixed value, so equal records produce equal
    // images.
    std::memset(out, 0, DOOR_RECORD_SIZE);
    std::memcpy(out, d.roomA, 3);
    std::memcpy(out + 3, d.roomB, 3);
    std::memcpy(out + 6, d.name, DOOR_NAME_SIZE);
    PutInt(out + 40, d.sceneObject);
    PutInt(out + 44, d.frameObject);
    PutInt(out + 48, d.kind);
    PutInt(out + 52, d.state);
    PutInt(out + 56, d.lock);
    PutInt(out + 60, d.stayOpen);
    PutInt(out + 64, d.opener);
    PutQuaternion(out + 68, d.closedRotation);
    PutQuaternion(out + 84, d.openRotation);
    PutQuaternion(out + 100, d.rotation);
    PutVector(out + 116, d.closedPosition);
    PutVector(out + 128, d.middlePosition);
    PutVector(out + 140, d.openPosition);
    PutVector(out + 152, d.position);
    PutLeFloat(out + 164, d.timer);
}

// Takes the values over unchecked; CheckDoorRecord has to pass before the record is used.
void ReadDoorRecord(ObjAction& d, const std::uint8_t in[DOOR_RECORD_SIZE]) {
    std::memcpy(d.roomA, in, 3);
    std::memcpy(d.roomB, in + 3, 3);
    std::memcpy(d.name, in + 6, DOOR_NAME_SIZE);
    d.sceneObject = GetInt(in + 40);
    d.frameObject = GetInt(in + 44);
    d.kind = GetInt(in + 48);
    d.state = GetInt(in + 52);
    d.lock = GetInt(in + 56);
    d.stayOpen = GetInt(in + 60);
    d.opener = GetInt(in + 64);
    d.closedRotation = GetQuaternion(in + 68);
    d.openRotation = GetQuaternion(in + 84);
    d.rotation = GetQuaternion(in + 100);
    d.closedPosition = GetVector(in + 116);
    d.middlePosition = GetVector(in + 128);
    d.openPosition = GetVector(in + 140);
    d.position = GetVector(in + 152);
    d.timer = GetLeFloat(in + 164);
}

// Returns an empty string for a good record. Object numbers are checked against the loaded level,
// so the level has to be in place first; a frame of -1 is valid and means the door has none.
std::string CheckDoorRecord(const ObjAction& d) {
    const auto objects = static_cast<std::int32_t>(LevelRenderRoot.Count());
    if (d.kind < DOOR_HINGED || d.kind > DOOR_STATIC) return "door kind " + std::to_string(d.kind);
    if (d.state < DOOR_CLOSED || d.state > DOOR_RATTLING) return "door state " + std::to_string(d.state);
    if (d.lock < VL_NONE || d.lock > VL_FIRE_LOCKED) return "door lock " + std::to_string(d.lock);
    if (d.sceneObject < 0 || d.sceneObject >= objects) return "door object " + std::to_string(d.sceneObject);
    if (d.frameObject < -1 || d.frameObject >= objects) return "door frame " + std::to_string(d.frameObject);
    // The search by name compares text, so a terminator must lie within the field.
    if (std::memchr(d.name, 0, DOOR_NAME_SIZE) == nullptr) return "door name without its end";
    return {};
}

bool ReadDoorTableImage(const std::uint8_t* data, std::size_t size, int count, std::string& error) {
    if (count < 0 || count > MAX_DOORS) {
        error = "door count " + std::to_string(count);
        return false;
    }
    // Data beyond the needed size is accepted and ignored.
    if (size < static_cast<std::size_t>(count) * DOOR_RECORD_SIZE) {
        error = "door table cut short";
        return false;
    }
    // All records are read and checked here before the first one is copied, so an error in a late
    // record leaves the live table untouched.
    static ObjAction staged[MAX_DOORS];
    for (int i = 0; i < count; ++i) {
        ReadDoorRecord(staged[i], data + static_cast<std::size_t>(i) * DOOR_RECORD_SIZE);
        error = CheckDoorRecord(staged[i]);
        if (!error.empty()) {
            error = "record " + std::to_string(i) + ": " + error;
            return false;
        }
    }
    for (int i = 0; i < count; ++i)
        TabObjAction.doors[i] = staged[i];
    TabObjAction.count = count;
    return true;
}

} // namespace Brask
