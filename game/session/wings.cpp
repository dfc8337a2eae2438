// The second hero form's wings, take-off and landing, the flight moves and
// their per-frame movement, and seduction.
#include "game/session/wings.h"

#include <numbers>
#include <string>

#include "engine/core/math_helpers.h"
#include "engine/core/quaternion.h"
#include "game/combat/character_combat.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/sfx_emitters.h"
#include "game/session/carried_items.h"
#include "game/session/character_anim.h"
#include "game/session/character_effects.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/perception.h"
#include "game/session/perso.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;

// Runs flight, wing size and seduction for the character in slot 1. The Fly functions set a target
// velocity and lean; UpdateFlightMovement eases the smoothed copies towards them and moves the
// root, and TiltPelvisForFlight applies the smoothed lean to the model. ToggleFlight raises
// F_FLYING and EndFlight clears it, while UpdateWings blends WingSize towards WingSizeDest.
// Take-off and seduction each need an item and enough magic.
float WingSize = 1.0f;
float WingSizeDest = 0.0f;
float WingTime = 0.0f;
CVector3 FlySmoothVelocity{};
float FlySmoothLean = 0.0f;

namespace {

constexpr int VYRA = 1;
constexpr int A_FLYLAND = 14;
constexpr int SFX_ATTACH_NODE = 2;
constexpr float LEAN = std::numbers::pi_v<float> / 6.0f;
constexpr float FLY_SPEED = 5.0f;
constexpr float FLY_SPEED_FAST = 10.0f;

Perso& Vyra() {
    return TabPerso[VYRA];
}

float& Magic() {
    return HeroRecords[VYRA].Magic;
}

// Keys are matched exactly, so callers pass the upper-case spelling. A model without the node
// gives null, which callers have to test.
Zarngen::ModelPart* Node(const char* upperName) {
    auto it = Vyra().NodeMap.find(upperName);
    return it == Vyra().NodeMap.end() ? nullptr : it->second;
}

bool Flying() {
    return (Vyra().Flags & F_FLYING) != 0;
}

bool CanFly() {
    return GetInventoryCount(ITEM_WINGS) > 0 && Magic() >= WINGS_MAGIC;
}

void StopWingEmitters() {
    HeroRecord& r = HeroRecords[VYRA];
    if (r.LeftWingEmitter != -1) StopSfxEmitter(r.LeftWingEmitter);
    if (r.RightWingEmitter != -1) StopSfxEmitter(r.RightWingEmitter);
    // -1 means no emitter; without this reset StartWingEmitter would never spawn a new one.
    r.LeftWingEmitter = -1;
    r.RightWingEmitter = -1;
}

void StartWingEmitter(std::int32_t& emitter, const char* nodeName, const char* upperName) {
    // UpdateWings calls this on every update while flight is possible, so an emitter already held
    // must not be spawned again. If the node is missing the handle stays -1 and the next update
    // tries again.
    if (emitter != -1) return;
    Zarngen::ModelPart* node = Node(upperName);
    if (!node) return;
    // Copies the first three characters of the room and adds the terminator.
    char room[4] = {Vyra().Room[0], Vyra().Room[1], Vyra().Room[2], 0};
    emitter = SpawnSfx(SFX_WING, SFX_ATTACH_NODE, VYRA, room, node, 0.0f, nodeName);
}

// An axis of the eye node (the root without one) in the world's frame.
CVector3 EyeAxis(const CVector3& local) {
    const Zarngen::CTransform* node = Vyra().Eye;
    if (!node) node = &Vyra().Root;
    CQuaternion rotation;
    node->GetRotation(rotation, *Zarngen::RootTransform);
    CVector3 axis;
    Zarngen::QuatRotate(axis, rotation, local);
    return axis;
}

// The direction is taken from the eye node at the time of the call; turning afterwards does not
// change the velocity until a Fly function is called again.
void SetFlight(const CVector3& local, float speed, float lean) {
    const CVector3 axis = EyeAxis(local);
    FlyVelocity = CVector3{axis.x * speed, axis.y * speed, axis.z * speed};
    FlightLean = lean;
}

// Models face -Z; their X axis points to the side the left turn turns to.
const CVector3 FACING{0.0f, 0.0f, -1.0f};
const CVector3 LEFT{1.0f, 0.0f, 0.0f};
const CVector3 BACK{0.0f, 0.0f, 1.0f};
const CVector3 RIGHT{-1.0f, 0.0f, 0.0f};

void ScaleNode(const char* upperName, float size) {
    // The scale is set relative to the parent, so a missing node or one without a parent is left
    // alone.
    Zarngen::ModelPart* node = Node(upperName);
    if (node && node->parent) node->SetScale(*node->parent, size);
}

} // namespace

void SetWingScale(float size) {
    // A size of 0 is taken as full size, so the wings are not scaled to nothing.
    if (size == 0.0f) size = 1.0f;
    ScaleNode("AILE G 1 - 38", size);
    ScaleNode("AILE D 1 - 34", size);
}

void SetWingsSpread() {
    WingSizeDest = WINGS_SPREAD;
    // Restarts the blend; with WingTime left at 1 or more, UpdateWings would jump straight to the
    // new size.
    WingTime = 0.0f;
}

void ResetWingGrowth() {
    WingSizeDest = WINGS_SMALL;
    WingTime = 0.0f;
}

void SetWingsReady() {
    WingSizeDest = WINGS_READY;
    WingTime = 0.0f;
}

void UpdateWings() {
    // The target is chosen here only on the ground; in flight the spread size set at take-off
    // stands even if the magic runs low.
    if (!Flying()) {
        if (CanFly()) {
            // Setting the target again on each update would reset WingTime and the blend would
            // never finish.
            if (WingSizeDest != WINGS_READY) SetWingsReady();
            HeroRecord& r = HeroRecords[VYRA];
            StartWingEmitter(r.LeftWingEmitter, "Left Wing", "LEFT WING");
            StartWingEmitter(r.RightWingEmitter, "Right Wing", "RIGHT WING");
        } else if (WingSizeDest != WINGS_SMALL) {
            ResetWingGrowth();
            StopWingEmitters();
        }
    }
    if (WingSize != WingSizeDest) {
        WingTime += static_cast<float>(FrameTime);
        // The blend starts from the current size each time while its factor grows, so the change
        // speeds up. From 0.25 towards 1, with steps of 0.1, the size becomes 0.325 and then 0.46.
        WingSize = Zarngen::LerpClamped(WingSize, WingSizeDest, WingTime);
        // Lands exactly on the target, which ends the blend and lets ToggleFlight compare the size
        // for equality.
        if (WingTime >= 1.0f) WingSize = WingSizeDest;
    }
    // Any form other than 0 or 1 falls back to slot 1 for the body scale. At scale 1 the ready
    // size of 0.25 reaches the nodes as 0.5, the spread size as 2.
    const int hero = CurrentHeroForm == 0 || CurrentHeroForm == 1 ? CurrentHeroForm : VYRA;
    SetWingScale(2.0f * WingSize * TabPerso[hero].Scale);
}

void ToggleFlight() {
    Perso& p = Vyra();
    if (p.Anim != A_STAT) return;
    // Take-off needs the wings settled at one of the two resting sizes. When already flying, the
    // call ends in StartFalling instead.
    if (!Flying() && (WingSize == WINGS_SMALL || WingSize == WINGS_READY)) {
        if (!CanFly()) {
            SayRandomHeroLine();
            return;
        }
        // The low bit of the group marks flight: group 2 becomes 3 here and EndFlight turns it
        // back to 2. The test keeps an odd group from moving on to the next pair.
        if ((p.AnimGroup & 1) == 0) ++p.AnimGroup;
        SetWingsSpread();
        RequestCharacterAnim(VYRA, A_FLYSTART, 1.0f);
        p.Flags |= F_FLYING;
        // Target and smoothed values are set together, so nothing of an earlier flight is blended
        // in. The velocity takes effect once A_FLYSTART is over, as UpdateFlightMovement waits for
        // that.
        FlySmoothVelocity = FlyVelocity = CVector3{0.0f, -FLY_SPEED, 0.0f};
        FlySmoothLean = FlightLean = 0.0f;
        return;
    }
    StartFalling(VYRA);
}

void EndFlight() {
    Perso& p = Vyra();
    if (p.AnimGroup & 1) --p.AnimGroup;
    p.Flags &= ~F_FLYING;
    StartCharacterEffect(VYRA, EFFECT_GROW, 1.0f);
    // The small size is the default; with the item and at least 60 magic it is raised to the ready
    // size just below, and with the item but less magic the emitters are stopped.
    ResetWingGrowth();
    if (GetInventoryCount(ITEM_WINGS) > 0) {
        if (Magic() >= WINGS_MAGIC)
            SetWingsReady();
        else
            StopWingEmitters();
    }
}

void EndFlightAndLand() {
    EndFlight();
    RequestCharacterAnim(VYRA, A_FLYLAND, 1.0f);
}

// Forward moves lean by 30 degrees, backward moves by the same angle the other way, and sideways
// moves bring the lean back to 0.
void FlyForward() {
    SetFlight(FACING, FLY_SPEED, LEAN);
}
void FlyForwardFast() {
    SetFlight(FACING, FLY_SPEED_FAST, LEAN);
}
void FlyBackward() {
    SetFlight(BACK, FLY_SPEED, -LEAN);
}
void FlyBackwardFast() {
    SetFlight(BACK, FLY_SPEED_FAST, -LEAN);
}
void FlyStrafeLeft() {
    SetFlight(LEFT, FLY_SPEED, 0.0f);
}
void FlyStrafeRight() {
    SetFlight(RIGHT, FLY_SPEED, 0.0f);
}

void UpdateFlightMovement() {
    Perso& p = Vyra();
    // The take-off and landing animations play without this movement.
    if (!Flying() || p.Anim == A_FLYSTART || p.Anim == A_FLYLAND) return;
    // The share of the remaining gap closed per update: a FrameTime of 0.05 gives 0.1, so a speed
    // going from 0 to 5 reaches 0.5, then 0.95. The lean uses the same share and stays in step.
    const float k = 2.0f * static_cast<float>(FrameTime);
    CVector3 smoothed;
    Zarngen::LerpVectorClamped(smoothed, FlySmoothVelocity, FlyVelocity, k);
    FlySmoothVelocity = smoothed;
    FlySmoothLean = Zarngen::LerpClamped(FlySmoothLean, FlightLean, k);
    p.Root.Translate(*Zarngen::RootTransform, FlySmoothVelocity);
}

void TiltPelvisForFlight() {
    if (!IsCharacterActive(Vyra())) return;
    Zarngen::ModelPart* pelvis = Node("PELVIS - 1");
    if (!pelvis || !pelvis->parent) return;
    CQuaternion tilt;
    // The lean is a turn about the X axis in the parent's frame, and it sets the pelvis rotation
    // outright rather than adding to it.
    tilt.SetAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, FlySmoothLean);
    pelvis->SetRotation(*pelvis->parent, tilt);
}

void StartSeduction() {
    Perso& p = Vyra();
    // A call while the animation is already playing is ignored, so it does not restart.
    if (p.Anim == A_STAT_1) return;
    if (GetInventoryCount(ITEM_SEDUCTION) <= 0 || Magic() < SEDUCTION_MAGIC) {
        SayRandomHeroLine();
        return;
    }
    p.Flags |= F_SEDUCING;
    RequestCharacterAnim(VYRA, A_STAT_1, 1.0f);
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        const Perso& c = TabPerso[slot];
        // Characters attacking slot 1 drop their goal at once; those with other targets, or with
        // Life at 1, are left as they are.
        if (IsCharacterActive(c) && c.Life != 1 && c.Status == S_ATTACK && c.AttackTarget == VYRA)
            EndCharacterGoal(slot);
    }
}

void EndSeduction() {
    Perso& p = Vyra();
    // Waits for the opening animation to end, then plays the same one again to close. Clearing the
    // flag makes further calls do nothing.
    if (!(p.Flags & F_SEDUCING) || p.Anim == A_STAT_1) return;
    RequestCharacterAnim(VYRA, A_STAT_1, 1.0f);
    p.Flags &= ~F_SEDUCING;
}

void ResetWings() {
    WingSize = 1.0f;
    // 0 is neither resting size, so the next UpdateWings on the ground sees a difference and picks
    // a proper target.
    WingSizeDest = 0.0f;
    WingTime = 0.0f;
    FlySmoothVelocity = CVector3{};
    FlySmoothLean = 0.0f;
}

} // namespace Brask
