// The per-frame movement of the TV cameras by type.
#include "game/view/camera_behaviour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math_helpers.h"
#include "engine/render/mesh_queries.h"
#include "engine/scene/box_tree.h"
#include "engine/scene/face_geometry.h"
#include "game/data/level_scene.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_hotkeys.h"
#include "game/session/game_session.h"
#include "game/session/movement.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_cuts.h"
#include "game/view/camera_damage.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::geometry::Minus;
using Zarngen::geometry::Plus;
using Zarngen::geometry::Times;

// Moves the cameras shown in the view rows, each by its type. UpdateCameras picks the cameras and
// UpdateCamera runs glitch and destruction before the mover for the type, which reads the followed
// or looked-at character from TabPerso and writes the pose to the camera's Frame(). The keep-sight
// camera goes through targets: BuildFollowFrame fills FollowFrame, the targets are worked out from
// it, and EaseCameraToTargets moves the camera towards them. Turret, follow and keep-sight cameras
// finish with the automatic zoom if it is on, which needs the new pose.
CTransform FollowFrame;

namespace {

constexpr float PI = 3.14159265f;
// World y grows downwards, so up is -1 and heights above a point are subtracted throughout.
const CVector3 UP{0.0f, -1.0f, 0.0f};

CVector3 WorldPosition(const CTransform& node) {
    CVector3 p;
    return node.GetPosition(p, *Zarngen::RootTransform);
}

CQuaternion WorldRotation(const CTransform& node) {
    CQuaternion q;
    return node.GetRotation(q, *Zarngen::RootTransform);
}

CVector3 WorldPointOf(const CTransform& node, const CVector3& local) {
    CVector3 result;
    return Zarngen::TransformPointBetween(result, *Zarngen::RootTransform, node, local);
}

CQuaternion LookRotation(const CVector3& direction) {
    CQuaternion q;
    return q.LookAt(direction, UP);
}

CQuaternion AxisAngle(const CVector3& axis, float angle) {
    CQuaternion q;
    return q.SetAxisAngle(axis, angle);
}

CQuaternion Turned(const CQuaternion& q, const CQuaternion& by) {
    CQuaternion r;
    return q.Multiply(r, by);
}

CQuaternion SlerpTo(const CQuaternion& from, const CQuaternion& to, float t) {
    CQuaternion r;
    return CQuaternion::Slerp(r, from, to, t);
}

// Gives null for a slot that IsCharacterSlot rejects, so each caller has to test the pointer
// before use.
Perso* Character(int slot) {
    return IsCharacterSlot(slot) ? &TabPerso[slot] : nullptr;
}

float Ft() {
    return static_cast<float>(FrameTime);
}

// The segment from start to end against every collision object the level's box tree gives, both
// sides; each hit shortens the segment. The end point after all objects.
CVector3 SweepLevelSegment(const CVector3& start, CVector3 end) {
    // Two queries are needed because the outer loop is still reading the first one's results while
    // faces are looked up. Being static, they are shared by all calls, so this function must not
    // run nested or on two threads.
    static Zarngen::CBoxTreeQuery instanceQuery;
    static Zarngen::CBoxTreeQuery faceQuery;
    if (!LevelInstanceTree) return end;
    instanceQuery.QuerySegment(LevelInstanceTree, start, end);
    for (std::uint16_t entry : instanceQuery.results) {
        if (entry >= LevelInstancePairs.size()) continue;
        const CollisionPart* instance = LevelInstancePairs[entry].instance;
        if (!instance || !instance->mesh || !instance->mesh->tree) continue;
        instance->UpdateWorld();
        // A scale of 0 is taken as 1, since the segment is divided by it below.
        const float scale = instance->worldScale == 0.0f ? 1.0f : instance->worldScale;
        CVector3 ls, le;
        // The mesh faces are in the instance's own space, so the segment goes there by removing
        // position, rotation and scale in that order; the hit point comes back through the same
        // steps reversed.
        Zarngen::QuatInverseRotate(ls, instance->worldRotation, Minus(start, instance->worldPosition));
        Zarngen::QuatInverseRotate(le, instance->worldRotation, Minus(end, instance->worldPosition));
        ls = Times(ls, 1.0f / scale);
        le = Times(le, 1.0f / scale);
        const Zarngen::MeshFaces faces = Zarngen::FacesOf(instance->mesh->mesh);
        faceQuery.QuerySegment(instance->mesh->tree, ls, le);
        bool hit = false;
        for (std::uint16_t face : faceQuery.results) {
            const Zarngen::FaceHit h =
                Zarngen::IntersectFaceSegment(ls, le, faces, face, Zarngen::HIT_FRONT | Zarngen::HIT_BACK);
            if (!h.flags) continue;
            // Shortening the segment at once makes the result the nearest hit whatever the face
            // order: after a hit at 60 a face at 80 is no longer reached, while one at 40 still
            // is.
            le = h.point;
            hit = true;
        }
        if (!hit) continue;
        CVector3 world;
        Zarngen::QuatRotate(world, instance->worldRotation, Times(le, scale));
        // The next instances are tested against the shortened segment. The candidate list from the
        // full segment still covers it, so the tree needs no new query.
        end = Plus(world, instance->worldPosition);
    }
    return end;
}

// While this is true the keep-sight camera keeps its old targets and only eases towards them, so
// these animations do not drag it about. Character 1 holds it in more cases than character 0, and
// other characters never do.
bool HoldsKeepSight(int slot, const Perso& c) {
    if (slot == 0) return c.Anim == A_DEGAINE || c.Anim == A_RENGAINE;
    if (slot != 1) return false;
    if (IsPersoStateGroupA(c)) return true;
    switch (c.Anim) {
    case A_DEGAINE:
    case A_RENGAINE:
    case 50:
    case 51:
    case 52:
    case A_STAT_1:
        return true;
    default:
        return false;
    }
}

} // namespace

void UpdateCameras() {
    for (int row = 0; row < MAX_VIEW_ROWS; ++row) {
        ViewRow& r = TabMonitor[row];
        // Only rows in state 1 are moved.
        if (r.state != 1 || r.camera == CAMERA_KEEPSIGHT || r.camera == ReplaySavedCamera) continue;
        if (r.camera < 0 || r.camera >= MAX_CAMERAS) continue;
        // Cycling may change the row's camera, even to -1 when no other is active. Since r is a
        // reference, the checks after this see the new value, and they must stay ahead of the
        // update.
        if (!TabCamera[r.camera].active) {
            if (row == 0)
                CycleMainCameraMode();
            else
                CycleMonitorCamera(row);
        }
        // Camera 1 moves once, below; the saved camera not at all.
        if (r.camera < 0 || r.camera >= MAX_CAMERAS || r.camera == CAMERA_KEEPSIGHT ||
            r.camera == ReplaySavedCamera)
            continue;
        UpdateCamera(row, r.camera);
    }
    // Row -1 says that no view row belongs to this update. The camera moves here whether or not a
    // row shows it.
    if (ReplaySavedCamera != CAMERA_KEEPSIGHT) UpdateCamera(-1, CAMERA_KEEPSIGHT);
}

// Glitch and destruction run for every valid camera, including types that have no mover. The row
// matters only to the close-up camera, which may close it.
void UpdateCamera(int row, int camera) {
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    UpdateCameraGlitch(camera);
    UpdateCameraDestruction(camera);
    switch (TabCamera[camera].type) {
    case CT_TURRET:
        UpdateTurretCamera(camera);
        break;
    case CT_GLIDE:
        StepGlideCamera(camera);
        break;
    case CT_FOLLOW:
        UpdateFollowCamera(camera);
        break;
    case CT_KEEPSIGHT:
        UpdateKeepSightCamera(camera);
        break;
    case CT_TRAJECTORY:
        UpdateTrajectoryCamera();
        break;
    case CT_CLOSEUP:
        UpdateCloseupCamera(row, camera);
        break;
    default:
        break;
    }
}

void UpdateTurretCamera(int camera) {
    CameraRecord& c = TabCamera[camera];
    const Perso* k = Character(c.lookedAt);
    // The empty test guards the front() call below.
    if (!k || k->Root.parts.empty()) return;
    CVector3 target = WorldPosition(k->Root.parts.front());
    // Aims 100 units above the root part.
    target.y -= 100.0f;
    const CQuaternion q = LookRotation(Minus(target, WorldPosition(c.Frame())));
    // The first aim snaps, so the camera does not swing in from an unrelated direction; later ones
    // turn by a share of the remaining angle, a tenth at a frame time of 0.05.
    if (c.aimed == 0) {
        c.Frame().SetRotation(*Zarngen::RootTransform, q);
        c.aimed = 1;
    } else {
        c.Frame().SetRotation(*Zarngen::RootTransform, SlerpTo(WorldRotation(c.Frame()), q, 2.0f * Ft()));
    }
    if (c.autoZoom == 1) UpdateCameraAutoZoom(camera);
}

void StepGlideCamera(int camera) {
    CameraRecord& c = TabCamera[camera];
    // Aiming comes first because the target point is read straight after it. With nobody followed
    // the camera keeps gliding to the point it already has.
    if (c.followed != -1) AimGlideCameraAtTarget(camera);
    UpdateGlideCamera(camera, c.targetPoint);
}

namespace {

// Inside its band an axis of the glide slows down by this factor per update, so that a speed v
// still carries it v x SLOW / (1 - SLOW), about 40 v.
constexpr float GLIDE_SLOW = 0.9756098f;
constexpr float GLIDE_BAND_XZ = 150.0f;
constexpr float GLIDE_BAND_Y = 100.0f;
constexpr float GLIDE_REST_DRIFT = 1.0f;

// The sign of the distance does not matter and the limit itself is outside: 149.9 and -149.9 are
// within a band of 150, 150 is not.
bool InGlideBand(float delta, float band) {
    return std::fabs(std::trunc(delta)) < band;
}

} // namespace

// Each axis runs on its own. Outside the band the speed changes by 0.05 per call towards the
// destination, so 5 is reached from rest in 100 calls; inside, it only decays. These steps are per
// call and do not depend on the frame time. Entering the band at speed 5 leaves about 200 units of
// travel, so the camera can come to rest some 50 past the destination and still be within the
// band.
void UpdateGlideCamera(int camera, const CVector3& destination) {
    CameraRecord& c = TabCamera[camera];
    CVector3 p = WorldPosition(c.Frame());
    const CVector3 d = Minus(destination, p);
    CVector3& v = c.glideVelocity;
    auto axis = [](float delta, float& velocity, float threshold, float limit) {
        const float accel = delta >= 0.0f ? 0.05f : -0.05f;
        if (InGlideBand(delta, threshold))
            velocity *= GLIDE_SLOW;
        else
            velocity += accel;
        velocity = std::clamp(velocity, -limit, limit);
    };
    axis(d.x, v.x, GLIDE_BAND_XZ, 5.0f);
    axis(d.y, v.y, GLIDE_BAND_Y, 2.0f);
    axis(d.z, v.z, GLIDE_BAND_XZ, 5.0f);
    p = Plus(p, v);
    c.currentPoint = p;
    c.Frame().SetPosition(*Zarngen::RootTransform, p);
    // The base rotation is set afresh on each call, so the tilt added below does not pile up from
    // frame to frame.
    c.Frame().SetRotation(*Zarngen::RootTransform, c.glideRotation);
    CQuaternion tilt;
    // The pitch follows the vertical speed, reaching 0.4 either way at the limit of 2.
    tilt.FromEuler(v.y * 0.2f, 0.0f, c.glideRoll);
    c.Frame().Rotate(c.Frame(), tilt);
}

// True once every axis is inside its band with less than 1 unit of drift left, which means a speed
// below about 0.025. Cameras of other types never count as settled.
bool GlideHasSettled(int camera) {
    const CameraRecord& c = TabCamera[camera];
    if (c.type != CT_GLIDE) return false;
    const CVector3 d = Minus(c.targetPoint, c.currentPoint);
    const CVector3& v = c.glideVelocity;
    const float drift = GLIDE_SLOW / (1.0f - GLIDE_SLOW);
    auto rests = [drift](float delta, float velocity, float band) {
        return InGlideBand(delta, band) && std::fabs(velocity) * drift < GLIDE_REST_DRIFT;
    };
    return rests(d.x, v.x, GLIDE_BAND_XZ) && rests(d.y, v.y, GLIDE_BAND_Y) && rests(d.z, v.z, GLIDE_BAND_XZ);
}

void UpdateFollowCamera(int camera) {
    CameraRecord& c = TabCamera[camera];
    const Perso* f = Character(c.followed);
    if (!f || !IsCharacterActive(*f) || !f->Eye) return;
    const CVector3 eye = WorldPosition(*f->Eye);
    c.Frame().SetPosition(*Zarngen::RootTransform, eye);
    // With a character to look at the rotation snaps to its eye; if that character has no eye, the
    // old rotation stays.
    if (c.lookedAt != -1) {
        const Perso* k = Character(c.lookedAt);
        if (k && k->Eye)
            c.Frame().SetRotation(*Zarngen::RootTransform, LookRotation(Minus(WorldPosition(*k->Eye), eye)));
    } else {
        // The camera looks the opposite way along the eye node's z axis, hence the half turn about
        // y.
        const CQuaternion q = Turned(WorldRotation(*f->Eye), AxisAngle(CVector3{0.0f, 1.0f, 0.0f}, PI));
        const bool hero = c.followed == 0 || c.followed == 1;
        // With a drawn weapon in these states the hero's view follows the eye without lag;
        // otherwise it eases, by 16 percent of the remaining turn at a frame time of 0.02.
        if (hero && f->DrawnWeapon != -1 && IsPersoStateGroupB(*f))
            c.Frame().SetRotation(*Zarngen::RootTransform, q);
        else
            c.Frame().SetRotation(*Zarngen::RootTransform, SlerpTo(WorldRotation(c.Frame()), q, 8.0f * Ft()));
    }
    if (c.autoZoom == 1) UpdateCameraAutoZoom(camera);
}

// Character 1 gets an extra 15 degrees about x. The scale is forced to 1, so callers must multiply
// their offsets by the character's own scale. Without a head the frame keeps its former pose,
// which is why the keep-sight camera checks for one first.
void BuildFollowFrame(int slot) {
    const Perso* p = Character(slot);
    if (!p || !p->Head) return;
    CQuaternion rotation = WorldRotation(*p->Head);
    if (slot == 1)
        rotation = Turned(rotation, AxisAngle(CVector3{1.0f, 0.0f, 0.0f}, 2.0f * PI / 360.0f * 15.0f));
    FollowFrame.SetPosition(*Zarngen::RootTransform, WorldPosition(*p->Head));
    FollowFrame.SetRotation(*Zarngen::RootTransform, rotation);
    FollowFrame.SetScale(*Zarngen::RootTransform, 1.0f);
}

void UpdateKeepSightCamera(int camera) {
    CameraRecord& c = TabCamera[camera];
    Perso* f = Character(c.followed);
    if (!f || !IsCharacterActive(*f)) return;
    if (!HoldsKeepSight(c.followed, *f)) {
        // Without eye or head the camera keeps its targets.
        if (!f->Eye || !f->Head) return;
        const float s = f->Scale;
        // Copies the whole field, then cuts the room name to its first two characters.
        std::memcpy(c.room, f->Room, sizeof c.room);
        c.room[2] = 0;
        BuildFollowFrame(c.followed);
        const CTransform& frame = FollowFrame;
        const CVector3 origin = WorldPosition(frame);
        const CVector3 h = WorldPosition(*f->Eye);
        const Perso* k = Character(c.lookedAt);
        const bool looking = k && k->Eye;
        // The camera stands higher over the head with a weapon drawn, 50 instead of 30 at scale 1.
        float d = f->DrawnWeapon == -1 ? 30.0f * s : 50.0f * s;
        if (looking) {
            // Setting current and target point alike puts the camera at the eye at once, with
            // nothing left to ease.
            c.currentPoint = c.targetPoint = h;
            c.currentLook = WorldPosition(*k->Eye);
        }
        // If the scene blocks the line to the usual camera place, both the look point and the
        // camera shift by -100 along the frame's z: at scale 1 the camera aims for 150 instead of
        // 250.
        const float back = SegmentHitsScene(origin, WorldPointOf(frame, CVector3{0.0f, 0.0f, 250.0f * s}))
                               ? -100.0f * s
                               : 0.0f;
        const CVector3 look = WorldPointOf(frame, CVector3{0.0f, -20.0f * s, back});
        CVector3 p = h;
        if (!looking) {
            const CVector3 wanted = WorldPointOf(frame, CVector3{0.0f, -d, 250.0f * s + back});
            // Sweeping from the head keeps the camera on the character's side of any level face in
            // between.
            const CVector3 b = SweepLevelSegment(origin, wanted);
            static CTransform scratch;
            // Stops 1 percent short of the swept point, towards the look point, so the camera does
            // not lie exactly in the face it met.
            const CVector3 pulled = Plus(look, Times(Minus(b, look), 0.99f));
            scratch.SetPosition(*Zarngen::RootTransform, pulled);
            CVector3 last = pulled;
            // The sweep treats the camera as a bare point, so the node is then run through the
            // collision move, and the place where it ends up is used.
            MoveNodeWithCollision(scratch, last, 40.0f);
            p = WorldPosition(scratch);
            const CVector3& feet = f->Pos;
            const float side = std::sqrt((p.x - feet.x) * (p.x - feet.x) + (p.z - feet.z) * (p.z - feet.z));
            // Catches a camera that would end up inside the character: below 20 over the eye,
            // above the feet and less than 70 away sideways, at scale 1. It goes 30 above the eye
            // instead; with the eye at y -170, a camera at y -100 is put at -200.
            if (p.y > h.y - 20.0f * s && p.y < feet.y && side < 70.0f * s)
                p = CVector3{h.x, h.y - 30.0f * s, h.z};
        }
        c.targetPoint = p;
        c.targetLook = look;
    }
    EaseCameraToTargets(camera);
    if (c.autoZoom == 1) UpdateCameraAutoZoom(camera);
}

// Covers a share of the remaining way on each call, 4 percent at a frame time of 0.02, or 6
// percent while the character flies or falls, so that the camera keeps up.
void EaseCameraToTargets(int camera) {
    CameraRecord& c = TabCamera[camera];
    const Perso* f = Character(c.followed);
    const bool quick = f && (f->Flags & (F_FLYING | F_FALLING));
    const float t = (quick ? 3.0f : 2.0f) * Ft();
    Zarngen::LerpVectorClamped(c.currentPoint, c.currentPoint, c.targetPoint, t);
    Zarngen::LerpVectorClamped(c.currentLook, c.currentLook, c.targetLook, t);
    // Has to be saved before the position is overwritten on the next line.
    c.previousPosition = c.position;
    c.position = c.currentPoint;
    c.Frame().SetPosition(*Zarngen::RootTransform, c.currentPoint);
    c.Frame().SetRotation(*Zarngen::RootTransform, LookRotation(Minus(c.currentLook, c.position)));
}

void UpdateCloseupCamera(int row, int camera) {
    CameraRecord& c = TabCamera[camera];
    const Perso* f = Character(c.followed);
    if (!f) return;
    // When the character stops speaking the close-up closes its own row; a negative row means
    // there is none to close.
    if (f->FlagWindowSpeaking == 0) {
        if (row >= 0) SetViewRowState(row, 0);
        return;
    }
    if (!f->Eye) return;
    // Capped at 1 so that a long frame lands on the target instead of shooting past it: a frame
    // time of 0.1 would give 1.2.
    const float t = std::min(12.0f * Ft(), 1.0f);
    const CVector3 e = WorldPosition(*f->Eye);
    CVector3 offset;
    // The close-up point is an offset in the eye's axes, so the camera swings round with the head.
    Zarngen::QuatRotate(offset, WorldRotation(*f->Eye), f->CloseupPoint);
    const CVector3 target = Plus(e, offset);
    // Taken from the final place, not from the point reached so far, so the turn and the move
    // arrive together.
    const CQuaternion q = LookRotation(Minus(e, target));
    CVector3 moved;
    Zarngen::LerpVectorClamped(moved, WorldPosition(c.Frame()), target, t);
    c.Frame().SetPosition(*Zarngen::RootTransform, moved);
    c.Frame().SetRotation(*Zarngen::RootTransform, SlerpTo(WorldRotation(c.Frame()), q, t));
}

// Projects both points through the camera's present pose and gives their distance on the screen,
// so the pose must be up to date before this is called.
float ProjectedHeight(int camera, const CVector3& a, const CVector3& b) {
    const CameraRecord& c = TabCamera[camera];
    const CVector3 origin = WorldPosition(c.Frame());
    const CQuaternion rotation = WorldRotation(c.Frame());
    float scale = 1.0f;
    c.Frame().GetScale(scale, *Zarngen::RootTransform);
    // Guards the division in the projection below.
    if (scale == 0.0f) scale = 1.0f;
    auto project = [&](const CVector3& point) {
        CVector3 local, screen;
        Zarngen::QuatInverseRotate(local, rotation, Minus(point, origin));
        return c.camera.Project(screen, Times(local, 1.0f / scale));
    };
    const CVector3 pa = project(a);
    const CVector3 pb = project(b);
    return std::sqrt((pa.x - pb.x) * (pa.x - pb.x) + (pa.y - pb.y) * (pa.y - pb.y));
}

// Between 0.7 and 0.8 of the reference height the view is left alone, which keeps the zoom from
// hunting back and forth. With a reference of 200, a height under 140 narrows the view and one
// over 160 widens it. The clamp to 5..105 applies in every case.
float FrameHeightZoom(int camera, float fov, float h) {
    const CameraRecord& c = TabCamera[camera];
    const float step = c.zoomRate * Ft();
    const float r = static_cast<float>(c.refHeight);
    if (h < 0.7f * r)
        fov -= step;
    else if (h > 0.8f * r)
        fov += step;
    return std::clamp(fov, 5.0f, 105.0f);
}

void UpdateCameraAutoZoom(int camera) {
    CameraRecord& c = TabCamera[camera];
    const Perso* k = Character(c.lookedAt);
    if (!k) {
        const float step = c.zoomRate * Ft();
        // Min and max stop the step exactly at the target: from 60 towards 61 with a step of 2 the
        // first branch gives 61, and the second then leaves it there.
        if (c.fieldOfView <= c.targetFieldOfView)
            c.fieldOfView = std::min(c.fieldOfView + step, c.targetFieldOfView);
        if (c.fieldOfView >= c.targetFieldOfView)
            c.fieldOfView = std::max(c.fieldOfView - step, c.targetFieldOfView);
        return;
    }
    // The character's height is taken as 190 units up from its position, whatever its scale.
    const CVector3 top{k->Pos.x, k->Pos.y - 190.0f, k->Pos.z};
    c.fieldOfView = FrameHeightZoom(camera, c.fieldOfView, ProjectedHeight(camera, k->Pos, top));
}

} // namespace Brask
