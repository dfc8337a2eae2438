// Movement requests by group and animation, turning about the vertical
// axis, the player's control switch, falling and attack starts.
#include "game/session/hero_requests.h"

#include <cmath>

#include "engine/core/quaternion.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;

float LookDeltaYaw = 0.0f;
float LookDeltaPitch = 0.0f;
int HeroMoving = 0;

namespace {

constexpr float TWO_PI = 6.2831855f;

// Gives null for a slot outside the character table, and the functions below then do nothing.
Perso* Character(int slot) {
    return IsCharacterSlot(slot) ? &TabPerso[slot] : nullptr;
}

// The group is range-checked here but the id is not, so callers pass only the A_ constants. An
// entry of -1 means the current group has no such animation.
bool Has(const Perso& p, int id) {
    return p.AnimGroup >= 0 && p.AnimGroup < MAX_ANIM_GROUPS && p.AnimTable[p.AnimGroup][id] != -1;
}

// The request prologue: the hero's moving flag.
Perso* Mover(int slot) {
    Perso* p = Character(slot);
    // The flag goes up before the animation is chosen, so it marks that movement was asked for,
    // even when the caller then starts nothing.
    if (p && slot == CurrentHeroForm) HeroMoving = 1;
    return p;
}

float BackBlend(const Perso& p) {
    return p.Anim == A_BACK ? 1.0f : 3.0f;
}

// Turns the root about the vertical through the model's first node.
void TurnRoot(Perso& p, float angle) {
    CVector3 pivot;
    if (!p.Root.parts.empty())
        Zarngen::GetWorldPosition(pivot, p.Root.parts.front());
    else
        Zarngen::GetWorldPosition(pivot, p.Root);
    CVector3 rootPos;
    Zarngen::GetWorldPosition(rootPos, p.Root);
    CQuaternion turn;
    turn.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, angle);
    CQuaternion rotation, turned;
    p.Root.GetRotation(rotation, *Zarngen::RootTransform);
    turn.Multiply(turned, rotation);
    p.Root.SetRotation(*Zarngen::RootTransform, turned);
    CVector3 offset, moved, position;
    // The root's offset from the pivot is turned by the same angle, which keeps the pivot where it
    // was. With the root 10 along x from the pivot, a half turn puts it 10 the other way.
    rootPos.Sub(offset, pivot);
    Zarngen::QuatRotate(moved, turn, offset);
    pivot.Add(position, moved);
    p.Root.SetPosition(*Zarngen::RootTransform, position);
}

void SetHeadingBits(Perso& p, std::uint32_t units) {
    // The old heading, bits 12 to 23, moves to PrevAngles before Angles is overwritten;
    // MoveCharacters compares the two to notice a turn. The other bits of both words stay as they
    // are.
    p.PrevAngles = (p.PrevAngles & ~0xFFF000u) | (p.Angles & 0xFFF000u);
    p.Angles = (p.Angles & ~0xFFF000u) | ((units & 0xFFFu) << 12);
}

// The turning animation unless moving: left for a negative turn.
void TurnAnim(int slot, const Perso& p, int moving, bool left) {
    const int id = left ? A_LEFT : A_RIGHT;
    if (!moving && Has(p, id)) RequestCharacterAnim(slot, id, 0.0f);
}

} // namespace

void SetHeroControl(int mode) {
    if (mode == 0) {
        HeroControlEnabled = 0;
    } else if (mode == 1) {
        // Mode 1 leaves control as it was while the current form's Life is 1. A mode other than 0
        // or 1 only clears the look deltas.
        if (!IsCharacterSlot(CurrentHeroForm) || TabPerso[CurrentHeroForm].Life != 1) HeroControlEnabled = 1;
    }
    LookDeltaYaw = 0.0f;
    LookDeltaPitch = 0.0f;
}

void RequestWalkForward(int slot) {
    Perso* p = Mover(slot);
    if (!p) return;
    // The start animation plays only when the group has one and the character is not already in
    // group C, running or starting. Otherwise the walk itself is requested, with 1 from a group C
    // state and 4 from elsewhere.
    const bool walking = IsPersoStateGroupC(*p);
    if (Has(*p, A_STARTWALK) && !walking && p->Anim != A_RUN && p->Anim != A_STARTWALK)
        RequestCharacterAnim(slot, A_STARTWALK, 1.0f);
    else
        RequestCharacterAnim(slot, A_WALK, walking ? 1.0f : 4.0f);
}

void RequestRunForward(int slot) {
    Perso* p = Mover(slot);
    if (!p) return;
    if (Has(*p, A_STARTRUN) && !IsPersoStateGroupC(*p) && p->Anim != A_RUN && p->Anim != A_STARTRUN)
        RequestCharacterAnim(slot, A_STARTRUN, 1.0f);
    else
        RequestCharacterAnim(slot, A_RUN, 1.0f);
}

void RequestWalkBackward(int slot) {
    Perso* p = Mover(slot);
    if (!p) return;
    if (Has(*p, A_STARTBACK) && p->Anim != A_BACK && p->Anim != A_BACKRUN && p->Anim != A_STARTBACK)
        RequestCharacterAnim(slot, A_STARTBACK, 1.0f);
    else
        RequestCharacterAnim(slot, A_BACK, BackBlend(*p));
}

void RequestRunBackward(int slot) {
    Perso* p = Mover(slot);
    if (!p) return;
    // Without a start animation, or when already going backwards, this goes straight to the run; a
    // group with no backward run falls back to the plain A_BACK request.
    if (Has(*p, A_STARTBACKRUN) && p->Anim != A_BACK && p->Anim != A_STARTBACKRUN && p->Anim != A_BACKRUN)
        RequestCharacterAnim(slot, A_STARTBACKRUN, 1.0f);
    else if (!Has(*p, A_BACKRUN))
        RequestCharacterAnim(slot, A_BACK, BackBlend(*p));
    else
        RequestCharacterAnim(slot, A_BACKRUN, p->Anim == A_BACKRUN ? 1.0f : 3.0f);
}

void RequestStrafeLeft(int slot) {
    Perso* p = Mover(slot);
    if (p) RequestCharacterAnim(slot, A_STRAFE_LEFT, IsPersoStateGroupB(*p) ? 0.0f : 1.0f);
}

void RequestStrafeRight(int slot) {
    Perso* p = Mover(slot);
    if (p) RequestCharacterAnim(slot, A_STRAFE_RIGHT, IsPersoStateGroupB(*p) ? 0.0f : 1.0f);
}

void RequestRollForward(int slot) {
    Perso* p = Mover(slot);
    if (p && p->Anim != A_ROLLBACK) RequestCharacterAnim(slot, A_ROLL, 1.0f);
}

void RequestRollBackward(int slot) {
    Perso* p = Mover(slot);
    if (p && p->Anim != A_ROLL) RequestCharacterAnim(slot, A_ROLLBACK, 1.0f);
}

void RequestGetUp(int slot) {
    Perso* p = Mover(slot);
    // These tests must stand before the decrement, since AnimGroup is changed here directly and a
    // refused get-up has to leave it alone.
    if (!p || !IsPersoStateGroupB(*p) || p->AnimPriority > AnimNameTable[A_GETUP].priority) return;
    p->AnimGroup -= 1;
    RequestCharacterAnim(slot, A_GETUP, 1.0f);
}

void RequestGetDown(int slot) {
    Perso* p = Mover(slot);
    if (!p) return;
    if (IsPersoStateGroupB(*p) || IsPersoStateGroupC(*p) || p->Anim == A_RUN || p->Anim == A_BACK ||
        p->Anim == A_BACKRUN)
        RequestCharacterAnim(slot, A_GETDOWN, 1.0f);
}

void TurnCharacter(int slot, float angle) {
    Perso* p = Character(slot);
    if (!p) return;
    TurnRoot(*p, angle);
    p->Heading += angle;
    // Heading adds up without wrapping, and the 12-bit mask does the wrapping. A heading of 1.6
    // gives 1043 units; -1.6 gives -1043, stored as 3053. The cast goes through a signed type
    // because converting a negative float straight to unsigned is undefined.
    const float units = std::trunc(p->Heading * 4096.0f / TWO_PI);
    SetHeadingBits(*p, static_cast<std::uint32_t>(static_cast<std::int32_t>(units)));
}

void TurnLeftStep(int slot, int moving) {
    Perso* p = Character(slot);
    if (!p) return;
    TurnAnim(slot, *p, moving, true);
    // SpeedRot is the time per radian, so a larger value turns slower: a FrameTime of 0.02 with
    // 0.5 turns by 0.04. It must not be zero.
    TurnCharacter(slot, static_cast<float>(-FrameTime / p->SpeedRot));
}

void TurnRightStep(int slot, int moving) {
    Perso* p = Character(slot);
    if (!p) return;
    TurnAnim(slot, *p, moving, false);
    TurnCharacter(slot, static_cast<float>(FrameTime / p->SpeedRot));
}

void TurnCharacterLeft(int slot, int moving, float a) {
    Perso* p = Character(slot);
    if (!p) return;
    TurnAnim(slot, *p, moving, true);
    TurnCharacter(slot, -a);
}

void TurnCharacterRight(int slot, int moving, float a) {
    Perso* p = Character(slot);
    if (!p) return;
    TurnAnim(slot, *p, moving, false);
    TurnCharacter(slot, -a);
}

void TurnCharacterBy(int slot, int moving, float a) {
    Perso* p = Character(slot);
    if (!p || a == 0.0f) return;
    TurnAnim(slot, *p, moving, a < 0.0f);
    TurnCharacter(slot, -a);
}

void TurnCharacterUnits(int slot, int units) {
    Perso* p = Character(slot);
    if (!p) return;
    // 4096 units are a full turn, so 1024 become about 1.5708 radians.
    const float angle = static_cast<float>(units) * TWO_PI / 4096.0f;
    TurnRoot(*p, angle);
    p->Heading = angle;
    p->Angles = (p->Angles & ~0xFFF000u) | ((static_cast<std::uint32_t>(units) & 0xFFFu) << 12);
}

void StartFalling(int slot) {
    Perso* p = Character(slot);
    if (!p) return;
    p->Flags |= F_FALLING;
    // UpdateFalling measures the drop from this point, both for the falling animation and for the
    // choice of landing.
    p->FallStart = p->Pos;
}

void StartAttackAnim(int slot, int n) {
    Perso* p = Character(slot);
    if (!p || n < 0 || n >= MAX_ATTACKS) return;
    const int anim = p->Attacks[n].anim;
    if (anim != -1) RequestCharacterAnim(slot, anim, p->Class == CLASS_DEAD ? 3.0f : 1.0f);
    p->RunningAttack = n;
}

void NormalizeNodeRotation(Zarngen::CTransform& node) {
    if (!node.parent) return;
    const CQuaternion q = node.localRotation;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion has no direction to keep and would divide by zero. Otherwise 0, 0, 0, 2
    // has length 2 and becomes 0, 0, 0, 1.
    if (length == 0.0f) return;
    CQuaternion unit;
    q.Scale(unit, 1.0f / length);
    node.SetRotation(*node.parent, unit);
}

} // namespace Brask
