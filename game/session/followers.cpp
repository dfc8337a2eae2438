/*
 * Moves cameras, characters, level objects and emitters along keyed trajectories, with one running
 * TabFollower row per moved target. StartFollower fills a row, sets up its first segment and poses
 * the target at once. After that UpdateFollower interpolates inside the segment, eases the target
 * towards the result and steps to the next key once the segment's time is used up. Past the last
 * key a row repeats, returns (a replay camera) or settles, and then StopFollower releases the
 * target. The rest answers key queries for characters on a trajectory and packs the head of a row
 * into bytes for saves.
 */
#include "game/session/followers.h"

#include <cmath>
#include <iterator>

#include "engine/core/math_helpers.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/level_scene.h"
#include "game/data/trajectories.h"
#include "game/data/trajectory_writer.h"
#include "game/session/ai.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/session/record_bytes.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameras.h"

namespace Brask {

// The row number is the handle StartFollower returns. A row is free when active is 0; its other
// fields may still hold values of an earlier run.
TrajectoryFollower TabFollower[MAX_FOLLOWERS];

namespace {

using namespace TrajectoryLayout;
using Zarngen::CQuaternion;
using Zarngen::CVector3;

// Offsets from the start of the trajectory block: the flag at 290, then three floats at 294, 298
// and 302 for position, rotation and field of view.
constexpr std::size_t EASE_FLAG_OFFSET = 290;
constexpr std::size_t EASE_RATES_OFFSET = 294;
// Offsets inside one key record, counted from Keys() and not from the block start.
constexpr std::size_t KEY_TIME = 24;
constexpr std::size_t KEY_CUT = 28;
constexpr std::size_t KEY_POSITION = 32;
constexpr std::size_t KEY_EXTRAS = 80;
constexpr float LOOK_DISTANCE_BACK = 30.0f;
const CVector3 UP_AXIS{0.0f, -1.0f, 0.0f};

// One decoded key. The zero defaults are what ReadKey returns for a key that does not exist.
struct KeyValues {
    float time = 0.0f;
    std::int32_t cut = 0;
    CVector3 position{};
    CQuaternion rotation{};
    float extras[2] = {};
};

const std::uint8_t* KeyBytes(int trajectory, int key) {
    const TrajectSlot& t = TabTraject[trajectory];
    return t.Keys() + KEY_SIZE * static_cast<std::size_t>(key);
}

bool IsKey(int trajectory, int key) {
    return IsTrajectoryIndex(trajectory) && key >= 0 && key < TabTraject[trajectory].keyCount;
}

// Checks trajectory and key before touching the bytes, so LaidKey and GetTrajectoryKey may pass
// any number and get zero values back.
KeyValues ReadKey(int trajectory, int key) {
    KeyValues k;
    if (!IsKey(trajectory, key)) return k;
    const std::uint8_t* b = KeyBytes(trajectory, key);
    k.time = GetLeFloat(b + KEY_TIME);
    k.cut = static_cast<std::int32_t>(GetLe32(b + KEY_CUT));
    k.position = {GetLeFloat(b + KEY_POSITION), GetLeFloat(b + KEY_POSITION + 4),
                  GetLeFloat(b + KEY_POSITION + 8)};
    const std::uint8_t* r = b + KEY_ROTATION_OFFSET;
    k.rotation.Set(GetLeFloat(r), GetLeFloat(r + 4), GetLeFloat(r + 8), GetLeFloat(r + 12));
    k.extras[0] = GetLeFloat(b + KEY_EXTRAS);
    k.extras[1] = GetLeFloat(b + KEY_EXTRAS + 4);
    return k;
}

bool IsValidRow(int row) {
    return row >= 0 && row < MAX_FOLLOWERS;
}

bool IsReplayCamera(const TrajectoryFollower& f) {
    return f.mode == FOLLOWER_REPLAY && f.kind == FOLLOW_CAMERA;
}

// Replay rows lay their keys around the row's base frame; other rows take the stored positions as
// world positions.
bool IsRelative(const TrajectoryFollower& f) {
    return f.mode == FOLLOWER_REPLAY;
}

// A replay row uses key 0 as its reference point and starts moving on the segment from key 1 to
// key 2, hence three keys. A replay camera flies from its present pose to key 1, so two are
// enough.
int KeysNeeded(int mode, int kind) {
    return mode == FOLLOWER_REPLAY && kind != FOLLOW_CAMERA ? 3 : 2;
}

// The range for level objects is the part count of the level now loaded, so the answer can change
// with the level. An unknown kind has no valid index.
bool IsTargetIndex(int kind, int index) {
    switch (kind) {
    case FOLLOW_CAMERA:
        return index >= 0 && index < MAX_CAMERAS;
    case FOLLOW_CHARACTER:
        return index >= 0 && index < MAX_PERSO;
    case FOLLOW_LEVEL_OBJECT:
        return index >= 0 && static_cast<std::size_t>(index) < LevelCollisionRoot.parts.size();
    case FOLLOW_EMITTER:
        return index >= 0 && index < MAX_SFX_EMITTERS;
    default:
        return false;
    }
}

CVector3 BasePosition(const TrajectoryFollower& f) {
    CVector3 p;
    f.base.GetPosition(p, *Zarngen::RootTransform);
    return p;
}

CQuaternion BaseRotation(const TrajectoryFollower& f) {
    CQuaternion q;
    f.base.GetRotation(q, *Zarngen::RootTransform);
    return q;
}

// Key values as the row's mode lays them.
KeyValues LaidKey(const TrajectoryFollower& f, int key) {
    KeyValues k = ReadKey(f.trajectory, key);
    if (!IsRelative(f)) return k;
    // The offset from key 0 is turned by the base rotation and added to the base position. With an
    // unturned base at (100, 0, 0), key 0 at (10, 0, 0) and this key at (12, 0, 0), the key is
    // laid at (102, 0, 0).
    const KeyValues first = ReadKey(f.trajectory, 0);
    CVector3 offset{k.position.x - first.position.x, k.position.y - first.position.y,
                    k.position.z - first.position.z};
    CVector3 turned;
    Zarngen::QuatRotate(turned, BaseRotation(f), offset);
    const CVector3 at = BasePosition(f);
    k.position = {at.x + turned.x, at.y + turned.y, at.z + turned.z};
    // For the other replay kinds the key's rotation stays as stored; just the position follows the
    // base.
    if (IsReplayCamera(f)) {
        CQuaternion r;
        BaseRotation(f).Multiply(r, k.rotation);
        k.rotation = r;
    }
    return k;
}

void SetupSegment(TrajectoryFollower& f, int key) {
    const KeyValues from = LaidKey(f, key);
    const KeyValues to = LaidKey(f, key + 1);
    // Carries the overshoot of the finished segment into the new one, so it must run before length
    // is overwritten: time 2.1 in a segment of 2.0 starts the next at 0.1. StartFollower zeroes
    // both fields, which makes the first segment start at 0.
    f.time -= f.length;
    // Key times are in thousandths of the unit FrameTime counts in: keys at 1500 and 4000 give a
    // length of 2.5.
    f.length = (to.time - from.time) * 0.001f;
    // The cut flag belongs to the key at the end of the segment and governs the way to it.
    f.cut = to.cut;
    f.startPosition = f.position = from.position;
    f.endPosition = to.position;
    f.startRotation = f.rotation = from.rotation;
    f.endRotation = to.rotation;
    for (int i = 0; i < 2; ++i) {
        f.startExtras[i] = f.extras[i] = from.extras[i];
        f.endExtras[i] = to.extras[i];
    }
}

// Starts a segment of fixed length from the pose the row has now. The end values are left alone:
// the caller sets them, or keeps the former ones to rest on the last end pose. Unlike SetupSegment
// it drops any overshoot.
void SetupTimedSegment(TrajectoryFollower& f, float length) {
    f.cut = 0;
    f.time = 0.0f;
    f.length = length;
    f.startPosition = f.position;
    f.startRotation = f.rotation;
    f.startExtras[0] = f.extras[0];
    f.startExtras[1] = f.extras[1];
}

// Leaves out unwritten when it returns false, which happens without a valid replay character or
// without a torso node.
bool ReplayTorso(CVector3& out) {
    if (!IsCharacterSlot(ReplayCharacter)) return false;
    const Perso& p = TabPerso[ReplayCharacter];
    if (!p.Torso) return false;
    p.Torso->GetPosition(out, *Zarngen::RootTransform);
    return true;
}

CQuaternion LookFrom(const CVector3& from, const CVector3& at) {
    CQuaternion q;
    q.LookAt(CVector3{at.x - from.x, at.y - from.y, at.z - from.z}, UP_AXIS);
    return q;
}

// First leg of a replay camera: from where the camera stands to key 1. The starting pose is also
// kept in the return fields, which EndOfFollowerPath uses to fly back.
void SetupReplayApproach(TrajectoryFollower& f) {
    CameraRecord& c = TabCamera[f.index];
    c.Frame().GetPosition(f.position, *Zarngen::RootTransform);
    c.Frame().GetRotation(f.rotation, *Zarngen::RootTransform);
    f.extras[0] = static_cast<float>(c.width);
    f.extras[1] = static_cast<float>(c.height);
    f.returnPosition = f.position;
    f.returnRotation = f.rotation;
    f.returnExtras[0] = f.extras[0];
    f.returnExtras[1] = f.extras[1];
    SetupTimedSegment(f, REPLAY_APPROACH_TIME);
    const KeyValues k1 = LaidKey(f, 1);
    f.endPosition = k1.position;
    f.endExtras[0] = k1.extras[0];
    f.endExtras[1] = k1.extras[1];
    CVector3 torso;
    // From key 1 on ApplyFollowerToReplayCamera aims at the torso, so the approach ends with that
    // same aim instead of the key's rotation; otherwise the view would swing on arrival.
    if (ReplayRunning == 1 && ReplayTorso(torso))
        f.endRotation = LookFrom(k1.position, torso);
    else
        f.endRotation = k1.rotation;
}

// Sets the key number that matches the first segment; UpdateFollower counts on from it. Called at
// the start and again for each repeat.
void StartFollowerPath(TrajectoryFollower& f) {
    f.cut = 0;
    if (IsReplayCamera(f)) {
        f.key = 0;
        SetupReplayApproach(f);
    } else if (IsRelative(f)) {
        f.key = 1;
        SetupSegment(f, 1);
    } else {
        f.key = 0;
        SetupSegment(f, 0);
    }
}

// Share of the remaining way covered in this frame: a frame time of 0.02, speed 1 and rate 5 give
// 0.1, a tenth of the distance. The target therefore trails the interpolated pose and closes in on
// it over several frames.
float EaseFactor(const TrajectoryFollower& f, float rate) {
    return static_cast<float>(FrameTime) * f.speed * rate;
}

// Works in world space on both ends: it reads the node's pose relative to the root transform and
// writes it back the same way. Without easing the node is put exactly on the given pose.
void EasePose(const TrajectoryFollower& f, Zarngen::CTransform& node, const CVector3& position,
              const CQuaternion& rotation, bool easing) {
    CVector3 p = position;
    CQuaternion q = rotation;
    if (easing) {
        CVector3 now;
        CQuaternion turn;
        node.GetPosition(now, *Zarngen::RootTransform);
        node.GetRotation(turn, *Zarngen::RootTransform);
        Zarngen::LerpVectorClamped(p, now, position, EaseFactor(f, f.positionRate));
        CQuaternion::Slerp(q, turn, rotation, EaseFactor(f, f.rotationRate));
    }
    node.SetPosition(*Zarngen::RootTransform, p);
    node.SetRotation(*Zarngen::RootTransform, q);
}

// Full angle in degrees for a half width of 400: a focal value of 400 gives 90 degrees, 800 gives
// about 53.
float FieldOfViewOf(float focal) {
    return static_cast<float>(2.0 * std::atan(400.0 / focal) * 180.0 / 3.14159265358979323846);
}

void ApplyToCamera(const TrajectoryFollower& f, const CQuaternion& rotation, bool easing) {
    CameraRecord& c = TabCamera[f.index];
    EasePose(f, c.Frame(), f.position, rotation, easing);
    float fov = FieldOfViewOf(f.extras[0]);
    if (easing) fov = Zarngen::LerpClamped(c.fieldOfView, fov, EaseFactor(f, f.fovRate));
    c.fieldOfView = fov;
    // The target value is set along with the current one, so both agree after each pose.
    c.targetFieldOfView = fov;
}

void ApplyFollowerToCamera(const TrajectoryFollower& f, bool easing) {
    ApplyToCamera(f, f.rotation, easing);
}

void ApplyFollowerToReplayCamera(const TrajectoryFollower& f, bool easing) {
    CVector3 torso;
    if (!ReplayTorso(torso)) {
        ApplyToCamera(f, f.rotation, easing);
        return;
    }
    ApplyToCamera(f, LookFrom(f.position, torso), easing);
    CameraRecord& c = TabCamera[f.index];
    CVector3 back;
    Zarngen::TransformPointBetween(back, *Zarngen::RootTransform, c.Frame(),
                                   CVector3{0.0f, 0.0f, -LOOK_DISTANCE_BACK});
    // Tests from the torso to a point 30 behind the camera, so geometry between the two or close
    // behind the camera counts as a hit.
    if (RayHitsSceneTwoSided(torso, back) != RAY_NONE) {
        CVector3 moved;
        CVector3 local;
        Zarngen::TransformPointBetween(local, c.Frame(), *Zarngen::RootTransform, RayHit.point);
        // Shifts the camera until the hit point lies 30 behind it. A hit at local (2, 0, -10)
        // becomes local (2, 0, 20), and the camera is moved there.
        local.z += LOOK_DISTANCE_BACK;
        Zarngen::TransformPointBetween(moved, *Zarngen::RootTransform, c.Frame(), local);
        c.Frame().SetPosition(*Zarngen::RootTransform, moved);
    }
}

void ApplyFollowerToCharacter(const TrajectoryFollower& f, bool easing) {
    Perso& p = TabPerso[f.index];
    // The first part of the model carries the pose when there is one; a character without parts is
    // turned by its root itself.
    Zarngen::CTransform& root = p.Root.parts.empty()
                                    ? static_cast<Zarngen::CTransform&>(p.Root)
                                    : static_cast<Zarngen::CTransform&>(p.Root.parts.front());
    CQuaternion half;
    half.SetAxisAngle(UP_AXIS, 3.14159265358979323846f);
    CQuaternion target;
    // Adds a half turn about the vertical axis to the key's rotation, so a character faces
    // opposite to what a camera on the same key would.
    f.rotation.Multiply(target, half);
    CVector3 position = f.position;
    if (easing) {
        CVector3 now;
        CQuaternion turn;
        root.GetPosition(now, *Zarngen::RootTransform);
        root.GetRotation(turn, *Zarngen::RootTransform);
        // Characters ease at one fixed rate for position and rotation; the rates in the row are
        // not used here.
        const float t = static_cast<float>(FrameTime) * f.speed * FOLLOWER_CHARACTER_RATE;
        Zarngen::LerpVectorClamped(position, now, f.position, t);
        CQuaternion eased;
        CQuaternion::Slerp(eased, turn, target, t);
        target = eased;
    }
    root.SetRotation(*Zarngen::RootTransform, target);
    // The position goes through PlacePersoAt and not straight to the node, unlike the other kinds.
    PlacePersoAt(f.index, position);
}

void ApplyFollowerToEmitter(const TrajectoryFollower& f, bool easing) {
    Zarngen::CTransform* node = SfxEmitterNode(f.index);
    if (node) EasePose(f, *node, f.position, f.rotation, easing);
}

void ApplyFollowerToLevelObject(const TrajectoryFollower& f, bool easing) {
    const auto i = static_cast<std::size_t>(f.index);
    if (i >= LevelCollisionRoot.parts.size()) return;
    // The collision part and the render part share one index and are moved alike. The render list
    // may be shorter, so it is checked separately.
    EasePose(f, LevelCollisionRoot.parts[i], f.position, f.rotation, easing);
    if (i < LevelRenderRoot.parts.size())
        EasePose(f, LevelRenderRoot.parts[i], f.position, f.rotation, easing);
    MovedGeometryPending = 1;
}

// May stop the row when its character is no longer active, so UpdateFollower must look at active
// again after calling it.
void ApplyPose(int row, bool easing) {
    TrajectoryFollower& f = TabFollower[row];
    switch (f.kind) {
    case FOLLOW_CAMERA:
        // Torso aiming holds for the segments between laid keys. With 5 keys that is key 1 to 3;
        // the approach (key 0) and the return and settling (keys 4 and 5) keep the row's own
        // rotation.
        if (easing && IsReplayCamera(f) && row == ReplayFollower && f.key >= 1 && f.key <= f.keyCount - 2)
            ApplyFollowerToReplayCamera(f, easing);
        else
            ApplyFollowerToCamera(f, easing);
        break;
    case FOLLOW_CHARACTER:
        if (!IsCharacterActive(TabPerso[f.index])) {
            StopFollower(row);
            return;
        }
        ApplyFollowerToCharacter(f, easing);
        break;
    case FOLLOW_LEVEL_OBJECT:
        ApplyFollowerToLevelObject(f, easing);
        break;
    case FOLLOW_EMITTER:
        ApplyFollowerToEmitter(f, easing);
        break;
    default:
        break;
    }
}

void EndOfFollowerPath(TrajectoryFollower& f) {
    f.cut = 0;
    // passes counts the repeats still to come. A negative count is not decremented and so repeats
    // until the row is stopped.
    if (f.passes != 0) {
        StartFollowerPath(f);
        if (f.passes > 0) --f.passes;
        return;
    }
    // The key stays at keyCount - 1 during the flight back, so UpdateFollower next reaches
    // keyCount and adds the settling segment there.
    if (IsReplayCamera(f)) {
        SetupTimedSegment(f, REPLAY_RETURN_TIME);
        f.endPosition = f.returnPosition;
        f.endRotation = f.returnRotation;
        f.endExtras[0] = f.returnExtras[0];
        f.endExtras[1] = f.returnExtras[1];
        return;
    }
    // Goes straight to the settling stage, which runs at key == keyCount. The end pose stays that
    // of the last key, and the extra time lets the eased target catch up with it.
    ++f.key;
    SetupTimedSegment(f, FOLLOWER_SETTLE_TIME);
}

void Interpolate(TrajectoryFollower& f) {
    // A segment of length 0 or less takes its end values.
    const bool whole = !(f.length > 0.0f);
    const float n = whole ? 1.0f : f.time;
    const float d = whole ? 1.0f : f.length;
    f.position.x = Zarngen::LerpRatio(f.startPosition.x, f.endPosition.x, n, d);
    f.position.y = Zarngen::LerpRatio(f.startPosition.y, f.endPosition.y, n, d);
    f.position.z = Zarngen::LerpRatio(f.startPosition.z, f.endPosition.z, n, d);
    for (int i = 0; i < 2; ++i)
        f.extras[i] = Zarngen::LerpRatio(f.startExtras[i], f.endExtras[i], n, d);
    CQuaternion::Slerp(f.rotation, f.startRotation, f.endRotation, n / d);
}

void PutVector(std::uint8_t* out, const CVector3& v) {
    PutLeFloat(out, v.x);
    PutLeFloat(out + 4, v.y);
    PutLeFloat(out + 8, v.z);
}
// Sixteen bytes, against twelve for PutVector; the offsets in WriteFollowerHead depend on both
// sizes.
void PutRotation(std::uint8_t* out, const CQuaternion& q) {
    PutLeFloat(out, q.x);
    PutLeFloat(out + 4, q.y);
    PutLeFloat(out + 8, q.z);
    PutLeFloat(out + 12, q.w);
}
CVector3 GetVector(const std::uint8_t* in) {
    return {GetLeFloat(in), GetLeFloat(in + 4), GetLeFloat(in + 8)};
}
CQuaternion GetRotation(const std::uint8_t* in) {
    CQuaternion q;
    return q.Set(GetLeFloat(in), GetLeFloat(in + 4), GetLeFloat(in + 8), GetLeFloat(in + 12));
}
std::int32_t GetInt(const std::uint8_t* in) {
    return static_cast<std::int32_t>(GetLe32(in));
}
void PutInt(std::uint8_t* out, std::int32_t v) {
    PutLe32(out, static_cast<std::uint32_t>(v));
}

} // namespace

// --- trajectory access -----------------------------------------------------------------------

bool IsTrajectoryIndex(int trajectory) {
    // The range test must come first, as it guards the table accesses behind it.
    return trajectory >= 0 && trajectory < MAX_TRAJECTORIES && TabTraject[trajectory].used &&
           TabTraject[trajectory].Keys() != nullptr;
}

CVector3 GetTrajectoryKey(int trajectory, int key) {
    return ReadKey(trajectory, key).position;
}

int GetTrajectoryKeyCount(int trajectory) {
    return IsTrajectoryIndex(trajectory) ? TabTraject[trajectory].keyCount : 0;
}

// Returns -1 for a bad slot or a trajectory without keys. Of two keys at the same distance the
// lower one wins.
int FindNearestTrajectoryKey(int slot, int trajectory) {
    if (!IsCharacterSlot(slot)) return -1;
    const CVector3& at = TabPerso[slot].Pos;
    int best = -1;
    double bestDistance = 0.0;
    for (int k = 0; k < GetTrajectoryKeyCount(trajectory); ++k) {
        const double d = Zarngen::DistanceBetween(at, GetTrajectoryKey(trajectory, k));
        if (best == -1 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

// Like FindNearestTrajectoryKey, but keys whose line of sight is blocked by the scene are skipped;
// -1 when none is left. The eye and the keys are raised by the same offset, which keeps the line
// off the ground without changing the distances.
int FindVisibleTrajectoryKey(int slot, int trajectory) {
    if (!IsCharacterSlot(slot)) return -1;
    const Perso& p = TabPerso[slot];
    // 100 above along the look frame's vertical.
    CVector3 up;
    Zarngen::CQuaternion look;
    p.Second.GetRotation(look, *Zarngen::RootTransform);
    Zarngen::QuatRotate(up, look, CVector3{0.0f, -100.0f, 0.0f});
    const CVector3 eye{p.Pos.x + up.x, p.Pos.y + up.y, p.Pos.z + up.z};
    int best = -1;
    double bestDistance = 0.0;
    for (int k = 0; k < GetTrajectoryKeyCount(trajectory); ++k) {
        const CVector3 key = GetTrajectoryKey(trajectory, k);
        const CVector3 point{key.x + up.x, key.y + up.y, key.z + up.z};
        if (SegmentHitsScene(eye, point)) continue;
        const double d = Zarngen::DistanceBetween(eye, point);
        if (best == -1 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

void ResumeCharacterTrajectory(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    if (p.Trajectory == -1) return;
    int k = FindVisibleTrajectoryKey(slot, p.Trajectory);
    // With no key in sight the nearest one is taken, even behind a wall, so -1 remains just for a
    // trajectory without keys.
    if (k == -1) k = FindNearestTrajectoryKey(slot, p.Trajectory);
    if (k == -1) {
        // A trajectory without keys ends the goal.
        p.Trajectory = -1;
        p.Status = S_WAIT;
        return;
    }
    p.Goal = GetTrajectoryKey(p.Trajectory, k);
    p.KeyTraject = k;
    p.Status = S_TRAJECT;
}

// --- followers --------------------------------------------------------------------------------

int FindFreeFollowerRow() {
    for (int row = 0; row < MAX_FOLLOWERS; ++row)
        if (TabFollower[row].active == 0) return row;
    return -1;
}

bool IsFollowerActive(int row) {
    return IsValidRow(row) && TabFollower[row].active != 0;
}

// Clears the flags without the work StopFollower does: no goal is ended, no emitter stopped and no
// camera point set.
void DeactivateAllFollowers() {
    for (TrajectoryFollower& f : TabFollower)
        f.active = 0;
}

void ResetFollowers() {
    for (TrajectoryFollower& f : TabFollower) {
        f.active = f.mode = f.easeFlag = f.cut = f.kind = f.index = f.trajectory = f.key = f.keyCount =
            f.passes = 0;
        f.positionRate = f.rotationRate = f.fovRate = f.length = f.time = 0.0f;
        // Speed rests at 1 and not 0, since it multiplies both the clock and the easing.
        f.speed = 1.0f;
        f.startPosition = f.position = f.endPosition = f.returnPosition = CVector3{};
        f.startRotation = f.rotation = f.endRotation = f.returnRotation = CQuaternion{};
        for (int i = 0; i < 2; ++i)
            f.startExtras[i] = f.extras[i] = f.endExtras[i] = f.returnExtras[i] = 0.0f;
        f.base.SetPosition(*Zarngen::RootTransform, CVector3{});
        f.base.SetRotation(*Zarngen::RootTransform, CQuaternion{});
    }
}

// Returns the row, or -1 when the target, the trajectory, its key count or the table does not
// allow a start. These tests come before anything is stopped, so a refused target or trajectory
// leaves a running follower of the same target untouched.
int StartFollower(int trajectory, int mode, int passes, int kind, int index, const Zarngen::CTransform& base,
                  float speed) {
    if (!IsTargetIndex(kind, index) || !IsTrajectoryIndex(trajectory)) return -1;
    if (kind == FOLLOW_CHARACTER && TabPerso[index].Life <= 1) return -1;
    if (GetTrajectoryKeyCount(trajectory) < KeysNeeded(mode, kind)) return -1;
    // Keeps one running row per target. Done before the search, so the row freed here can be used
    // again.
    StopFollowersOf(kind, index);
    const int row = FindFreeFollowerRow();
    if (row == -1) return -1;
    TrajectoryFollower& f = TabFollower[row];
    f.trajectory = trajectory;
    // passes is the total number of runs: 3 stores 2 repeats, 1 stores none, and 0 stores -1,
    // which repeats without end.
    f.passes = passes - 1;
    f.index = index;
    f.kind = kind;
    CVector3 at;
    CQuaternion turn;
    base.GetPosition(at, *Zarngen::RootTransform);
    base.GetRotation(turn, *Zarngen::RootTransform);
    // The base is taken over as a world pose, so later moves of the caller's transform do not
    // shift the path.
    f.base.SetPosition(*Zarngen::RootTransform, at);
    f.base.SetRotation(*Zarngen::RootTransform, turn);
    f.keyCount = GetTrajectoryKeyCount(trajectory);
    const std::uint8_t* header = TabTraject[trajectory].block.data();
    f.easeFlag = static_cast<std::int32_t>(GetLe32(header + EASE_FLAG_OFFSET));
    // Without the flag the block's rates are ignored and the default serves for all three.
    if (f.easeFlag == 0) {
        f.easeFlag = 1;
        f.positionRate = f.rotationRate = f.fovRate = FOLLOWER_DEFAULT_RATE;
    } else {
        f.positionRate = GetLeFloat(header + EASE_RATES_OFFSET);
        f.rotationRate = GetLeFloat(header + EASE_RATES_OFFSET + 4);
        f.fovRate = GetLeFloat(header + EASE_RATES_OFFSET + 8);
    }
    f.speed = speed;
    f.length = 0.0f;
    f.time = 0.0f;
    f.mode = mode;
    // Needs the trajectory, index, kind, base, mode and zeroed clock set above, as the first
    // segment is worked out from them.
    StartFollowerPath(f);
    switch (kind) {
    case FOLLOW_CHARACTER:
        HandCharacterToFollower(index);
        break;
    case FOLLOW_LEVEL_OBJECT:
        LevelCollisionRoot.parts[static_cast<std::size_t>(index)].tag |=
            static_cast<std::int32_t>(TAG_FOLLOWED);
        if (static_cast<std::size_t>(index) < LevelRenderRoot.parts.size())
            LevelRenderRoot.parts[static_cast<std::size_t>(index)].flags |= TAG_FOLLOWED;
        break;
    default:
        break;
    }
    // Put on the first pose without easing; a target standing far off would otherwise glide in.
    ApplyPose(row, false);
    f.active = 1;
    return row;
}

int StartFollowerFromScript(int trajectory, int passes, int kind, int index, float speed) {
    // Script rows are not laid relative to a base, so a default transform is enough.
    Zarngen::CTransform origin;
    return StartFollower(trajectory, FOLLOWER_SCRIPT, passes, kind, index, origin, speed);
}

int StartReplayFollower(int trajectory, int passes, int kind, int index, const Zarngen::CTransform& base,
                        float speed) {
    return StartFollower(trajectory, FOLLOWER_REPLAY, passes, kind, index, base, speed);
}

void UpdateFollower(int row) {
    if (!IsFollowerActive(row)) return;
    TrajectoryFollower& f = TabFollower[row];
    // During a cut segment the target is left where it is until the time is up. The pose is set
    // before the clock moves on, so the first update still shows the start of the path.
    if (f.cut == 0) {
        Interpolate(f);
        ApplyPose(row, true);
        if (!f.active) return;
    }
    f.time += static_cast<float>(FrameTime) * f.speed;
    if (f.time < f.length) return;
    // The cut jumps to the end pose at once, without easing.
    if (f.cut == 1) {
        f.position = f.endPosition;
        f.rotation = f.endRotation;
        f.extras[0] = f.endExtras[0];
        f.extras[1] = f.endExtras[1];
        if (f.kind == FOLLOW_CHARACTER && IsCharacterActive(TabPerso[f.index]))
            HandCharacterToFollower(f.index);
        ApplyPose(row, false);
        if (!f.active) return;
    }
    // One segment at most is finished per call. A script row with 4 keys runs segments at key 0, 1
    // and 2, ends its path on reaching 3, settles at 4 and is stopped at 5.
    ++f.key;
    if (f.key < f.keyCount - 1)
        SetupSegment(f, f.key);
    else if (f.key == f.keyCount - 1)
        EndOfFollowerPath(f);
    else if (f.key == f.keyCount)
        SetupTimedSegment(f, FOLLOWER_SETTLE_TIME);
    else
        StopFollower(row);
}

void UpdateAllFollowers() {
    // The row of the running replay is left out, so this call does not advance it.
    for (int row = 0; row < MAX_FOLLOWERS; ++row)
        if (TabFollower[row].active && row != ReplayFollower) UpdateFollower(row);
}

void StopFollower(int row) {
    if (!IsValidRow(row)) return;
    TrajectoryFollower& f = TabFollower[row];
    // Cleared before the target is released, so StopFollowersOf no longer finds this row if it is
    // called in the meantime.
    f.active = 0;
    switch (f.kind) {
    case FOLLOW_CAMERA:
        if (f.index >= 0 && f.index < MAX_CAMERAS) {
            // Both points take the end of the current segment, even when the row is stopped
            // halfway along it.
            TabCamera[f.index].currentPoint = f.endPosition;
            TabCamera[f.index].targetPoint = f.endPosition;
        }
        break;
    case FOLLOW_CHARACTER:
        if (IsCharacterSlot(f.index) && IsCharacterActive(TabPerso[f.index])) EndCharacterGoal(f.index);
        break;
    case FOLLOW_EMITTER:
        StopSfxEmitter(f.index);
        break;
    default:
        break;
    }
}

void StopFollowersOf(int kind, int index) {
    for (int row = 0; row < MAX_FOLLOWERS; ++row)
        if (TabFollower[row].active && TabFollower[row].kind == kind && TabFollower[row].index == index)
            StopFollower(row);
}

void StopCharacterFollowers(int slot) {
    StopFollowersOf(FOLLOW_CHARACTER, slot);
}

// --- the saved head -------------------------------------------------------------------------

void WriteFollowerHead(const TrajectoryFollower& f, std::uint8_t out[FOLLOWER_HEAD_SIZE]) {
    PutInt(out + 0, f.active);
    PutInt(out + 4, f.mode);
    PutInt(out + 8, f.easeFlag);
    PutLeFloat(out + 12, f.positionRate);
    PutLeFloat(out + 16, f.rotationRate);
    PutLeFloat(out + 20, f.fovRate);
    PutInt(out + 24, f.cut);
    PutInt(out + 28, f.kind);
    PutInt(out + 32, f.index);
    PutInt(out + 36, f.trajectory);
    PutInt(out + 40, f.key);
    PutInt(out + 44, f.keyCount);
    PutLeFloat(out + 48, f.speed);
    PutLeFloat(out + 52, f.length);
    PutLeFloat(out + 56, f.time);
    PutInt(out + 60, f.passes);
    PutVector(out + 64, f.startPosition);
    PutVector(out + 76, f.position);
    PutVector(out + 88, f.endPosition);
    PutRotation(out + 100, f.startRotation);
    PutRotation(out + 116, f.rotation);
    PutRotation(out + 132, f.endRotation);
    for (int i = 0; i < 2; ++i) {
        PutLeFloat(out + 148 + 4 * i, f.startExtras[i]);
        PutLeFloat(out + 156 + 4 * i, f.extras[i]);
        PutLeFloat(out + 164 + 4 * i, f.endExtras[i]);
        // Lies behind the return position (172) and return rotation (184), and so apart from the
        // other extras; the last float ends at byte 208.
        PutLeFloat(out + 200 + 4 * i, f.returnExtras[i]);
    }
    PutVector(out + 172, f.returnPosition);
    PutRotation(out + 184, f.returnRotation);
}

// Copies the values unchecked and leaves f.base as it was. CheckFollowerHead does the testing on
// the same bytes.
void ReadFollowerHead(TrajectoryFollower& f, const std::uint8_t in[FOLLOWER_HEAD_SIZE]) {
    f.active = GetInt(in + 0);
    f.mode = GetInt(in + 4);
    f.easeFlag = GetInt(in + 8);
    f.positionRate = GetLeFloat(in + 12);
    f.rotationRate = GetLeFloat(in + 16);
    f.fovRate = GetLeFloat(in + 20);
    f.cut = GetInt(in + 24);
    f.kind = GetInt(in + 28);
    f.index = GetInt(in + 32);
    f.trajectory = GetInt(in + 36);
    f.key = GetInt(in + 40);
    f.keyCount = GetInt(in + 44);
    f.speed = GetLeFloat(in + 48);
    f.length = GetLeFloat(in + 52);
    f.time = GetLeFloat(in + 56);
    f.passes = GetInt(in + 60);
    f.startPosition = GetVector(in + 64);
    f.position = GetVector(in + 76);
    f.endPosition = GetVector(in + 88);
    f.startRotation = GetRotation(in + 100);
    f.rotation = GetRotation(in + 116);
    f.endRotation = GetRotation(in + 132);
    for (int i = 0; i < 2; ++i) {
        f.startExtras[i] = GetLeFloat(in + 148 + 4 * i);
        f.extras[i] = GetLeFloat(in + 156 + 4 * i);
        f.endExtras[i] = GetLeFloat(in + 164 + 4 * i);
        f.returnExtras[i] = GetLeFloat(in + 200 + 4 * i);
    }
    f.returnPosition = GetVector(in + 172);
    f.returnRotation = GetRotation(in + 184);
}

// Returns null for a usable head, else the name of the field that does not fit. The trajectories
// and level parts must be loaded before, since the values are compared with them. An inactive row
// passes whatever else it holds.
const char* CheckFollowerHead(const std::uint8_t in[FOLLOWER_HEAD_SIZE]) {
    if (GetInt(in) == 0) return nullptr;
    const std::int32_t kind = GetInt(in + 28);
    const std::int32_t index = GetInt(in + 32);
    const std::int32_t trajectory = GetInt(in + 36);
    if (!IsTargetIndex(kind, index)) return "kind";
    if (!IsTrajectoryIndex(trajectory)) return "trajectory";
    const std::int32_t count = GetInt(in + 44);
    if (count != GetTrajectoryKeyCount(trajectory)) return "key count";
    const std::int32_t key = GetInt(in + 40);
    // key == count is allowed, because a row saved while settling stands there: 4 with 4 keys.
    if (key < 0 || key > count) return "key";
    return nullptr;
}

} // namespace Brask
