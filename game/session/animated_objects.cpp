/*
 * Poses the level's animated objects from keyframe tracks and keeps their collision instances at
 * the same place. UpdateAnimatedObjects runs once per frame: it skips records that are unused,
 * ended or outside the tagged rooms, poses the rest through UpdateAnimatedObject and then advances
 * their time. The setters change the same animTime and ended fields, so a selection made between
 * frames takes effect at the next update, while setting a frame poses at once.
 */
#include "game/session/animated_objects.h"

#include <cmath>
#include <cstring>

#include "game/data/archive_set.h"
#include "game/data/level_scene.h"
#include "game/data/obj_anims.h"
#include "game/data/object_slots.h"
#include "game/session/game_session.h"

namespace Brask {

namespace {

constexpr int ALL_CHANNELS = 31;

// The count is clamped to the table, so a negative or too large value cannot lead a loop outside
// TabObjAnim.
int RecordCount() {
    if (ObjAnimCount < 0) return 0;
    return ObjAnimCount < MAX_OBJ_ANIMS ? ObjAnimCount : MAX_OBJ_ANIMS;
}

// Two lookups: animIndex picks an entry of the record's own list, and that entry is an index into
// TabAnimation. Null when either is out of range.
const AnimSlot* CurrentAnimation(const ObjAnim& o) {
    if (o.animIndex < 0 || o.animIndex >= MAX_OBJ_ANIM_ANIMS) return nullptr;
    const int slot = o.anims[o.animIndex];
    if (slot < 0 || slot >= MAX_ANIMATIONS) return nullptr;
    return &TabAnimation[slot];
}

// The entry of the instance in the instance box list, or -1.
int InstanceBoxOf(const CollisionPart* instance) {
    for (std::size_t i = 0; i < LevelInstancePairs.size(); ++i)
        if (LevelInstancePairs[i].instance == instance) return static_cast<int>(i);
    return -1;
}

// Position comes from the first bone but rotation from the bone named "Reference"; without that
// bone the instance keeps its old rotation.
void MoveCollisionCopy(ObjAnim& o) {
    if (o.levelInstance < 0 || static_cast<std::size_t>(o.levelInstance) >= LevelCollisionRoot.parts.size())
        return;
    if (o.bones.parts.empty()) return;
    CollisionPart& instance = LevelCollisionRoot.parts[static_cast<std::size_t>(o.levelInstance)];
    const Zarngen::BonePart* reference = Zarngen::FindSubObject(o.bones, "Reference");
    Zarngen::CVector3 position;
    o.bones.parts.front().GetPosition(position, *Zarngen::RootTransform);
    instance.SetPosition(*Zarngen::RootTransform, position);
    if (reference) {
        Zarngen::CQuaternion rotation;
        reference->GetRotation(rotation, *Zarngen::RootTransform);
        instance.SetRotation(*Zarngen::RootTransform, rotation);
    }
    // The box is stored already transformed, so it has to be computed again after each move.
    const int box = InstanceBoxOf(&instance);
    if (box >= 0 && instance.mesh)
        ComputeTransformedBox(LevelInstanceBoxes[static_cast<std::size_t>(box)], *Zarngen::RootTransform,
                              instance, instance.mesh->bounds);
    MovedGeometryPending = 1;
}

} // namespace

int FindAnimatedObject(const std::string& name) {
    for (int i = 0; i < RecordCount(); ++i)
        if (TabObjAnim[i].name == name) return i;
    return -1;
}

float AnimatedObjectLastFrame(const ObjAnim& record) {
    const AnimSlot* a = CurrentAnimation(record);
    return a ? a->frameCount - 1.0f : -1.0f;
}

ObjAnim* SetAnimatedObjectAnimation(int object, int anim, int loopMode) {
    if (object < 0 || object >= MAX_OBJ_ANIMS || anim < 0 || anim >= MAX_OBJ_ANIM_ANIMS) return nullptr;
    ObjAnim& o = TabObjAnim[object];
    o.animIndex = anim;
    o.loopMode = loopMode;
    o.animTime = 0.0f;
    o.ended = 0;
    return &o;
}

void SetAnimatedObjectFrame(int object, float frame) {
    if (object < 0 || object >= MAX_OBJ_ANIMS) return;
    ObjAnim& o = TabObjAnim[object];
    const float last = AnimatedObjectLastFrame(o);
    // The current time, not the frame given, decides the bound.
    if (!(frame > 0.0f))
        o.animTime = 0.0f;
    else if (o.animTime >= last)
        o.animTime = last > 0.0f ? last : 0.0f;
    else
        o.animTime = frame;
    // The ended flag makes UpdateAnimatedObjects pass the record by, which holds this pose until
    // SetAnimatedObjectAnimation clears it.
    o.ended = 1;
    UpdateAnimatedObject(o);
}

void UpdateAnimatedObject(ObjAnim& o) {
    const AnimSlot* a = CurrentAnimation(o);
    if (a) {
        auto bone = o.bones.parts.begin();
        // Tracks and bones pair by position, not by name. A null track still uses up its bone,
        // which keeps its pose.
        for (const Zarngen::CAnimTrack* track : a->skeletonNodeTracks) {
            if (bone == o.bones.parts.end()) break;
            if (track) track->Evaluate(o.animTime, *bone, ALL_CHANNELS);
            ++bone;
        }
    }
    if (o.levelInstance == -1) return;
    MoveCollisionCopy(o);
}

void UpdateAnimatedObjects() {
    for (int i = 0; i < RecordCount(); ++i) {
        ObjAnim& o = TabObjAnim[i];
        if (!o.used || o.ended == 1) continue;
        // The room text may fill its array without a terminator, hence the bounded length.
        if (!GlobalTagsContain(std::string_view(o.room, ::strnlen(o.room, sizeof o.room)))) continue;
        const float last = AnimatedObjectLastFrame(o);
        // Posing comes before advancing, so frame 0 is shown first. A FrameTime of 0.05 moves the
        // time by 1.2 frames.
        if (last > o.animTime) {
            UpdateAnimatedObject(o);
            o.animTime += static_cast<float>(FrameTime) * OBJECT_ANIM_FPS;
        } else if (o.loopMode != 0) {
            // Only the time restarts here; the first frame is posed by the next update.
            o.animTime = 0.0f;
        } else {
            o.animTime = last;
            o.ended = 1;
        }
    }
}

const char* CheckAnimatedObjectState(std::int32_t animIndex, float animTime, std::int32_t ended,
                                     std::int32_t levelInstance) {
    if (animIndex < 0 || animIndex >= MAX_OBJ_ANIM_ANIMS) return "animation index";
    // The finite test is needed because NaN would pass the comparison with zero.
    if (!std::isfinite(animTime) || animTime < 0.0f) return "animation time";
    if (ended != 0 && ended != 1) return "ended flag";
    if (levelInstance < -1 ||
        (levelInstance >= 0 && static_cast<std::size_t>(levelInstance) >= LevelCollisionRoot.parts.size()))
        return "level instance";
    return nullptr;
}

} // namespace Brask
