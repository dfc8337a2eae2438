// The cameraman: his saved state, the choice of what to film, and the aiming and zoom of camera 3.
#include "game/view/cameraman.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math_helpers.h"
#include "engine/render/mesh_part.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/real_time_lights.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/session/record_bytes.h"
#include "game/view/camera_behaviour.h"
#include "game/view/camera_damage.h"
#include "game/view/cameras.h"
#include "media/sound/sound_system.h"
#include "platform/system/game_random.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;

// Drives camera 3 through the character who carries it. CameramanUpdate chooses a fight or a look
// target, starts a new shot when the choice changes, and then films a pair, one character or a
// slow sweep. A shot works out the head turns, lets HeadTurn and BodyTurn ease the character
// toward the aim, and ends by setting the zoom. These steps share the one Cameraman state, which
// can also be written to and read from a fixed block of bytes. An update does nothing until
// MakeCameraman or a loaded state has supplied an active slot.
CameramanState Cameraman;
// Bound to the field itself, so it stays correct when the whole state is assigned over, as
// ResetCameraman does.
int& CameramanSlot = Cameraman.slot;

namespace {

constexpr float PI = 3.14159265f;
constexpr float HOLD_TIME = 5.0f;
constexpr float BODY_LIMIT = 0.65f;
constexpr int LAMP_DEFINITION = 4;
constexpr int ATTACH_CHARACTER = 2;
constexpr int PERCEIVED_SEEN = 2;
constexpr int PERCEIVED_ALERTED = 3;
constexpr int MAX_CANDIDATES = 16;

// Calls the visitor once per field with its offset, in offset order.
template <typename State, typename Visitor> void VisitState(State& s, Visitor& v) {
    // The writer, the reader and the checker share this one list, so a changed offset changes them
    // together. The last vector starts at 104 and takes 12 bytes, which ends the block at
    // CAMERAMAN_STATE_SIZE, 116.
    v.Int(0, s.slot);
    v.Int(4, s.mode);
    v.Float(8, s.pitchTurn);
    v.Float(12, s.yawTurn);
    v.Slot(16, s.zoomTarget);
    v.Slot(20, s.previousZoomTarget);
    v.Int(24, s.reserved);
    v.Slot(28, s.primary);
    v.Slot(32, s.secondary);
    v.Slot(36, s.lookTarget);
    v.Float(40, s.hold);
    v.Float(44, s.turnSpeed);
    v.Float(48, s.shotStamp);
    v.Float(52, s.aheadTime);
    v.Float(56, s.headTime);
    v.Float(60, s.bodyOffset);
    v.Float(64, s.blend);
    v.Float(68, s.previousFieldOfView);
    v.Float(72, s.scanAngle);
    v.Bytes(76, s.reserved76);
    v.Int(80, s.scriptValue);
    v.Float(84, s.scriptValues[0]);
    v.Float(88, s.scriptValues[1]);
    v.Vector(92, s.previousAim);
    v.Vector(104, s.aim);
}

struct StateWriter {
    std::uint8_t* out;
    void Int(int at, std::int32_t v) { PutLe32(out + at, static_cast<std::uint32_t>(v)); }
    void Slot(int at, std::int32_t v) { Int(at, v); }
    void Float(int at, float v) { PutLeFloat(out + at, v); }
    void Bytes(int at, const std::uint8_t (&b)[4]) { std::copy(b, b + 4, out + at); }
    void Vector(int at, const CVector3& v) {
        Float(at, v.x);
        Float(at + 4, v.y);
        Float(at + 8, v.z);
    }
};

struct StateReader {
    const std::uint8_t* in;
    void Int(int at, std::int32_t& v) { v = static_cast<std::int32_t>(GetLe32(in + at)); }
    void Slot(int at, std::int32_t& v) { Int(at, v); }
    void Float(int at, float& v) { v = GetLeFloat(in + at); }
    void Bytes(int at, std::uint8_t (&b)[4]) { std::copy(in + at, in + at + 4, b); }
    void Vector(int at, CVector3& v) {
        Float(at, v.x);
        Float(at + 4, v.y);
        Float(at + 8, v.z);
    }
};

// Judges the raw bytes before anything is stored. The field references passed in serve to select
// the overload; their values are ignored.
struct StateChecker {
    const std::uint8_t* in;
    std::string bad;
    // Keeps the first complaint. As the fields are visited in offset order, that is the one with
    // the lowest offset.
    void Refuse(int at, const char* what) {
        if (bad.empty()) bad = std::string(what) + " at " + std::to_string(at);
    }
    void CheckSlot(int at, const char* what) {
        const auto v = static_cast<std::int32_t>(GetLe32(in + at));
        if (v < -1 || v >= MAX_PERSO) Refuse(at, what);
    }
    void Int(int at, const std::int32_t&) {
        // The cameraman's own slot is visited as a plain Int, so it is picked out by its offset.
        // The other Int fields may hold any value.
        if (at == 0) CheckSlot(at, "slot");
    }
    void Slot(int at, const std::int32_t&) { CheckSlot(at, "slot"); }
    void Float(int at, const float&) {
        if (!std::isfinite(GetLeFloat(in + at))) Refuse(at, "float");
    }
    void Bytes(int, const std::uint8_t (&)[4]) {}
    void Vector(int at, const CVector3& v) {
        Float(at, v.x);
        Float(at + 4, v.y);
        Float(at + 8, v.z);
    }
};

float Random01() {
    return static_cast<float>(platform::GameRandom()) / 32767.0f;
}

float Ft() {
    return static_cast<float>(FrameTime);
}

CVector3 WorldPosition(const CTransform& node) {
    CVector3 p;
    return node.GetPosition(p, *Zarngen::RootTransform);
}

CQuaternion AxisAngle(const CVector3& axis, float angle) {
    CQuaternion q;
    return q.SetAxisAngle(axis, angle);
}

// Indexes the table without a test, so the slot must be a character's. CameramanUpdate checks this
// before it calls the helpers that rely on it.
Perso& Man() {
    return TabPerso[Cameraman.slot];
}

bool IsActiveSlot(int slot) {
    return IsCharacterSlot(slot) && IsCharacterActive(TabPerso[slot]);
}

// The perceived slots of the kind, in list order.
template <typename Visit> void ForEachPerceived(const Perso& man, int kind, Visit visit) {
    // The clamp keeps a bad count from running past the fixed perception list.
    const int count = std::clamp(man.PerceptionCount, 0, MAX_PERCEPTIONS);
    for (int i = 0; i < count; ++i)
        if (man.Perceptions[i].kind == kind && IsCharacterSlot(man.Perceptions[i].slot))
            visit(man.Perceptions[i].slot);
}

// A small raffle: a slot added twice holds two entries and so has about twice the chance in Pick.
struct Candidates {
    int slots[MAX_CANDIDATES];
    int count = 0;
    void Add(int slot) {
        // Extra entries are dropped. The fullest use, the look target choice, adds at most 13: two
        // for each of three living hostiles, one for the hero, two for each of three with Life 1
        // or less.
        if (count < MAX_CANDIDATES) slots[count++] = slot;
    }
    // Needs at least one entry, since count is the divisor; the choosers return before this when
    // the list is empty. With three entries a draw of 0.5 gives 50 % 3 = 2, the last one.
    int Pick() const { return slots[static_cast<unsigned>(static_cast<int>(Random01() * 100.0f)) % count]; }
};

// Up to three perceived characters passing the test, seen ones first.
template <typename Test, typename Add> void AddPerceived(const Perso& man, Test test, Add add) {
    // Counted across both kinds: two seen characters leave room for one alerted one.
    int taken = 0;
    for (int kind : {PERCEIVED_SEEN, PERCEIVED_ALERTED})
        ForEachPerceived(man, kind, [&](int slot) {
            if (taken < 3 && test(TabPerso[slot])) {
                add(slot);
                ++taken;
            }
        });
}

// Brings an angle difference to the shorter way round. The remainder of a negative number is
// negative in C++, hence the added turn and second remainder; a value one unit short of a full
// turn comes out as -1.
int WrapUnits(int v) {
    int d = ((v % Zarngen::ANGLE_UNITS) + Zarngen::ANGLE_UNITS) % Zarngen::ANGLE_UNITS;
    return d >= Zarngen::ANGLE_HALF_TURN ? d - Zarngen::ANGLE_UNITS : d;
}

// Leaves in pitchTurn and yawTurn the difference between the direction to the point and the way
// the character faces, in radians. HeadTurn must follow to use them.
void HeadAim(const CVector3& p, float height) {
    const Perso& man = Man();
    if (!man.Eye) return;
    // Y grows downward in this world, so a positive height aims below the point and a negative one
    // above it.
    const CVector3 q{p.x, p.y + height, p.z};
    const int pitch = Zarngen::HeadingBetween(q, WorldPosition(*man.Eye));
    // HeadingBetween returns the pitch and leaves the heading in this global, so it has to be read
    // before another call overwrites it.
    const int heading = Zarngen::LastHeading;
    // Angles packs two 12-bit values: the pitch in the low bits and the heading in the twelve
    // above.
    const int packedHeading = static_cast<int>((man.Angles >> 12) & 0xFFFu);
    const int packedPitch = static_cast<int>(man.Angles & 0xFFFu);
    const float unit = 2.0f * PI / Zarngen::ANGLE_UNITS;
    Cameraman.pitchTurn = -static_cast<float>(WrapUnits(pitch - packedPitch)) * unit;
    Cameraman.yawTurn = static_cast<float>(WrapUnits(heading - packedHeading)) * unit;
}

void HeadAimAt(int slot, float height) {
    // Without both eyes the turns keep the zeros set by CameramanUpdate, and HeadTurn then eases
    // the head back toward centre.
    if (!IsCharacterSlot(slot) || !TabPerso[slot].Eye || !Man().Eye) return;
    HeadAim(WorldPosition(*TabPerso[slot].Eye), height);
}

// Moves the stored head angles a fraction Ft of the way to the wanted turns, then writes the eased
// angles back over those turns. The pitch rotates the right arm and the head alike, so the two nod
// together; the yaw is stored without rotating a node here.
void HeadTurn() {
    Perso& man = Man();
    man.HeadPitch = Zarngen::LerpClamped(man.HeadPitch, Cameraman.pitchTurn, Ft());
    man.HeadYaw = Zarngen::LerpClamped(man.HeadYaw, Cameraman.yawTurn, Ft());
    Cameraman.pitchTurn = man.HeadPitch;
    Cameraman.yawTurn = man.HeadYaw;
    const CQuaternion nod = AxisAngle(CVector3{1.0f, 0.0f, 0.0f}, Cameraman.pitchTurn);
    if (man.RightArm) man.RightArm->Rotate(*man.RightArm, nod);
    if (man.Head) man.Head->Rotate(*man.Head, nod);
}

void TurnTorso(Perso& man, float angle) {
    if (man.Torso) man.Torso->Rotate(man.Second, AxisAngle(CVector3{0.0f, 1.0f, 0.0f}, angle));
}

// Turns the character toward a point in two layers: the torso twists first, up to BODY_LIMIT, and
// the whole character takes what goes beyond. bodyOffset carries the twist from frame to frame.
void BodyTurn(const CVector3& p) {
    Perso& man = Man();
    if (man.Root.parts.empty()) return;
    const CTransform& first = man.Root.parts.front();
    // The aim is brought to the character's own height, so only the horizontal direction counts.
    Cameraman.aim = CVector3{p.x, man.Pos.y, p.z};
    const float blend = Cameraman.blend;
    // At the start of a shot this lies close to the old aim and slides to the new one as blend
    // reaches 1, so a change of target does not jerk the body.
    const CVector3 b = Zarngen::geometry::Plus(Zarngen::geometry::Times(Cameraman.previousAim, 1.0f - blend),
                                               Zarngen::geometry::Times(Cameraman.aim, blend));
    // The clamp keeps rounding just past 1 from making asin return NaN.
    float a = std::asin(std::clamp(SideOfPoint(first, b), -1.0f, 1.0f));
    CVector3 local;
    Zarngen::TransformPointBetween(local, first, *Zarngen::RootTransform, b);
    // Forward is negative z, so this is a point behind. asin alone cannot tell behind from ahead:
    // a point straight behind gives 0, and the added quarter turn makes the body turn instead of
    // staying still.
    if (local.z > 0.0f) a = a >= 0.0f ? a + PI / 2.0f : a - PI / 2.0f;
    float d = Zarngen::LerpClamped(a - Cameraman.bodyOffset, 0.0f, 4.0f * Ft());
    // A shot starts at a speed of 0.5 to 0.8 and slows by 0.5 per second; the floor of 0.3 below
    // is reached after 0.4 to 1.0 seconds.
    Cameraman.turnSpeed -= 0.5f * Ft();
    d *= std::max(Cameraman.turnSpeed, 0.3f);
    Cameraman.bodyOffset += d;
    const int slot = Cameraman.slot;
    // An offset of 0.80 turns the character by 0.15 and is cut back to 0.65. The torso values 0.61
    // and -0.69 are the limits less the 0.04 used in the last branch, so the twist does not jump
    // at the limit.
    if (Cameraman.bodyOffset > BODY_LIMIT) {
        TurnCharacter(slot, Cameraman.bodyOffset - BODY_LIMIT);
        TurnTorso(man, 0.61f);
        Cameraman.bodyOffset = BODY_LIMIT;
    } else if (Cameraman.bodyOffset < -BODY_LIMIT) {
        TurnCharacter(slot, Cameraman.bodyOffset + BODY_LIMIT);
        TurnTorso(man, -0.69f);
        Cameraman.bodyOffset = -BODY_LIMIT;
    } else {
        TurnTorso(man, Cameraman.bodyOffset - 0.04f);
        // Within the limit the character still follows by two percent of the angle per call, which
        // slowly brings the feet round under the torso.
        TurnCharacter(slot, a * 0.02f);
    }
}

void BodyTurnAt(int slot) {
    if (IsCharacterSlot(slot) && TabPerso[slot].Head) BodyTurn(WorldPosition(*TabPerso[slot].Head));
}

// Fades from the field of view at the start of the shot to the wanted one. From 95 to 55 at blend
// 0.25 it gives 85.
void SetZoom(float fov) {
    TabCamera[CAMERA_CAMERAMAN].fieldOfView =
        Zarngen::LerpClamped(Cameraman.previousFieldOfView, fov, Cameraman.blend);
}

// Subtracts because Y grows downward; a negative amount lowers the point, as HeadFraming uses for
// the lower edge of its frame.
CVector3 Raised(const CVector3& p, float up) {
    return CVector3{p.x, p.y - up, p.z};
}

// With a target the zoom is fitted to a height of 190 units above its position. Without one it
// drifts toward 96 degrees.
void GeneralFraming(int target) {
    const CameraRecord& c = TabCamera[CAMERA_CAMERAMAN];
    float fov = c.fieldOfView;
    if (!IsCharacterSlot(target)) {
        const float step = c.zoomRate * Ft();
        // min and max stop the step from overshooting 96, and values between 95 and 97 are left
        // alone so the zoom does not tremble. At a rate of 14 and a frame of 0.05, 90 becomes
        // 90.7.
        if (fov <= 95.0f) fov = std::min(fov + step, 96.0f);
        if (fov >= 97.0f) fov = std::max(fov - step, 96.0f);
    } else {
        const CVector3& pos = TabPerso[target].Pos;
        fov = FrameHeightZoom(CAMERA_CAMERAMAN, fov,
                              ProjectedHeight(CAMERA_CAMERAMAN, pos, Raised(pos, 190.0f)));
    }
    SetZoom(fov);
}

// Frames a band from 40 units above the head node to 20 below it, and falls back to the drifting
// zoom when there is no head.
void HeadFraming(int target) {
    const Perso* k = IsCharacterSlot(target) ? &TabPerso[target] : nullptr;
    if (!k || !k->Head) {
        GeneralFraming(-1);
        return;
    }
    const CVector3 head = WorldPosition(*k->Head);
    const CameraRecord& c = TabCamera[CAMERA_CAMERAMAN];
    const float h = ProjectedHeight(CAMERA_CAMERAMAN, Raised(head, 40.0f), Raised(head, -20.0f));
    SetZoom(FrameHeightZoom(CAMERA_CAMERAMAN, c.fieldOfView, h));
}

void DuelFraming(int a, int b) {
    const CVector3& pa = TabPerso[a].Pos;
    const CVector3& pb = TabPerso[b].Pos;
    // The character who looks taller on the screen decides the zoom for both.
    const float h = std::max(ProjectedHeight(CAMERA_CAMERAMAN, pa, Raised(pa, 190.0f)),
                             ProjectedHeight(CAMERA_CAMERAMAN, pb, Raised(pb, 190.0f)));
    SetZoom(FrameHeightZoom(CAMERA_CAMERAMAN, TabCamera[CAMERA_CAMERAMAN].fieldOfView, h));
}

// Aims halfway between the two torsos. If one is missing the aim is skipped and the zoom is still
// set. The caller must pass two valid slots.
void DuelShot(int a, int b) {
    const Perso& pa = TabPerso[a];
    const Perso& pb = TabPerso[b];
    if (pa.Torso && pb.Torso) {
        const CVector3 m = Zarngen::geometry::Times(
            Zarngen::geometry::Plus(WorldPosition(*pa.Torso), WorldPosition(*pb.Torso)), 0.5f);
        HeadAim(m, 0.0f);
        HeadTurn();
        BodyTurn(m);
    }
    DuelFraming(a, b);
}

// Picks one of three framings, in this order: the space ahead of the target, its head, or its
// whole figure.
void TargetShot(int t) {
    const Perso& target = TabPerso[t];
    const int hero = CurrentHeroForm;
    // While the hero is in this state group the timer is refilled whenever it runs out, and on
    // about 40 percent of the other frames, so the view ahead of him stays due.
    if (t == hero && IsPersoStateGroupA(target))
        if (Random01() * 100.0f > 60.0f || !(Cameraman.aheadTime > 0.0f)) Cameraman.aheadTime = 5.0f;
    const float d = static_cast<float>(Zarngen::DistanceBetween(Man().Pos, target.Pos));
    if (Cameraman.aheadTime > 0.0f && d > 100.0f && target.Eye) {
        Cameraman.aheadTime -= Ft();
        // The point 100 units in front of the target's eye, as forward is negative z. The
        // character then leads the target instead of centring on it, and no zoom target is
        // reported.
        CVector3 p;
        Zarngen::TransformPointBetween(p, *Zarngen::RootTransform, *target.Eye,
                                       CVector3{0.0f, 0.0f, -100.0f});
        Cameraman.zoomTarget = -1;
        HeadAim(p, -25.0f);
        HeadTurn();
        BodyTurn(p);
        GeneralFraming(-1);
    } else if (Cameraman.headTime > 0.0f || d < 100.0f) {
        // Also reached without time left when the target is nearer than 100 units, where the whole
        // figure would be too close to frame.
        Cameraman.headTime -= Ft();
        Cameraman.zoomTarget = t;
        HeadAimAt(t, 5.0f);
        HeadTurn();
        BodyTurnAt(t);
        HeadFraming(t);
    } else {
        Cameraman.zoomTarget = t;
        HeadAimAt(t, 25.0f);
        HeadTurn();
        BodyTurnAt(t);
        GeneralFraming(t);
    }
}

// Looks around when there is nobody to film, by aiming at a point that circles the eye. scanAngle
// is kept between shots, so a later sweep resumes where this one stopped.
void SweepShot() {
    const Perso& man = Man();
    Cameraman.scanAngle += 0.3f * Ft();
    if (man.Eye) {
        const float a = Cameraman.scanAngle;
        // Squared, this and the x offset below add up to 2 * 200 * 200, so the point stays about
        // 283 units from the eye while b swings it up and down.
        const float r2 = 200.0f * (std::sin(a) + std::cos(a));
        const float b = 0.7f * std::sin(0.7f * a) + 1.57f;
        const CVector3 p =
            Zarngen::geometry::Plus(WorldPosition(*man.Eye), CVector3{200.0f * (std::cos(a) - std::sin(a)),
                                                                      r2 * std::cos(b), r2 * std::sin(b)});
        HeadAim(p, 0.0f);
        HeadTurn();
        BodyTurn(p);
    }
    GeneralFraming(-1);
}

} // namespace

void WriteCameramanState(const CameramanState& state, std::uint8_t out[CAMERAMAN_STATE_SIZE]) {
    StateWriter writer{out};
    VisitState(state, writer);
}

void ReadCameramanState(CameramanState& state, const std::uint8_t in[CAMERAMAN_STATE_SIZE]) {
    StateReader reader{in};
    VisitState(state, reader);
}

std::string CheckCameramanState(const std::uint8_t in[CAMERAMAN_STATE_SIZE]) {
    StateChecker checker{in, {}};
    // Supplies the field types for the visit; its values are not looked at.
    const CameramanState shape;
    VisitState(shape, checker);
    return checker.bad;
}

void ApplyCameramanState(const std::uint8_t in[CAMERAMAN_STATE_SIZE]) {
    ReadCameramanState(Cameraman, in);
    // TabPerso must already hold the loaded characters, because the slot is judged against them.
    // The target slots are not tested here.
    if (Cameraman.slot != -1 && !IsActiveSlot(Cameraman.slot)) Cameraman.slot = -1;
}

// Hands camera 3 to the character and clears the previous shot. An invalid slot changes nothing,
// and a missing lamp does not undo the rest.
void MakeCameraman(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Cameraman.slot = slot;
    SetupFollowCamera(slot, CAMERA_CAMERAMAN, 0);
    Perso& man = TabPerso[slot];
    man.ViewDistance = 5000.0f;
    Cameraman.mode = 3;
    Cameraman.zoomTarget = Cameraman.previousZoomTarget = Cameraman.reserved = -1;
    // With no target set, neither chooser honours a hold left over from an earlier cameraman.
    Cameraman.primary = Cameraman.secondary = Cameraman.lookTarget = -1;
    Cameraman.shotStamp = 0.0f;
    Cameraman.bodyOffset = 0.0f;
    // A finished blend, so the zeroed previous aim has no effect until a new shot replaces it.
    Cameraman.blend = 1.0f;
    Cameraman.previousFieldOfView = 95.0f;
    Cameraman.previousAim = Cameraman.aim = CVector3{0.0f, 0.0f, 0.0f};
    Cameraman.turnSpeed = 0.5f + 0.3f * Random01();
    // Without a "torche" sub-object the cameraman has no lamp.
    CTransform* torch = Zarngen::FindSubObject(man.Second, "torche");
    if (!torch) torch = Zarngen::FindSubObject(man.Root, "torche");
    if (!torch) return;
    const int light =
        SpawnRealTimeLight(LAMP_DEFINITION, ATTACH_CHARACTER, slot, torch, 0.0f, 0.5f, "torche");
    if (light < 0 || light >= MAX_REAL_TIME_LIGHTS) return;
    CTransform& lamp = TabRealTimeLight[light].light.frame;
    // SetRotation replaces the rotation and Rotate adds to it, so the half turn has to come before
    // the tilt of about 26 degrees.
    lamp.SetRotation(*Zarngen::RootTransform, AxisAngle(CVector3{0.0f, 1.0f, 0.0f}, PI));
    lamp.Rotate(lamp, AxisAngle(CVector3{1.0f, 0.0f, 0.0f}, -PI / 7.0f));
}

void RemoveCameraman() {
    // Makes a repeated call harmless to a camera that has since been given another use.
    if (Cameraman.slot == -1) return;
    Cameraman.slot = -1;
    RemoveCamera(CAMERA_CAMERAMAN);
    CSoundSystem::StopSample("Fx/Camera/TV_PARA_1_REGIETV_1");
}

// Both the seen and the alerted kind count. An inactive character on either side gives 0, which
// makes the choosers let go of one who has left.
int IsSeenByCameraman(int slot) {
    if (!IsActiveSlot(Cameraman.slot) || !IsActiveSlot(slot)) return 0;
    const Perso& man = Man();
    const int count = std::clamp(man.PerceptionCount, 0, MAX_PERCEPTIONS);
    for (int i = 0; i < count; ++i) {
        const PerceptionEntry& e = man.Perceptions[i];
        if (e.slot == slot && (e.kind == PERCEIVED_SEEN || e.kind == PERCEIVED_ALERTED)) return 1;
    }
    return 0;
}

// Returns 1 when the subject has changed and a new shot should begin, 0 when the old one goes on
// or there is none. The current choice is tested first and a new draw follows when it no longer
// holds.
int ChooseCameramanTarget() {
    CameramanState& s = Cameraman;
    if (s.hold > 0.0f && s.primary != -1) {
        s.hold -= Ft();
        if (IsSeenByCameraman(s.primary)) {
            if (s.secondary == -1) return 0;
            // The opponent is out of sight, so the pair becomes a shot of the primary alone with a
            // fresh hold.
            if (!IsSeenByCameraman(s.secondary)) {
                s.secondary = -1;
                s.hold = HOLD_TIME;
                return 1;
            }
            const Perso& a = TabPerso[s.primary];
            const Perso& b = TabPerso[s.secondary];
            // The hold is renewed while the primary is attacking the secondary, so a fight is not
            // left halfway.
            if (IsCharacterActive(a) && IsCharacterActive(b) && IsPersoStateGroupA(a) &&
                a.AttackTarget == s.secondary)
                s.hold = HOLD_TIME;
            return 0;
        }
        if (s.secondary != -1 && IsSeenByCameraman(s.secondary)) {
            // The primary is lost but the opponent is still seen, so the camera stays with the
            // opponent.
            s.primary = s.secondary;
            s.secondary = -1;
            s.hold = HOLD_TIME;
            return 1;
        }
        s.hold = 0.0f;
    }
    const Perso& man = Man();
    Candidates candidates;
    const int hero = CurrentHeroForm;
    if (IsCharacterSlot(hero) && hero < HERO_FORMS && IsPersoStateGroupA(TabPerso[hero]) &&
        HeroRecords[hero].HitKind == RAY_CHARACTER) {
        // Entered twice to double his odds, and without having to be perceived. With three others
        // on the list he has about two chances in five.
        candidates.Add(hero);
        candidates.Add(hero);
    }
    AddPerceived(
        man,
        [&man](const Perso& p) {
            return IsCharacterActive(p) && IsHostile(man, p) && p.Life > 1 && p.Anim >= 44 && p.Anim <= 46;
        },
        [&](int slot) { candidates.Add(slot); });
    if (candidates.count == 0) {
        s.primary = s.secondary = -1;
        return 0;
    }
    s.primary = candidates.Pick();
    s.hold = HOLD_TIME;
    const int opponent = TabPerso[s.primary].AttackTarget;
    // The opponent joins the shot if the cameraman perceives him now; otherwise the primary is
    // filmed alone.
    s.secondary = IsCharacterSlot(opponent) && IsSeenByCameraman(opponent) ? opponent : -1;
    return 1;
}

// Runs when ChooseCameramanTarget reports no change, and shares its hold timer. The return value
// has the same meaning.
int ChooseCameramanLookTarget() {
    CameramanState& s = Cameraman;
    const int hero = CurrentHeroForm;
    if (s.hold > 0.0f) {
        s.hold -= Ft();
        // The hero remains a valid look target even when he is out of sight.
        if (s.lookTarget != -1 && (s.lookTarget == hero || IsSeenByCameraman(s.lookTarget))) return 0;
        s.hold = 0.0f;
    }
    const Perso& man = Man();
    Candidates candidates;
    auto twice = [&](int slot) {
        candidates.Add(slot);
        candidates.Add(slot);
    };
    AddPerceived(
        man, [&man](const Perso& p) { return IsCharacterActive(p) && p.Life > 1 && IsHostile(man, p); },
        twice);
    // Gathered into one flag so that several perception entries still give the hero a single place
    // in the draw.
    bool heroPerceived = false;
    for (int kind : {PERCEIVED_SEEN, PERCEIVED_ALERTED})
        ForEachPerceived(man, kind, [&](int slot) { heroPerceived = heroPerceived || slot == hero; });
    if (heroPerceived) candidates.Add(hero);
    AddPerceived(
        man, [&man](const Perso& p) { return IsCharacterActive(p) && p.Life <= 1 && IsHostile(man, p); },
        twice);
    if (candidates.count == 0) {
        s.lookTarget = -1;
        return 0;
    }
    s.lookTarget = candidates.Pick();
    s.hold = HOLD_TIME;
    return 1;
}

void CameramanUpdate() {
    CameramanState& s = Cameraman;
    if (!IsActiveSlot(s.slot)) return;
    const Perso& man = Man();
    if (man.Life == 1 || !(man.Status & 1)) return;
    // Cleared before the shot, because an aim that finds no eye leaves these as they are.
    s.pitchTurn = s.yawTurn = 0.0f;
    s.zoomTarget = -1;
    const int c1 = ChooseCameramanTarget();
    // Skipped when the first choice has changed, so that its new hold is not used up here. Its
    // result starts a shot only while no primary or secondary is held.
    const int c2 = c1 ? 0 : ChooseCameramanLookTarget();
    if (c1 || (c2 && s.primary == -1 && s.secondary == -1)) {
        s.shotStamp = Ft();
        s.turnSpeed = 0.5f + 0.3f * Random01();
        // Saved before a shot function writes the new aim, as BodyTurn blends from this one.
        s.previousAim = s.aim;
        s.previousFieldOfView = TabCamera[CAMERA_CAMERAMAN].fieldOfView;
        s.blend = 0.0f;
        // About 15 percent of shots lead the target for up to 5 seconds, and about 20 percent show
        // the head for up to 4. When both are drawn TargetShot tries the lead first.
        s.aheadTime = Random01() * 100.0f > 85.0f ? 5.0f : 0.0f;
        s.headTime = Random01() * 100.0f > 80.0f ? 4.0f : 0.0f;
    }
    // Advanced before the shot functions read it, reaching 1 after a second.
    s.blend = std::min(s.blend + Ft(), 1.0f);
    if (!(man.Status & 1)) {
        s.zoomTarget = -1;
        GeneralFraming(-1);
    } else if (IsCharacterSlot(s.primary) && IsCharacterSlot(s.secondary)) {
        DuelShot(s.primary, s.secondary);
    } else {
        // A primary without an opponent replaces the look target, so one path films both cases.
        if (IsCharacterSlot(s.primary)) s.lookTarget = s.primary;
        if (!IsCharacterSlot(s.lookTarget))
            SweepShot();
        else
            TargetShot(s.lookTarget);
    }
    s.previousZoomTarget = s.zoomTarget;
}

void ResetCameraman() {
    Cameraman = CameramanState{};
}

} // namespace Brask
