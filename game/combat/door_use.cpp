/*
 * Decides what a use, a touch or a shot does to a door, while the movement itself is left to the
 * StartDoor functions and the per-frame update. HeroUseDoor looks for a door twice, by the aim
 * record and by a ray from the eye; TryUseDoor filters by kind, and UseDoor picks opening, closing
 * or rattling from lock and state. The finders keep their last hit in LastDoor. ShootDoor and
 * FindDoorAhead both read the shared RayHit, so a shot has to be handled before another ray
 * replaces it.
 */
#include "game/combat/door_use.h"

#include <cstdio>
#include <cstring>

#include "engine/core/math_helpers.h"
#include "engine/core/transform.h"
#include "engine/scene/box_tree.h"
#include "game/combat/door_sounds.h"
#include "game/combat/doors.h"
#include "game/data/level_scene.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/ray_queries.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;
using Zarngen::RootTransform;

LastDoorFound LastDoor;

namespace {

const Zarngen::detail::RootTransformUse rootUse;

// Gives null for a failed search's -1 or a number past the table, which turns the callers into
// no-ops.
ObjAction* DoorAt(int door) {
    if (door < 0 || door >= TabObjAction.count || door >= MAX_DOORS) return nullptr;
    return &TabObjAction.doors[door];
}

// BuildDoorTable marks static pieces OBJ_BREAKABLE instead of OBJ_DOOR, so the aim and ray
// searches pass over them although they have a record.
bool IsDoorObject(int object) {
    const Zarngen::MeshPart* part =
        object >= 0 ? LevelRenderRoot.GetNode(static_cast<std::size_t>(object)) : nullptr;
    return part && (part->flags & OBJ_DOOR) != 0;
}

void Remember(int object, const CVector3& point, const char* name) {
    LastDoor.object = object;
    LastDoor.point = point;
    std::snprintf(LastDoor.name, sizeof LastDoor.name, "%s", name ? name : "");
}

void Forget() {
    LastDoor = LastDoorFound{};
}

// The eye's world position and the offset turned into world space from it.
bool EyePoint(int character, const CVector3& offset, CVector3& eye, CVector3& ahead) {
    if (!IsCharacterSlot(character)) return false;
    const Zarngen::ModelPart* node = TabPerso[character].Eye;
    if (!node) return false;
    Zarngen::GetWorldPosition(eye, *node);
    CQuaternion rotation;
    node->GetRotation(rotation, *RootTransform);
    CVector3 turned;
    // The offset is in the eye's own axes, with -z ahead, so it has to be rotated before the eye
    // position is added.
    Zarngen::QuatRotate(turned, rotation, offset);
    eye.Add(ahead, turned);
    return true;
}

} // namespace

void UseDoor(int character, int door) {
    ObjAction* d = DoorAt(door);
    if (!d || d->stayOpen == 1) return;
    // Opening needs a closed door and closing a fully open one, so a door that is moving or
    // rattling ignores the use.
    switch (d->lock) {
    case VL_NONE:
        if (d->state == DOOR_CLOSED) {
            StartDoorOpening(character, door);
            PlayDoorOpenStartSound(door);
        } else if (d->state == DOOR_OPEN) {
            StartDoorClosing(door);
            PlayDoorCloseStartSound(door);
        }
        return;
    case VL_LOCKED:
        // The buzzer and voice play whatever the door's state; the rattle shared with the partial
        // lock still needs a closed door.
        PlayDoorSampleIfIdle("doors/BUZZER_01_GLOB_1");
        PlayDoorSampleIfIdle("audience_009");
        [[fallthrough]];
    case VL_PARTIAL_LOCKED:
        if (d->state == DOOR_CLOSED) {
            StartDoorRattle(door);
            PlayDoorPartialLockSound(door);
        }
        return;
    case VL_FIRE_LOCKED:
        if (d->state == DOOR_CLOSED) {
            StartDoorRattle(door);
            PlayDoorFireLockSound(door);
        }
        return;
    default:
        return;
    }
}

void TryUseDoor(int character, int door) {
    const ObjAction* d = DoorAt(door);
    if (!d || d->stayOpen == 1) return;
    if (d->kind >= DOOR_HINGED && d->kind <= DOOR_TWO_STAGE) UseDoor(character, door);
}

// Unlike UseDoor this can only open, so repeated contact never closes the door again or rattles a
// locked one.
void OpenDoorIfFree(int character, int door) {
    const ObjAction* d = DoorAt(door);
    if (!d || d->stayOpen == 1 || d->lock != VL_NONE || d->state != DOOR_CLOSED) return;
    if (d->kind == DOOR_STATIC) return;
    StartDoorOpening(character, door);
    PlayDoorOpenStartSound(door);
}

void ShootDoor() {
    const int door = FindDoorBySceneObject(RayHit.object);
    const ObjAction* d = DoorAt(door);
    // A static record never moves, whatever hits it.
    if (!d || d->stayOpen == 1 || d->kind == DOOR_STATIC) return;
    if (Zarngen::DistanceBetween(d->position, TabPerso[CurrentHeroForm].Pos) > DOOR_SHOT_RANGE) return;
    if (d->state != DOOR_CLOSED) return;
    // A shot opens a fire-locked door, which UseDoor only rattles, and StartDoorOpening then
    // clears the lock for good. A VL_LOCKED door matches neither branch and does not react.
    if (d->lock == VL_NONE || d->lock == VL_FIRE_LOCKED) {
        StartDoorOpening(CurrentHeroForm, door);
        PlayDoorOpenStartSound(door);
    } else if (d->lock == VL_PARTIAL_LOCKED) {
        StartDoorRattle(door);
        PlayDoorPartialLockSound(door);
    }
}

void HeroUseDoor() {
    const int form = CurrentHeroForm;
    const std::int32_t anim = TabPerso[form].Anim;
    if (anim == A_DEGAINE || anim == A_RENGAINE) return;
    // The busy flag and delay are set even when no door is found; UpdateAllDoors counts the delay
    // down and clears both.
    HeroUseBusy = 1;
    HeroUseDelay = HERO_USE_DELAY;
    const int aimed = FindDoorUnderAim();
    if (aimed >= 0 && form >= 0 && form < HERO_FORMS && HeroRecords[form].HitDistance < DOOR_AIM_RANGE)
        TryUseDoor(form, aimed);
    // The second search may return the door just used. Its state has already left closed or open
    // by then, so UseDoor does not reverse the first action.
    const int ahead = FindDoorAhead(form, CVector3{-50.0f, 0.0f, -300.0f});
    if (ahead >= 0) TryUseDoor(form, ahead);
}

int FindDoorUnderAim() {
    const int form = CurrentHeroForm;
    if (form < 0 || form >= HERO_FORMS) {
        Forget();
        return -1;
    }
    const HeroRecord& aim = HeroRecords[form];
    const int door =
        aim.HitKind == RAY_LEVEL && IsDoorObject(aim.HitMesh) ? FindDoorBySceneObject(aim.HitMesh) : -1;
    if (door < 0) {
        Forget();
        return -1;
    }
    // The extra zero byte ends the name even when HitName fills its whole array.
    char name[sizeof aim.HitName + 1] = {};
    std::memcpy(name, aim.HitName, sizeof aim.HitName);
    Remember(aim.HitMesh, aim.AimEnd, name);
    return door;
}

// A miss leaves LastDoor as it was, unlike FindDoorUnderAim, which clears it.
int FindDoorAhead(int character, const CVector3& offset) {
    CVector3 start, end;
    if (!EyePoint(character, offset, start, end)) return -1;
    if (!RayHitsPortalScene(start, end) || RayHit.kind != RAY_LEVEL || !IsDoorObject(RayHit.object))
        return -1;
    const int door = FindDoorBySceneObject(RayHit.object);
    if (door < 0) return -1;
    Remember(RayHit.object, RayHit.point, RayHit.name);
    return door;
}

int IsObjectInFrontOfHero(const char* name) {
    CVector3 eye, c;
    if (!name || !EyePoint(CurrentHeroForm, CVector3{0.0f, 0.0f, -35.0f}, eye, c) || !LevelInstanceTree)
        return 0;
    // The box follows the world axes, not the hero's heading, and reaches further up than down: a
    // centre at y 100 covers 65 to 175.
    const Zarngen::AxisBox box{CVector3{c.x - 35.0f, c.y - 35.0f, c.z - 35.0f},
                               CVector3{c.x + 35.0f, c.y + 75.0f, c.z + 35.0f}};
    static Zarngen::CBoxTreeQuery query;
    query.QueryBox(LevelInstanceTree, box);
    for (std::uint16_t entry : query.results) {
        if (entry >= LevelInstancePairs.size() || entry >= LevelInstanceBoxes.size()) continue;
        // A leaf holds several boxes: each is checked on its own.
        const Zarngen::AxisBox& b = LevelInstanceBoxes[entry];
        // Boxes that merely touch still count as overlapping, since only a strict gap on some axis
        // rejects them.
        if (b.max.x < box.min.x || b.min.x > box.max.x || b.max.y < box.min.y || b.min.y > box.max.y ||
            b.max.z < box.min.z || b.min.z > box.max.z)
            continue;
        const CollisionPart* part = LevelInstancePairs[entry].instance;
        if (part && part->name == name) return 1;
    }
    return 0;
}

void ResetDoorUse() {
    HeroUseBusy = 0;
    HeroUseDelay = 0.0f;
    Forget();
}

} // namespace Brask
