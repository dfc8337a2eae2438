// TabCamera, the camera head's byte layout and the set-up of each camera type.
#include "game/view/cameras.h"

#include <cmath>
#include <cstring>

#include "game/data/item_defs.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/record_bytes.h"
#include "game/view/camera_behaviour.h"
#include "game/view/camera_damage.h"
#include "game/view/camera_noise.h"
#include "game/view/views.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;

// Holds the table of cameras and prepares its records for their different jobs. A set-up call
// marks a record active, sets its type, subject, life rule and field of view, and several also
// place the frame and reset the noise. The plain fields at the head of a record are saved through
// one shared visitor, while the rendering camera, its frame and the noise are handled separately.
// ResetCameras clears the table, applies the defaults and then sets up the standard cameras, in
// that order. The glide functions then give a moving camera its destination and facing.
CameraRecord TabCamera[MAX_CAMERAS];

CameraRecord::CameraRecord() = default;
CameraRecord::~CameraRecord() = default;

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEFAULT_FIELD_OF_VIEW = 76.0f;
constexpr float DEFAULT_NEAR = 3.0f;
constexpr float DEFAULT_FAR = 3000.0f;
// Y grows downward in this world, so up is negative.
const CVector3 UP{0.0f, -1.0f, 0.0f};

// Calls the visitor once per head field with its offset, in offset order.
template <typename Record, typename Visitor> void VisitHead(Record& r, Visitor& v) {
    // Writer, reader and float check all use this list, so they cannot disagree about an offset.
    // The room takes three bytes, which puts the fields after it at offsets that are not multiples
    // of four: 80 + 3 = 83.
    v.Int(0, r.active);
    v.Int(4, r.autoZoom);
    v.Int(8, r.indestructible);
    v.Int(12, r.modelItem);
    v.Int(16, r.distanceLevel);
    v.Int(20, r.life);
    v.Float(24, r.interferenceTime);
    v.Int(28, r.contactLatch);
    v.Int(32, r.fogOn);
    v.Float(36, r.fogStart);
    v.Float(40, r.fogEnd);
    v.Word(44, r.fogColour);
    v.Float(48, r.zoomRate);
    v.Int(52, r.aimed);
    v.Float(56, r.nearPlane);
    v.Float(60, r.farPlane);
    v.Int(64, r.type);
    v.Int(68, r.followed);
    v.Int(72, r.lookedAt);
    v.Int(76, r.reserved);
    v.Room(80, r.room);
    v.Int(83, r.clip.top);
    v.Int(87, r.clip.bottom);
    v.Int(91, r.clip.right);
    v.Int(95, r.clip.left);
    v.Vector(99, r.position);
    v.Vector(111, r.previousPosition);
    v.Vector(123, r.currentPoint);
    v.Vector(135, r.targetPoint);
    v.Vector(147, r.currentLook);
    v.Vector(159, r.targetLook);
    v.Float(171, r.glideRotation.x);
    v.Float(175, r.glideRotation.y);
    v.Float(179, r.glideRotation.z);
    v.Float(183, r.glideRotation.w);
    v.Int(187, r.width);
    v.Int(191, r.height);
    v.Float(195, r.fieldOfView);
    v.Float(199, r.targetFieldOfView);
    v.Int(203, r.refWidth);
    v.Int(207, r.refHeight);
    v.Vector(211, r.glideVelocity);
    v.Float(223, r.glideRoll);
    v.Float(227, r.glitchWait);
    v.Int(231, r.glitchPhase);
    v.Float(235, r.glitchLevel);
    v.Float(239, r.glitchPeak);
}

struct HeadWriter {
    std::uint8_t* out;
    void Int(int at, std::int32_t value) { PutLe32(out + at, static_cast<std::uint32_t>(value)); }
    void Word(int at, std::uint32_t value) { PutLe32(out + at, value); }
    void Float(int at, float value) { PutLeFloat(out + at, value); }
    void Vector(int at, const CVector3& v) {
        Float(at, v.x);
        Float(at + 4, v.y);
        Float(at + 8, v.z);
    }
    // Copies exactly three bytes and adds no terminator; ReadCameraHead sets the last one to zero
    // after loading.
    void Room(int at, const char (&room)[3]) { std::memcpy(out + at, room, 3); }
};

struct HeadReader {
    const std::uint8_t* in;
    void Int(int at, std::int32_t& value) { value = static_cast<std::int32_t>(GetLe32(in + at)); }
    void Word(int at, std::uint32_t& value) { value = GetLe32(in + at); }
    void Float(int at, float& value) { value = GetLeFloat(in + at); }
    void Vector(int at, CVector3& v) {
        Float(at, v.x);
        Float(at + 4, v.y);
        Float(at + 8, v.z);
    }
    void Room(int at, char (&room)[3]) { std::memcpy(room, in + at, 3); }
};

// Finds the first float of the head that is not finite.
struct HeadFloatCheck {
    // The floats are read from these bytes. The record passed to the visit lends its field types
    // and its values are ignored.
    const std::uint8_t* in;
    int bad = -1;
    void Int(int, std::int32_t) {}
    void Word(int, std::uint32_t) {}
    void Float(int at, float) {
        if (bad < 0 && !std::isfinite(GetLeFloat(in + at))) bad = at;
    }
    void Vector(int at, const CVector3& v) {
        Float(at, v.x);
        Float(at + 4, v.y);
        Float(at + 8, v.z);
    }
    void Room(int, const char (&)[3]) {}
};

// Stores the bytes as they are, without the repairs of ReadCameraHead. ResetCameraTable depends on
// this: the repairs would turn its zero field of view into 76.
void ReadHeadRaw(CameraRecord& record, const std::uint8_t* in) {
    HeadReader reader{in};
    VisitHead(record, reader);
}

// A life of 0 asks for an indestructible camera and leaves the old life value in place. Another
// value makes the camera destructible with that life.
void ApplyLifeRule(CameraRecord& c, int life) {
    if (life == 0) {
        c.indestructible = 1;
    } else {
        c.indestructible = 0;
        c.life = life;
    }
}

// Setting the pair together keeps a zoom target from an earlier use out of the new set-up.
void SetBothFieldsOfView(CameraRecord& c, float degrees) {
    c.fieldOfView = degrees;
    c.targetFieldOfView = degrees;
}

void SetStandardSizes(CameraRecord& c) {
    c.width = c.refWidth = 1024;
    c.height = c.refHeight = 768;
}

// The first node of the character's bone list, or none.
const Zarngen::BonePart* FirstBone(int slot) {
    // Covers -1, the value for no subject, as well as slots past the table. The pointer leads into
    // the character's own list and must not be kept once that list can change.
    if (slot < 0 || slot >= MAX_PERSO) return nullptr;
    const auto& parts = TabPerso[slot].Root.parts;
    return parts.empty() ? nullptr : &parts.front();
}

CVector3 WorldPointOf(const CTransform& node, const CVector3& local) {
    CVector3 result;
    return Zarngen::TransformPointBetween(result, *Zarngen::RootTransform, node, local);
}

CQuaternion LookRotation(const CVector3& direction) {
    CQuaternion q;
    return q.LookAt(direction, UP);
}

} // namespace

// --- the saved head ---------------------------------------------------------------------------

void WriteCameraHead(const CameraRecord& record, std::uint8_t out[CAMERA_HEAD_SIZE]) {
    HeadWriter writer{out};
    VisitHead(record, writer);
}

// Loads a head and then repairs the values that a projection cannot work with.
void ReadCameraHead(CameraRecord& record, const std::uint8_t in[CAMERA_HEAD_SIZE]) {
    ReadHeadRaw(record, in);
    record.room[2] = 0;
    // Written as a negated range so that NaN, which fails both comparisons, is replaced too.
    if (!(record.fieldOfView > 0.0f && record.fieldOfView < 180.0f))
        record.fieldOfView = DEFAULT_FIELD_OF_VIEW;
    // The planes are replaced as a pair, since one default beside one loaded value could still be
    // out of order. Near 3 with far 2 becomes 3 and 3000.
    if (!(record.nearPlane >= 1.0f) || !(record.farPlane > record.nearPlane)) {
        record.nearPlane = DEFAULT_NEAR;
        record.farPlane = DEFAULT_FAR;
    }
}

// Returns the name of the first problem, or an empty string. Slots and the model item are tested
// before the floats, so a bad slot is reported ahead of a bad float at a lower offset.
std::string CheckCameraHead(const std::uint8_t in[CAMERA_HEAD_SIZE]) {
    const auto word = [in](int at) { return static_cast<std::int32_t>(GetLe32(in + at)); };
    const std::int32_t followed = word(68);
    // -1 is accepted because it stands for no character.
    if (followed < -1 || followed >= MAX_PERSO) return "followed";
    const std::int32_t lookedAt = word(72);
    if (lookedAt < -1 || lookedAt >= MAX_PERSO) return "looked at";
    const std::int32_t item = word(12);
    if (item < 0 || item >= MAX_ITEM_DEFS) return "model item";
    HeadFloatCheck check{in};
    // Any record would do here, as the check takes just the layout from it.
    VisitHead(TabCamera[0], check);
    if (check.bad >= 0) return "float at " + std::to_string(check.bad);
    return {};
}

// --- set-up ---------------------------------------------------------------------------------

void SetCameraDefaults(int camera) {
    CameraRecord& c = TabCamera[camera];
    c.active = 0;
    c.autoZoom = 0;
    c.indestructible = 1;
    c.modelItem = CAMERA_MODEL_ITEM;
    c.life = 10;
    c.fogOn = 0;
    c.fogStart = 1000.0f;
    c.fogEnd = 3000.0f;
    c.fogColour = 0;
    c.zoomRate = 14.0f;
    c.nearPlane = DEFAULT_NEAR;
    c.farPlane = DEFAULT_FAR;
    c.type = CT_STATIC;
    c.followed = CurrentHeroForm;
    c.lookedAt = -1;
    c.reserved = 0;
    // The edges are inclusive, so 0 to 1023 and 0 to 767 cover 1024 by 768.
    c.clip.Set(0, 0, 1023, 767);
    c.position.Set(-1543.0f, -900.0f, -75.0f);
    SetStandardSizes(c);

    Zarngen::CCamera& cam = c.camera;
    cam.SetNear(DEFAULT_NEAR);
    cam.SetFar(DEFAULT_FAR);
    cam.SetCentre(512.0f, 384.0f);
    Zarngen::ClipRect viewport;
    cam.SetViewport(viewport.Set(0, 0, 1023, 767));
    // The angle is in radians: 0.42222222 * 180 is 76 degrees, the same as DEFAULT_FIELD_OF_VIEW.
    cam.SetProjection(0.42222222f * PI, 1024, 768, 1024, 768);
    c.Frame().SetPosition(*Zarngen::RootTransform, c.position);
    // The state goes with the reference (the old program kept it unreachable).
    c.noise.reset();
}

void ResetCameras() {
    // Runs first so that noise is released while the records still describe the old cameras.
    ClearAllCameras();
    for (int i = 0; i < MAX_CAMERAS; ++i)
        SetCameraDefaults(i);
    const int hero = CurrentHeroForm;
    SetupFollowCamera(hero, CAMERA_FOLLOW, 0);
    SetupGlideCamera(CAMERA_GLIDE, 0, 0.0f, -30.0f, 0.0f);
    // Follows the glide set-up because the aim is worked out from the current point set there.
    SetCameraTarget(CAMERA_GLIDE, hero);
    SetupTurretCamera(hero, CAMERA_TURRET, 0);
    const CVector3 heroPos = TabPerso[hero].Pos;
    // Subtracting from y puts the point 500 units over the hero.
    const CVector3 above{heroPos.x, heroPos.y - 500.0f, heroPos.z};
    SetupStaticCamera(CAMERA_STATIC, above, heroPos, 0);
    // Has to follow the set-up, which would otherwise put its own 50 degrees back.
    SetBothFieldsOfView(TabCamera[CAMERA_STATIC], 100.0f);
    SetupKeepSightCamera(hero, CAMERA_KEEPSIGHT, 0);
    // The cameraman survives a reset, so his camera, cleared above, is set up for him again.
    if (CameramanSlot != -1) SetupFollowCamera(CameramanSlot, CAMERA_CAMERAMAN, 0);
}

void ClearCamera(int camera) {
    ReleaseCameraNoise(camera);
    TabCamera[camera].active = 0;
}

void ClearAllCameras() {
    for (int i = 0; i < MAX_CAMERAS; ++i)
        ClearCamera(i);
}

// Called for a change of hero form. The turret keeps its subject in lookedAt, while the other two
// keep theirs in followed.
void RetargetCamerasToHero() {
    TabCamera[CAMERA_FOLLOW].followed = CurrentHeroForm;
    TabCamera[CAMERA_KEEPSIGHT].followed = CurrentHeroForm;
    TabCamera[CAMERA_TURRET].lookedAt = CurrentHeroForm;
}

// Copies the head, the rendering camera and the pose. The noise is not copied; the destination
// simply loses its own.
void CopyCamera(int source, int destination) {
    ReleaseCameraNoise(destination);
    // Copying a camera onto itself has nothing to move, but still releases the noise and sets the
    // flag as a real copy does.
    if (source == destination) {
        TabCamera[destination].indestructible = 1;
        return;
    }
    const CameraRecord& s = TabCamera[source];
    CameraRecord& d = TabCamera[destination];
    std::uint8_t head[CAMERA_HEAD_SIZE];
    // Going through the byte form copies the head fields alone, which is why the rendering camera
    // and the frame are carried over by hand below.
    WriteCameraHead(s, head);
    ReadHeadRaw(d, head);

    const Zarngen::CCamera& from = s.camera;
    Zarngen::CCamera& to = d.camera;
    to.SetNear(from.nearPlane);
    to.SetFar(from.farPlane);
    to.SetViewport(from.viewport);
    to.SetCentre(from.centreX, from.centreY);
    to.SetProjection(from.fieldOfView, from.width, from.height, from.refWidth, from.refHeight);
    CVector3 position;
    CQuaternion rotation;
    // Position and rotation are read and written relative to the root, so the copy stands at the
    // same place in the world.
    s.Frame().GetPosition(position, *Zarngen::RootTransform);
    s.Frame().GetRotation(rotation, *Zarngen::RootTransform);
    d.Frame().SetPosition(*Zarngen::RootTransform, position);
    d.Frame().SetRotation(*Zarngen::RootTransform, rotation);
    // Set last, since the copied head brings the source's own flag with it.
    d.indestructible = 1;
}

// Makes the camera follow a character. No position is set here.
void SetupFollowCamera(int slot, int camera, int life) {
    CameraRecord& c = TabCamera[camera];
    c.active = 1;
    c.type = CT_FOLLOW;
    c.followed = slot;
    SetBothFieldsOfView(c, 100.0f);
    c.interferenceTime = 0.0f;
    ApplyLifeRule(c, life);
    // The cameraman works out his own zoom in SetZoom, so the automatic zoom and its faster rate
    // are left to the other cameras.
    if (camera == CAMERA_CAMERAMAN) {
        ResetCameraNoise(camera);
    } else {
        c.autoZoom = 1;
        c.zoomRate = 100.0f;
    }
}

// Differs from the follow set-up in its narrower field of view, in clearing lookedAt and in
// resetting the noise whichever camera is used.
void SetupKeepSightCamera(int slot, int camera, int life) {
    CameraRecord& c = TabCamera[camera];
    c.followed = slot;
    SetBothFieldsOfView(c, 76.0f);
    c.active = 1;
    c.type = CT_KEEPSIGHT;
    c.interferenceTime = 0.0f;
    ApplyLifeRule(c, life);
    ResetCameraNoise(camera);
    c.lookedAt = -1;
    c.autoZoom = 1;
    c.zoomRate = 100.0f;
}

// Places the camera once, at an offset in the space of the subject's first bone, and records the
// subject in lookedAt instead of followed.
void SetupTurretCamera(int slot, int camera, int life) {
    CameraRecord& c = TabCamera[camera];
    c.lookedAt = slot;
    SetBothFieldsOfView(c, 96.0f);
    c.active = 1;
    c.type = CT_TURRET;
    c.autoZoom = 0;
    c.interferenceTime = 0.0f;
    ApplyLifeRule(c, life);
    // A character without bones leaves the camera where it is.
    if (const Zarngen::BonePart* node = FirstBone(slot))
        c.Frame().SetPosition(*Zarngen::RootTransform, WorldPointOf(*node, CVector3{0.0f, -300.0f, 100.0f}));
    ResetCameraNoise(camera);
}

void SetupGlideCamera(int camera, int life, float x, float y, float z) {
    CameraRecord& c = TabCamera[camera];
    c.active = 1;
    c.type = CT_GLIDE;
    c.followed = CurrentHeroForm;
    SetBothFieldsOfView(c, 140.0f);
    c.interferenceTime = 0.0f;
    ApplyLifeRule(c, life);
    // Speed and roll from an earlier flight would otherwise carry over into the new one.
    c.glideVelocity.Clear();
    c.glideRoll = 0.0f;
    c.currentPoint.Set(x, y, z);
    // With target and current point equal the glide starts at rest and counts as arrived until it
    // is given a destination.
    c.targetPoint.Set(x, y, z);
    c.Frame().SetPosition(*Zarngen::RootTransform, c.currentPoint);
    ResetCameraNoise(camera);
}

void SetupStaticCamera(int camera, const CVector3& position, const CVector3& look, int life) {
    CameraRecord& c = TabCamera[camera];
    SetStandardSizes(c);
    c.active = 1;
    c.interferenceTime = 0.0f;
    ApplyLifeRule(c, life);
    c.type = CT_STATIC;
    SetBothFieldsOfView(c, 50.0f);
    c.Frame().SetPosition(*Zarngen::RootTransform, position);
    // The rotation comes from the line between the two points, so they must differ.
    c.Frame().SetRotation(*Zarngen::RootTransform, LookRotation(Zarngen::geometry::Minus(look, position)));
    ResetCameraNoise(camera);
    c.modelItem = CAMERA_MODEL_ITEM;
}

// Takes over the pose of a node as it is at the time of the call; a node that moves later needs
// another call.
void SetupNodeCamera(int camera, const CTransform& node, int life) {
    CameraRecord& c = TabCamera[camera];
    SetStandardSizes(c);
    c.active = 1;
    c.type = CT_NODE;
    c.interferenceTime = 0.0f;
    ApplyLifeRule(c, life);
    SetBothFieldsOfView(c, 140.0f);
    // 0.7777778 * 180 is 140 degrees, matching the field of view set above, here on a square
    // picture.
    c.camera.SetProjection(0.7777778f * PI, 1000, 1000, 1000, 1000);
    CVector3 position;
    CQuaternion rotation;
    node.GetPosition(position, *Zarngen::RootTransform);
    node.GetRotation(rotation, *Zarngen::RootTransform);
    c.Frame().SetPosition(*Zarngen::RootTransform, position);
    c.Frame().SetRotation(*Zarngen::RootTransform, rotation);
}

// Turns a world point into screen coordinates, or gives -1 in all three parts when the point is
// outside the view. Callers should test for that before using the result.
CVector3 ProjectToCameraScreen(int camera, const CVector3& point) {
    const CameraRecord& c = TabCamera[camera];
    CVector3 framePosition;
    CQuaternion frameRotation;
    float frameScale = 1.0f;
    c.Frame().GetPosition(framePosition, *Zarngen::RootTransform);
    c.Frame().GetRotation(frameRotation, *Zarngen::RootTransform);
    c.Frame().GetScale(frameScale, *Zarngen::RootTransform);
    CVector3 local;
    // Undoes the frame's transform in reverse: the position is subtracted first, then the rotation
    // is inverted, then the scale divided out. Another order would give a wrong point for a turned
    // or scaled camera.
    Zarngen::QuatInverseRotate(local, frameRotation, Zarngen::geometry::Minus(point, framePosition));
    local = Zarngen::geometry::Times(local, 1.0f / frameScale);
    // One set bit among the lowest six is enough to reject the point.
    if (c.camera.Classify(local) & 0x3F) return CVector3{-1.0f, -1.0f, -1.0f};
    CVector3 screen;
    return c.camera.Project(screen, local);
}

// --- glide commands -------------------------------------------------------------------------

void SetCameraDestination(int camera, float x, float y, float z) {
    CameraRecord& c = TabCamera[camera];
    c.targetPoint.Set(x, y, z);
    c.glideRotation = LookRotation(Zarngen::geometry::Minus(c.targetPoint, c.currentPoint));
}

void SetCameraTarget(int camera, int slot) {
    CameraRecord& c = TabCamera[camera];
    c.followed = slot;
    if (slot != -1)
        AimGlideCameraAtTarget(camera);
    else
        c.targetPoint = c.currentPoint;
}

// Refreshes the destination and the facing from where the character is now. Both are snapshots, so
// a moving subject needs repeated calls.
void AimGlideCameraAtTarget(int camera) {
    CameraRecord& c = TabCamera[camera];
    // A character without bones gives the glide no new aim.
    const Zarngen::BonePart* node = FirstBone(c.followed);
    if (!node) return;
    c.targetPoint = WorldPointOf(*node, CVector3{0.0f, -200.0f, 100.0f});
    // The look point differs from the destination, so the camera hovers off the character and
    // still faces him.
    const CVector3 look = WorldPointOf(*node, CVector3{0.0f, -180.0f, 0.0f});
    // Measured from where the camera is now and not from its destination, so the facing changes as
    // it travels.
    c.glideRotation = LookRotation(Zarngen::geometry::Minus(look, c.currentPoint));
}

// A glide slows down inside a band around its target and never snaps onto it, so it also counts
// as arrived once it has come to rest there.
int HasCameraArrived(int camera) {
    const CameraRecord& c = TabCamera[camera];
    // Exact comparison works for a glide that was placed or stopped, because there the two points
    // were copied from the same values.
    const bool exact = c.currentPoint.x == c.targetPoint.x && c.currentPoint.y == c.targetPoint.y &&
                       c.currentPoint.z == c.targetPoint.z;
    return exact || GlideHasSettled(camera) ? 1 : 0;
}

// Takes the table back to blank records, unlike SetCameraDefaults, which fills in values ready for
// use. Afterwards the heads are all zero, so even followed is 0 and not -1.
void ResetCameraTable() {
    static const std::uint8_t zeros[CAMERA_HEAD_SIZE] = {};
    for (CameraRecord& c : TabCamera) {
        c.noise.reset();
        ReadHeadRaw(c, zeros);
        Zarngen::CCamera& cam = c.camera;
        cam.SetNear(Zarngen::CCamera::MIN_NEAR);
        cam.SetFar(Zarngen::CCamera::DEFAULT_FAR);
        cam.SetCentre(0.0f, 0.0f);
        cam.SetViewport(Zarngen::ClipRect{0, 0, 0, 0});
        cam.SetProjection(Zarngen::CCamera::DEFAULT_FIELD_OF_VIEW, 640, 480, 4, 3);
        c.Frame().SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 0.0f});
        c.Frame().SetRotation(*Zarngen::RootTransform, CQuaternion{});
    }
}

bool CameraIsActive(int camera) {
    // The range is tested first, so a bad index gives false without touching the table.
    return camera >= 0 && camera < MAX_CAMERAS && TabCamera[camera].active != 0;
}

// On false neither output is written, so the caller's old values remain. The position is the
// frame's place in the world, not the position field of the head.
bool GetTvCameraPoint(int camera, int& type, Zarngen::CVector3& position) {
    if (camera < 0 || camera >= MAX_CAMERAS) return false;
    const CameraRecord& c = TabCamera[camera];
    if (c.active == 0) return false;
    type = c.type;
    c.Frame().GetPosition(position, *Zarngen::RootTransform);
    return true;
}

} // namespace Brask
